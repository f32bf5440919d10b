import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { assistantScopeKey } from "../../assistant/project-scope/index";

export const viewDependencies = [mountPage, assistantScopeKey];
export default function LimitsDashboard() {
  return <NotBuiltPanel title="LimitsDashboard" />;
}
