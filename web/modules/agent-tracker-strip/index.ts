// Agent usage, manual reset trackers, execution lanes, agent cards and the
// tracker strip rows, shared by the cockpit, HALO and Ghost pages and the
// main window's agent views.
import { useState } from "preact/hooks";

export * from "./usage";
export * from "./reset-trackers";
export * from "./strip-rows";
export * from "./tracker-texts";
export * from "./earliest-reset";
export * from "./lanes";
export * from "./lane-ops";
export * from "./lane-store";
export * from "./agent-cards";
export * from "./codex-details";
export * from "./hooks";

export const agentTrackerKinds = ["codex", "claude"] as const;
export type AgentTrackerKind = (typeof agentTrackerKinds)[number];

export function useAgentTrackerKinds(): readonly AgentTrackerKind[] {
  const [kinds] = useState<readonly AgentTrackerKind[]>(() => agentTrackerKinds.slice());
  return kinds;
}
