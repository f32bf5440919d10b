import { agentTrackerKinds } from "./index";
import { mountPage } from "../../runtime/useCockpitMode";

export function AgentTrackerStrip() {
  return <div data-agent-tracker-strip={agentTrackerKinds.length} />;
}
export const stripMount = mountPage;
