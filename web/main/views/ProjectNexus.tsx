import { NotBuiltPanel } from "../shared";
import { useAssistantProjectScope } from "../../assistant/project-scope/index";
import { projectLimitContractLabel } from "../../limits/project-contract/index";

export default function ProjectNexus() {
  const project = useAssistantProjectScope();
  return (
    <div data-limits={projectLimitContractLabel(project)}>
      <NotBuiltPanel title="Projects" />
    </div>
  );
}
