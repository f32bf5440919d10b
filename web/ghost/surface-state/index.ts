import { mountPage } from "../../runtime/useCockpitMode";
import { mountScoped } from "../../cockpit/project-scope/index";

export const ghostSurfaceMount = mountScoped ?? mountPage;
