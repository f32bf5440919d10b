// What a cockpit surface can show (stub until the cells land).
import { useMemo } from "preact/hooks";
import { useCockpitProjectScope } from "../project-scope/index";

export interface CockpitSurfaceCapabilities {
  surface: string;
  scoped: boolean;
}

export function useCockpitSurfaceCapabilities(surface: string): CockpitSurfaceCapabilities {
  const { scope } = useCockpitProjectScope();
  return useMemo(() => ({ surface, scoped: scope.mode === "project" }), [surface, scope.mode]);
}
