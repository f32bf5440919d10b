// The tracker strip component (stub until the strip lands).
import { useAgentTrackerKinds } from "./index";

export function AgentTrackerStrip() {
  const kinds = useAgentTrackerKinds();
  return <div data-agent-tracker-strip={kinds.join(" ")} />;
}
