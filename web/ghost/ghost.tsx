import { mountPage } from "../runtime/index";
import { useCockpitProjectScope } from "../cockpit/project-scope/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { useGhostSurfaceState } from "./surface-state/index";
import { takeDoctorSnapshot } from "./doctor/index";
import { DETACHED_SELECTOR_SCROLL_CLASS } from "../cockpit/scrollbar-theme/index";
import { useAgentTrackerKinds } from "../cockpit/agent-tracker/index";
import { AgentTrackerStrip } from "../cockpit/agent-tracker/AgentTrackerStrip";

// Ghost readout (stub until the page lands).
function GhostPage() {
  const { scope } = useCockpitProjectScope();
  // Polling starts with the page itself; the stub only wires the module.
  const state = useVexaCockpitState({ enabled: false });
  const ghost = useGhostSurfaceState();
  const kinds = useAgentTrackerKinds();
  const doctor = takeDoctorSnapshot(new Date());
  return (
    <div class={DETACHED_SELECTOR_SCROLL_CLASS} data-scope={scope.mode} data-live={String(state.isLive)} data-ghost={ghost.projectName ?? ""} data-kinds={kinds.length} data-doctor={doctor.scope.mode}>
      <AgentTrackerStrip />
    </div>
  );
}

mountPage("ghost-root", <GhostPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
