import { mountPage } from "../runtime/useCockpitMode";
import { mountScoped } from "../cockpit/project-scope/index";
import { liveStateMount } from "../runtime/live-state/index";
import { ghostSurfaceMount } from "./surface-state/index";
import { doctorMount } from "./doctor/index";
import { DETACHED_SELECTOR_SCROLL_CLASS } from "../cockpit/scrollbar-theme/index";
import { agentTrackerKinds } from "../cockpit/agent-tracker/index";
import { AgentTrackerStrip } from "../cockpit/agent-tracker/AgentTrackerStrip";

export const ghostModules = [mountScoped, liveStateMount, ghostSurfaceMount, doctorMount, agentTrackerKinds];
mountPage("ghost-root", <div class={DETACHED_SELECTOR_SCROLL_CLASS}><AgentTrackerStrip /></div>);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
