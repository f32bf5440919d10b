// Ghost readout state shared with the other surfaces (stub until the Ghost page lands).
import { useMemo } from "preact/hooks";
import { useCockpitProjectScope } from "../useCockpitProjectScope/index";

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
export { SurfaceErrorBoundary, errorScreenText } from "../../runtime/index";

// How the verdict is shown, the model readout, source evidence and proofs,
// and the Ghost's presets, preferences and lines.
export * from "./presentation/formats";
export * from "./presentation/visual";
export * from "./presentation/tracking-readout";
export * from "./presentation/context-readout";
export * from "./model-readout/model-line";
export * from "./source-evidence/historical-evidence";
export * from "./source-evidence/proof-snapshot";
export * from "./ghost-presets/presets";
export * from "./ghost-presets/ghost-prefs";
export * from "./ghost-lines/tracking";
export * from "./ghost-lines/lines";
export * from "./ghost-lines/gauge";
export * from "./ghost-lines/view";
export * from "./app-health/app-health";
export * from "./template-store/useTemplateStore";
