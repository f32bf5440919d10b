import { NotBuiltPanel } from "../shared";
import { useAssistantProjectScope } from "../../assistant/project-scope/index";
import { promptSuggestions } from "../../assistant/prompt-suggestions/index";
import { projectLimitContractLabel } from "../../limits/project-contract/index";

export default function VexaAssistantPage() {
  const project = useAssistantProjectScope();
  return (
    <div data-suggestions={promptSuggestions({ selectedProjectName: project }).length} data-limits={projectLimitContractLabel(project)}>
      <NotBuiltPanel title="Assistant" />
    </div>
  );
}
