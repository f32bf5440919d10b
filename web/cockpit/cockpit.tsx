import { mountPage } from "../runtime/useCockpitMode";
import { mountScoped } from "./project-scope/index";
import { inventoryMount } from "../runtime/project-inventory/index";
import { liveStateMount } from "../runtime/live-state/index";
import { surfaceMount } from "./surface/index";
import { AgentTrackerStrip } from "./agent-tracker/AgentTrackerStrip";

export const cockpitModules = [mountScoped, inventoryMount, liveStateMount, surfaceMount];
mountPage("cockpit-root", <AgentTrackerStrip />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
