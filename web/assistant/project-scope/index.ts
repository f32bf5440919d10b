import { mountPage } from "../../runtime/useCockpitMode";

export const assistantMount = mountPage;
export const assistantScopeKey = "vexa_assistant_project_scope_v1";
