import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { assistantScopeKey } from "../../assistant/project-scope/index";
import { agentTrackerKinds } from "../../cockpit/agent-tracker/index";

export const viewDependencies = [mountPage, assistantScopeKey, agentTrackerKinds];
export default function GiveToAgent() {
  return <NotBuiltPanel title="GiveToAgent" />;
}
