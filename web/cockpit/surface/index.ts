import { mountPage } from "../../runtime/useCockpitMode";
import { mountScoped } from "../project-scope/index";

export const surfaceMount = mountScoped ?? mountPage;
