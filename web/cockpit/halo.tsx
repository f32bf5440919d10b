import { mountPage } from "../runtime/useCockpitMode";
import { mountScoped } from "./project-scope/index";
import { liveStateMount } from "../runtime/live-state/index";
import { ghostSurfaceMount } from "../ghost/surface-state/index";
import { DETACHED_SELECTOR_SCROLL_CLASS } from "./scrollbar-theme/index";
import { AgentTrackerStrip } from "./agent-tracker/AgentTrackerStrip";

export const haloModules = [mountScoped, liveStateMount, ghostSurfaceMount];
mountPage("halo-root", <div class={DETACHED_SELECTOR_SCROLL_CLASS}><AgentTrackerStrip /></div>);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
