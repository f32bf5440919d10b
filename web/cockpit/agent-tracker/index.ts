// Agent usage trackers (stub until the tracker logic lands).
import { useState } from "preact/hooks";

export const agentTrackerKinds = ["codex", "claude"] as const;
export type AgentTrackerKind = (typeof agentTrackerKinds)[number];

export function useAgentTrackerKinds(): readonly AgentTrackerKind[] {
  const [kinds] = useState<readonly AgentTrackerKind[]>(() => agentTrackerKinds.slice());
  return kinds;
}
