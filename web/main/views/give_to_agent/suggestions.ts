// What a debrief's suggestions become when the operator acts on them: a
// preferences diff, a next step or a note on a lane (guarded against the
// lane changing after review), a limit shown against the saved limits, and
// the labels and result texts of each.
import { isObject, type JsonObject as Obj } from "../../../runtime/json";
import { executionSignature, updateLane, type ExecutionLane, type LaneStore } from "../../../modules/agent-tracker-strip/index";
import type { LimitProposal, NextStepProposal, ReportingProposal, Suggestion, SuggestionKind } from "./blocks";
import { DETAIL, INCLUDES, PERSISTENCE, TRIGGERS, labelOf, normalizePrefs, type GiveToAgentPrefs } from "./prefs";

export interface PrefsChange {
  label: string;
  before: string;
  after: string;
}

function listText(table: readonly { id: string; label: string }[], ids: readonly string[]): string {
  return ids.length === 0 ? "Required fields only" : ids.map((id) => labelOf(table, id)).join(" · ");
}

export function reportingDiff(prefs: GiveToAgentPrefs, proposal: ReportingProposal): { next: GiveToAgentPrefs; changes: PrefsChange[] } {
  const next = normalizePrefs({ ...prefs, ...proposal });
  const changes: PrefsChange[] = [];
  const add = (label: string, before: string, after: string) => {
    if (before !== after) changes.push({ label, before, after });
  };
  add("Report when", listText(TRIGGERS, prefs.triggers), listText(TRIGGERS, next.triggers));
  add("Include", listText(INCLUDES, prefs.include), listText(INCLUDES, next.include));
  add("Detail", labelOf(DETAIL, prefs.detail), labelOf(DETAIL, next.detail));
  add("Persistence", labelOf(PERSISTENCE, prefs.persistence), labelOf(PERSISTENCE, next.persistence));
  add("Your agent", prefs.targetAgent || "Any agent", next.targetAgent || "Any agent");
  return { next, changes };
}

export type LaneApplyOutcome = "applied" | "nochange" | "changed" | "missing" | "duplicate" | "full";
export interface LaneApplyResult {
  store: LaneStore;
  outcome: LaneApplyOutcome;
  truncated: boolean;
  notesLength: number;
}

export function applyNextStep(
  store: LaneStore,
  laneId: string,
  reviewedSignature: string,
  proposal: NextStepProposal,
  by: string,
  nowMs: number,
): LaneApplyResult {
  const lane = store.lanes.find((l) => l.id === laneId);
  if (!lane) return { store, outcome: "missing", truncated: false, notesLength: 0 };
  if (executionSignature(lane) !== reviewedSignature) return { store, outcome: "changed", truncated: false, notesLength: 0 };
  const mark = { kind: "agent_suggestion" as const, by: by.trim() || "agent", at: nowMs };
  const suggested = { ...(lane.suggestedFields ?? {}), nextAction: mark };
  const patch: Record<string, unknown> = { nextAction: proposal.next_step };
  if (proposal.blocked_reason) {
    patch.blockedReason = proposal.blocked_reason;
    suggested.blockedReason = mark;
  }
  if (lane.nextAction === proposal.next_step && (!proposal.blocked_reason || lane.blockedReason === proposal.blocked_reason))
    return { store, outcome: "nochange", truncated: false, notesLength: lane.notes?.length ?? 0 };
  patch.suggestedFields = suggested;
  const next = updateLane(store, laneId, patch, nowMs);
  return { store: next, outcome: next === store ? "nochange" : "applied", truncated: false, notesLength: lane.notes?.length ?? 0 };
}

function localDate(ms: number): string {
  const d = new Date(ms);
  const p = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

const NOTES_MAX = 1000;

export function applyLaneNote(store: LaneStore, laneId: string, kind: "alert" | "workflow", title: string, text: string, nowMs: number): LaneApplyResult {
  const lane = store.lanes.find((l) => l.id === laneId);
  if (!lane) return { store, outcome: "missing", truncated: false, notesLength: 0 };
  const notes = lane.notes ?? "";
  const entry = `${title}: ${text}`;
  if (notes.includes(entry)) return { store, outcome: "duplicate", truncated: false, notesLength: notes.length };
  let line = `[${kind === "alert" ? "Agent alert" : "Agent workflow tip"} · self-report · ${localDate(nowMs)}] ${entry}`;
  const room = NOTES_MAX - (notes ? notes.length + 2 : 0);
  if (room < 40) return { store, outcome: "full", truncated: false, notesLength: notes.length };
  let truncated = false;
  if (line.length > room) {
    line = `${line.slice(0, room - 1)}…`;
    truncated = true;
  }
  const next = updateLane(store, laneId, { notes: notes ? `${notes}\n\n${line}` : line }, nowMs);
  return { store: next, outcome: next === store ? "nochange" : "applied", truncated, notesLength: notes.length };
}

// --- limits ---------------------------------------------------------------

const slug = (s: string) =>
  s
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
const scopeMember = { project: "projects", provider: "providers", model: "models" } as const;
const scopeTitle = { project: "Projects", provider: "Providers", model: "Models" } as const;

function findEntry(map: unknown, name: string): Obj | null {
  if (!isObject(map)) return null;
  if (isObject(map[name])) return map[name] as Obj;
  const lower = name.toLowerCase();
  for (const [k, v] of Object.entries(map)) if (k.toLowerCase() === lower && isObject(v)) return v;
  const s = slug(name);
  for (const [k, v] of Object.entries(map)) if (slug(k) === s && isObject(v)) return v;
  return null;
}

function formatValue(p: Pick<LimitProposal, "unit">, value: number): string {
  return p.unit === "dollars" ? `$${value.toLocaleString("en-US", { maximumFractionDigits: 2 })}` : `${value.toLocaleString("en-US")} ${p.unit.toUpperCase()}`;
}

export interface LimitView {
  target: string;
  proposed: string;
  current: string;
  where: string;
}

export function limitPresentation(p: LimitProposal, profiles: Obj | null): LimitView {
  const name = p[p.scope] as string;
  const cap = p.scope.charAt(0).toUpperCase() + p.scope.slice(1);
  const target = `${cap} “${name}”${p.scope !== "provider" && p.provider ? ` (${p.provider})` : ""}`;
  const proposed = `${formatValue(p, p.value)} · ${p.unit === "dollars" ? p.window : "per minute"}`;
  const where = `Limits → ${scopeTitle[p.scope]} → ${name} → ${p.unit === "dollars" ? `Dollars · ${p.window}` : `${p.unit.toUpperCase()} · per minute`}`;
  return { target, proposed, current: currentLimit(p, name, profiles), where };
}

function currentLimit(p: LimitProposal, name: string, profiles: Obj | null): string {
  const none = "None saved in Vexa's limits for this mode";
  if (!profiles) return "Unknown — Vexa has no saved limits loaded here. Check Limits.";
  const entry = findEntry(profiles[scopeMember[p.scope]], name);
  if (!entry) return none;
  let limit: unknown;
  let enabled: unknown;
  if (p.unit === "dollars") {
    const budget = isObject(entry.budget) ? entry.budget : {};
    const bucket = isObject(budget[p.window as string]) ? (budget[p.window as string] as Obj) : null;
    if (bucket) {
      limit = bucket.limit;
      enabled = bucket.enabled;
    } else if (p.window === "monthly" && entry.limit !== undefined) {
      limit = entry.limit;
      enabled = entry.enabled;
    } else return none;
  } else {
    const rates = isObject(entry.rateLimits) ? entry.rateLimits : {};
    let bucket: unknown = rates[p.unit] ?? entry[p.unit];
    if (isObject(bucket) && isObject(bucket.minute)) bucket = bucket.minute;
    if (isObject(bucket)) {
      limit = bucket.limit;
      enabled = bucket.enabled;
    } else {
      const capKey = p.unit === "rpm" ? "rpmCap" : "tpmCap";
      if (entry[capKey] === undefined) return none;
      limit = entry[capKey];
      enabled = entry[p.unit === "rpm" ? "rpmEnabled" : "tpmEnabled"];
    }
  }
  if (typeof limit !== "number" || !Number.isFinite(limit) || limit < 0) return "Unknown — Vexa's saved entry has no readable value. Check Limits.";
  return `${formatValue(p, limit)} · ${enabled === true ? "on" : "off (saved, not enforced)"}`;
}

// --- labels and messages ----------------------------------------------------

export function actionLabel(kind: SuggestionKind, laneName: string | null): string {
  switch (kind) {
    case "reporting":
      return "APPLY TO MY PREFERENCES";
    case "next_step":
      return laneName ? `SET AS NEXT STEP ON “${laneName}”` : "SET AS NEXT STEP";
    case "limit":
      return "OPEN IN LIMITS";
    default:
      return "SAVE TO LANE NOTES";
  }
}

export const LIMIT_RESULT = "Opened Limits. Nothing was changed — set the value there yourself if you agree.";
const NOT_SAVED_PAGE = "Vexa couldn't save this to local storage — it shows only until you leave this page.";
const NOT_SAVED_WINDOW = "Vexa couldn't save this to local storage — it is kept only in this window until it reloads or closes.";

// stored: true written, false kept in this window only, null no change.
export function reportingResult(stored: boolean | null): string {
  if (stored === null) return "No change: your preferences already match.";
  return stored ? "Applied to your preferences (saved on this device)." : `Applied for now. ${NOT_SAVED_PAGE}`;
}

export function laneResult(kind: "next_step" | "alert" | "workflow", lane: string, stored: boolean | null, truncated: boolean): string {
  const x = kind === "next_step" ? `the next step on “${lane}”` : `“${lane}” lane notes`;
  if (stored === null) return `No change: ${x} already ${kind === "next_step" ? "says this" : "has this"}.`;
  if (!stored) return `Set ${x} for now. ${NOT_SAVED_WINDOW}`;
  return `${kind === "next_step" ? "Set as" : "Saved to"} ${x}${truncated ? " (shortened to fit)" : ""} — marked as an agent suggestion (self-report).`;
}

export function suggestionNeedsLane(s: Pick<Suggestion, "kind">): boolean {
  return s.kind === "next_step" || s.kind === "alert" || s.kind === "workflow";
}

export function laneSignature(lane: ExecutionLane): string {
  return executionSignature(lane);
}
