// Turning an agent's report into lane changes: the fields of a new
// agent-reported lane, the matching lane, the plan of an update (what would
// change, how recent the report is against the lane, whether the operator
// must confirm a replacement) and the guarded import that applies a plan
// only when it is still the one the operator reviewed.
import {
  addLane,
  executionSignature,
  normalizeLane,
  updateLane,
  type ExecutionLane,
  type LaneCustomField,
  type LanePatch,
  type LaneStatus,
  type LaneStore,
} from "../../../modules/agent-tracker-strip/index";
import type { AgentReport, ReportStatus, UsageValue } from "./blocks";
import { gitSourceLabel, githubSourceLabel, usageSourceLabel } from "./instructions";

export const SELF_REPORT_MARK = "Agent-reported (self-report)";
const MAX_CUSTOM_FIELDS = 8;

const STATUS_OF: Readonly<Record<ReportStatus, LaneStatus>> = {
  planned: "NOT_SENT",
  running: "SENT_RUNNING",
  waiting_on_user: "WAITING",
  blocked: "BLOCKED",
  review: "REVIEW",
  done: "DONE",
  abandoned: "ABANDONED",
};
export function laneStatusOfReport(status: ReportStatus): LaneStatus {
  return STATUS_OF[status];
}

export function usageNote(u: UsageValue): string {
  const value = String(u.value);
  if (value === "unknown") return "unknown";
  const text =
    u.source === "unknown"
      ? `${value} (source unknown · self-reported, not metered)`
      : `${value} (${u.source === "provider_reported" ? "agent-relayed provider figure" : "agent estimate"} · self-reported, not metered)`;
  return text.slice(0, 120);
}

const known = (v: string | null): string | null => (v !== null && v !== "unknown" ? v : null);

export function reportSourcesText(r: AgentReport): string {
  return `task: self-report · git: ${gitSourceLabel(r.provenance.git)} · GitHub: ${githubSourceLabel(r.provenance.github)} · usage: ${usageSourceLabel(r.provenance.usage)}`;
}

function reportCustomFields(r: AgentReport): LaneCustomField[] {
  const out: LaneCustomField[] = [];
  if (known(r.commit)) out.push({ key: "Commit", value: r.commit as string });
  if (known(r.pr)) out.push({ key: "PR", value: r.pr as string });
  out.push({ key: "Report sources", value: reportSourcesText(r) });
  return out;
}

// Every lane field a report fills, for a new lane.
export function newLaneFields(r: AgentReport, nowMs: number): LanePatch & { name: string } {
  const fields: Record<string, unknown> = {
    name: (r.thread ?? r.goal ?? r.summary ?? `${r.agent} report`).slice(0, 120),
    agent: r.agent,
    sourceType: "Manual",
  };
  const map: [keyof AgentReport, keyof ExecutionLane][] = [
    ["thread", "threadName"],
    ["goal", "goal"],
    ["intended_outcome", "intendedOutcome"],
    ["outcome", "actualOutcome"],
    ["next_step", "nextAction"],
    ["blocked_reason", "blockedReason"],
    ["repo", "repo"],
    ["worktree", "worktree"],
    ["branch", "branch"],
    ["checkpoint", "checkpoint"],
    ["model", "model"],
    ["effort", "effort"],
  ];
  for (const [from, to] of map) {
    const v = known(r[from] as string | null);
    if (v !== null) fields[to] = v;
  }
  fields.lastAction = known(r.last_action) ?? r.summary;
  if (r.status) fields.status = laneStatusOfReport(r.status);
  if (r.tokens) fields.tokenNotes = usageNote(r.tokens);
  if (r.cost) fields.costNotes = usageNote(r.cost);
  fields.customFields = reportCustomFields(r);
  fields.notes = `${SELF_REPORT_MARK}. Imported from an VEXA_AGENT_REPORT the agent wrote about its own work — not connected telemetry, not metered, never counted in spend.\nSummary: ${r.summary}`;
  fields.reportProvenance = {
    kind: "agent_self_report",
    git: r.provenance.git,
    github: r.provenance.github,
    usage: r.provenance.usage,
    reportedAt: r.reported_at,
    importedAt: nowMs,
  };
  return fields as LanePatch & { name: string };
}

const same = (a: string | null | undefined, b: string | null | undefined) => (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

export function matchingLane(lanes: readonly ExecutionLane[], r: AgentReport): ExecutionLane | null {
  if (!r.thread) return null;
  return lanes.find((l) => same(l.agent, r.agent) && l.threadName !== null && same(l.threadName, r.thread)) ?? null;
}

export type Recency = "newer" | "stale" | "unknown";

export interface LaneUpdatePlan {
  patch: LanePatch;
  customFields: LaneCustomField[];
  droppedCustomKeys: string[];
  recency: Recency;
  manualConflict: "unknown" | "newer" | null;
  manualAt: number | null;
  previousReportedAt: string | null;
  executionChanges: boolean;
  requiresReplacement: boolean;
  reviewKey: string;
}

function timeOf(text: string | null | undefined): number | null {
  if (!text) return null;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : t;
}

export function planLaneUpdate(lane: ExecutionLane, r: AgentReport, nowMs: number): LaneUpdatePlan {
  const { name: _n, notes: _o, customFields: incoming, ...rest } = newLaneFields(r, nowMs);
  const patch: LanePatch = { ...rest };
  for (const field of ["model", "effort", "tokenNotes", "costNotes"] as const) if (!(field in patch)) patch[field] = null;
  const customFields = [...lane.customFields];
  const droppedCustomKeys: string[] = [];
  for (const f of incoming ?? []) {
    const at = customFields.findIndex((c) => c.key.toLowerCase() === f.key.toLowerCase());
    if (at >= 0) customFields[at] = f;
    else if (customFields.length < MAX_CUSTOM_FIELDS) customFields.push(f);
    else droppedCustomKeys.push(f.key);
  }
  const previous = timeOf(lane.reportProvenance?.reportedAt);
  const incomingAt = timeOf(r.reported_at);
  const manual = typeof lane.manualExecutionUpdatedAt === "number" && lane.manualExecutionUpdatedAt > 0 ? lane.manualExecutionUpdatedAt : null;
  const last = Math.max(previous ?? Number.NEGATIVE_INFINITY, manual ?? Number.NEGATIVE_INFINITY);
  const imported = lane.reportProvenance?.importedAt ?? null;
  const legacy =
    !lane.executionTimingTracked && manual === null && lane.reportProvenance !== undefined && (imported === null || (lane.lastUpdateAt ?? 0) > imported);
  const recency: Recency = previous === null || incomingAt === null || legacy ? "unknown" : incomingAt > last ? "newer" : "stale";
  const applied = normalizeLane({ ...lane, ...patch, customFields });
  const executionChanges = applied !== null && executionSignature(applied) !== executionSignature(lane);
  const manualConflict =
    executionChanges && manual !== null && (incomingAt === null || incomingAt <= manual) ? (incomingAt === null ? "unknown" : "newer") : null;
  const requiresReplacement = recency === "stale" || manualConflict !== null || (executionChanges && recency === "unknown");
  const reviewKey = JSON.stringify([lane.id, executionSignature(lane), lane.customFields, lane.reportProvenance ?? null, manual, legacy, r]);
  return {
    patch,
    customFields,
    droppedCustomKeys,
    recency,
    manualConflict,
    manualAt: manual,
    previousReportedAt: lane.reportProvenance?.reportedAt ?? null,
    executionChanges,
    requiresReplacement,
    reviewKey,
  };
}

export interface ImportConfirmation {
  reviewKey: string;
  replacementConfirmed: boolean;
}

// Applies the report to the lane only when the plan is still the reviewed one.
export function importIntoLane(
  store: LaneStore,
  laneId: string,
  r: AgentReport,
  confirmed: ImportConfirmation,
  nowMs: number,
): { store: LaneStore; outcome: "imported" | "review" } {
  const lane = store.lanes.find((l) => l.id === laneId);
  if (!lane) return { store, outcome: "review" };
  const plan = planLaneUpdate(lane, r, nowMs);
  if (plan.reviewKey !== confirmed.reviewKey || (plan.requiresReplacement && !confirmed.replacementConfirmed)) return { store, outcome: "review" };
  return { store: updateLane(store, laneId, { ...plan.patch, customFields: plan.customFields }, nowMs), outcome: "imported" };
}

export function addReportedLane(store: LaneStore, r: AgentReport, nowMs: number, random?: () => number): { store: LaneStore; lane: ExecutionLane | null } {
  return addLane(store, newLaneFields(r, nowMs), nowMs, random);
}
