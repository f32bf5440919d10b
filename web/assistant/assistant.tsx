import { mountPage } from "../runtime/index";
import { useAssistantProjectScope } from "./project-scope/index";
import { promptSuggestions } from "./prompt-suggestions/index";
import { projectLimitContractLabel } from "../limits/project-contract/index";

// Detached assistant (stub until the page lands).
function AssistantPage() {
  const project = useAssistantProjectScope();
  return <div data-suggestions={promptSuggestions({ selectedProjectName: project }).length} data-limits={projectLimitContractLabel(project)} />;
}

mountPage("assistant-root", <AssistantPage />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
