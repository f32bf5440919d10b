// Ghost readout state shared with the other surfaces (stub until the Ghost page lands).
import { useMemo } from "preact/hooks";
import { useCockpitProjectScope } from "../../cockpit/project-scope/index";

export interface GhostSurfaceState {
  projectName: string | null;
}

export function useGhostSurfaceState(): GhostSurfaceState {
  const { scope } = useCockpitProjectScope();
  return useMemo(() => ({ projectName: scope.projectName }), [scope.projectName]);
}

// The context pressure readiness model shared by every surface that draws a
// context ring.
export * from "./context-pressure/index";
export { SurfaceErrorBoundary, errorScreenText } from "./surface-error-boundary";
