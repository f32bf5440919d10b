import { NotBuiltPanel } from "../shared";
import { useAssistantProjectScope } from "../../assistant/project-scope/index";

export default function LimitsDashboard() {
  const project = useAssistantProjectScope();
  return <div data-project={project ?? ""}><NotBuiltPanel title="Limits" /></div>;
}
