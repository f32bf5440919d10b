import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { assistantScopeKey } from "../../assistant/project-scope/index";
import { mountScoped } from "../../cockpit/project-scope/index";

export const viewDependencies = [mountPage, assistantScopeKey, mountScoped];
export default function EvaluateHub() {
  return <NotBuiltPanel title="EvaluateHub" />;
}
