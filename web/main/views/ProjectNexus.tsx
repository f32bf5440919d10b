import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { assistantScopeKey } from "../../assistant/project-scope/index";
import { projectLimitContractKey } from "../../limits/project-contract/index";

export const viewDependencies = [mountPage, assistantScopeKey, projectLimitContractKey];
export default function ProjectNexus() {
  return <NotBuiltPanel title="ProjectNexus" />;
}
