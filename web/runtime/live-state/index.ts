import { mountPage } from "../useCockpitMode";
import { mountScoped } from "../../cockpit/project-scope/index";

export const liveStateMount = mountScoped ?? mountPage;
