import { NotBuiltPanel } from "../shared";
import { useAssistantProjectScope } from "../../assistant/project-scope/index";
import { useCockpitProjectScope } from "../../cockpit/project-scope/index";

export default function EvaluateHub() {
  const project = useAssistantProjectScope();
  const { scope } = useCockpitProjectScope();
  return (
    <div data-project={project ?? ""} data-scope={scope.mode}>
      <NotBuiltPanel title="Analysis" />
    </div>
  );
}
