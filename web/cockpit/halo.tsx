import { mountPage } from "../runtime/useCockpitMode";
import { useCockpitProjectScope } from "./project-scope/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { useGhostSurfaceState } from "../ghost/surface-state/index";
import { DETACHED_SELECTOR_SCROLL_CLASS } from "./scrollbar-theme/index";
import { AgentTrackerStrip } from "./agent-tracker/AgentTrackerStrip";

// HALO gauge overlay (stub until the page lands).
function HaloPage() {
  const { scope } = useCockpitProjectScope();
  // Polling starts with the page itself; the stub only wires the module.
  const state = useVexaCockpitState({ enabled: false });
  const ghost = useGhostSurfaceState();
  return (
    <div class={DETACHED_SELECTOR_SCROLL_CLASS} data-scope={scope.mode} data-live={String(state.isLive)} data-ghost={ghost.projectName ?? ""}>
      <AgentTrackerStrip />
    </div>
  );
}

mountPage("halo-root", <HaloPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
