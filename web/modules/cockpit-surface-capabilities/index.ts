// The cockpit cells and what each surface can show: the cell catalogue and
// capacity rules, the projection with its reasons, cell values, the signal
// state, and the visual forms and shell materials of Mini and Full.
import { useMemo } from "preact/hooks";
import { useCockpitProjectScope } from "../useCockpitProjectScope/index";

export * from "./cell-catalogue";
export * from "./surface-plan";
export * from "./surface-projection";
export * from "./cell-values";
export * from "./signal-state";
export * from "./visual-forms";
export * from "./useDriverPing";
export * from "./value-fit";
export * from "./FitText";

export interface CockpitSurfaceCapabilities {
  surface: string;
  scoped: boolean;
}

// Kept for pages that only need to know whether a project scope narrows
// their cells; it runs its own project-scope hook, so a page that already
// holds the scope should read `scope.mode` instead.
export function useCockpitSurfaceCapabilities(surface: string): CockpitSurfaceCapabilities {
  const { scope } = useCockpitProjectScope();
  return useMemo(() => ({ surface, scoped: scope.mode === "project" }), [surface, scope.mode]);
}
