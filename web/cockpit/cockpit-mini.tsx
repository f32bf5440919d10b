import { mountPage } from "../runtime/useCockpitMode";
import { useCockpitProjectScope } from "./project-scope/index";
import { useCockpitProjectInventory } from "../runtime/project-inventory/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { useCockpitSurfaceCapabilities } from "./surface/index";
import { useGhostSurfaceState } from "../ghost/surface-state/index";

// Mini cockpit bar (stub until the page lands).
function MiniPage() {
  const { scope } = useCockpitProjectScope();
  const projects = useCockpitProjectInventory();
  // Polling starts with the page itself; the stub only wires the module.
  const state = useVexaCockpitState({ enabled: false });
  const caps = useCockpitSurfaceCapabilities("mini");
  const ghost = useGhostSurfaceState();
  return <div data-scope={scope.mode} data-projects={Object.keys(projects).length} data-live={String(state.isLive)} data-surface={caps.surface} data-ghost={ghost.projectName ?? ""} />;
}

mountPage("mini-root", <MiniPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
