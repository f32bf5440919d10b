// Cockpit project scope (stub until the scope hooks land): which project the
// detached pages show. Imports the shared runtime only.
import { useState } from "preact/hooks";

export interface CockpitProjectScope {
  mode: "all" | "project";
  projectName: string | null;
}

export function defaultCockpitProjectScope(): CockpitProjectScope {
  return { mode: "all", projectName: null };
}

export function useCockpitProjectScope(): CockpitProjectScope {
  const [scope] = useState(defaultCockpitProjectScope);
  return scope;
}
