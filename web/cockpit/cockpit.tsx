import { mountPage } from "../runtime/useCockpitMode";
import { useCockpitProjectScope } from "./project-scope/index";
import { useCockpitProjectInventory } from "../runtime/project-inventory/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { useCockpitSurfaceCapabilities } from "./surface/index";
import { AgentTrackerStrip } from "./agent-tracker/AgentTrackerStrip";

// Full cockpit page (stub until the page lands).
function CockpitPage() {
  const { scope } = useCockpitProjectScope();
  const projects = useCockpitProjectInventory();
  // Polling starts with the page itself; the stub only wires the module.
  const state = useVexaCockpitState({ enabled: false });
  const caps = useCockpitSurfaceCapabilities("cockpit");
  return (
    <div data-scope={scope.mode} data-projects={Object.keys(projects).length} data-live={String(state.isLive)} data-surface={caps.surface}>
      <AgentTrackerStrip />
    </div>
  );
}

mountPage("cockpit-root", <CockpitPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
