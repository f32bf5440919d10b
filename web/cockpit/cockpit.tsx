import { mountPage } from "../runtime/useCockpitMode";
import { useCockpitProjectScope } from "./project-scope/index";
import { useCockpitProjectInventory } from "../runtime/project-inventory/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { useCockpitSurfaceCapabilities } from "./surface/index";
import { AgentTrackerStrip } from "./agent-tracker/AgentTrackerStrip";

// Full cockpit page (stub until the page lands).
function CockpitPage() {
  const scope = useCockpitProjectScope();
  const projects = useCockpitProjectInventory();
  const state = useVexaCockpitState();
  const caps = useCockpitSurfaceCapabilities("cockpit");
  return (
    <div data-scope={scope.mode} data-projects={projects.length} data-live={state.scope.mode} data-surface={caps.surface}>
      <AgentTrackerStrip />
    </div>
  );
}

mountPage("cockpit-root", <CockpitPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
