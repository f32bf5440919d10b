import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { assistantScopeKey } from "../../assistant/project-scope/index";
import { promptSuggestions } from "../../assistant/prompt-suggestions/index";
import { projectLimitContractKey } from "../../limits/project-contract/index";

export const viewDependencies = [mountPage, assistantScopeKey, promptSuggestions, projectLimitContractKey];
export default function VexaAssistantPage() {
  return <NotBuiltPanel title="VexaAssistantPage" />;
}
