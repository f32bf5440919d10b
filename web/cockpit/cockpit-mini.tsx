import { mountPage } from "../runtime/useCockpitMode";
import { mountScoped } from "./project-scope/index";
import { inventoryMount } from "../runtime/project-inventory/index";
import { liveStateMount } from "../runtime/live-state/index";
import { surfaceMount } from "./surface/index";
import { ghostSurfaceMount } from "../ghost/surface-state/index";

export const miniModules = [mountScoped, inventoryMount, liveStateMount, surfaceMount, ghostSurfaceMount];
mountPage("mini-root", <div />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
