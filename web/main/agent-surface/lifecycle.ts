// The lane lifecycle labels the agent surfaces (Agent Ops, Give to Agent)
// show for a lane's status, and the reverse mapping of a typed state.
import type { ExecutionLane, LaneStatus } from "../../modules/agent-tracker-strip/index";

export const LANE_LIFECYCLE_LABELS: Readonly<Record<Exclude<LaneStatus, "CUSTOM">, string>> = Object.freeze({
  NOT_SENT: "Planned",
  SENT_RUNNING: "Running",
  WAITING: "Waiting on user",
  BLOCKED: "Blocked",
  REVIEW: "Review",
  RETURNED: "Returned",
  VALIDATED: "Validated",
  COMMITTED: "Committed",
  DONE: "Done",
  ABANDONED: "Abandoned",
});

export function laneLifecycleLabel(lane: Pick<ExecutionLane, "status" | "customState">): string {
  if (lane.status === "CUSTOM") return lane.customState ?? "Custom";
  return LANE_LIFECYCLE_LABELS[lane.status];
}

export function laneStatusFromText(text: string): { status: LaneStatus; customState?: string } {
  const t = text.trim();
  if (t === "") return { status: "NOT_SENT" };
  for (const [status, label] of Object.entries(LANE_LIFECYCLE_LABELS)) if (label.toLowerCase() === t.toLowerCase()) return { status: status as LaneStatus };
  return { status: "CUSTOM", customState: t };
}
