import { NotBuiltPanel } from "../shared";
import { useAssistantProjectScope } from "../../assistant/project-scope/index";
import { useAgentTrackerKinds } from "../../cockpit/agent-tracker/index";

// The view reaches back into the main window's module on demand (for the
// hand-over into other views); the bundle keeps that as a dynamic import.
export function loadMainModule() {
  return import("../shared");
}

export default function GiveToAgent() {
  const project = useAssistantProjectScope();
  const kinds = useAgentTrackerKinds();
  return (
    <div data-project={project ?? ""} data-kinds={kinds.length}>
      <NotBuiltPanel title="Give to Agent" />
    </div>
  );
}
