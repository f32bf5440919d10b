// Operations on the execution-lane store. Each returns a new store, or the
// same store when nothing changed, so callers can tell a no-op by identity.
// Guarded edits first compare the lane the editor saw with the stored one,
// so a stale editor copy never overwrites another window's change.
import {
  LANE_MAIN_FLOW,
  LANE_TEXT_FIELDS,
  LANE_TIMESTAMP_FIELDS,
  exampleLane,
  normalizeLane,
  type ExecutionLane,
  type LaneStatus,
  type LaneStore,
} from "./lanes";
import { isObject } from "../../runtime/json";

export type LanePatch = Partial<Omit<ExecutionLane, "id" | "origin" | "seedId" | "reset">>;

const EDITABLE = [
  "name",
  "agent",
  "color",
  "status",
  "customState",
  "sourceType",
  "customFields",
  "reportProvenance",
  "suggestedFields",
  ...LANE_TEXT_FIELDS,
  ...LANE_TIMESTAMP_FIELDS,
] as const;

// Keys sorted at every level; keys starting with "_" are editor-side state
// and never part of the comparison.
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  if (isObject(value)) {
    const entries = Object.entries(value)
      .filter(([k, v]) => !k.startsWith("_") && v !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonicalJson(v)}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

function sameLane(a: unknown, b: unknown): boolean {
  return canonicalJson(a) === canonicalJson(b);
}

// What counts as the lane's execution moving on: a change here stamps the
// manual execution time.
export function executionSignature(lane: ExecutionLane): string {
  const texts = LANE_TEXT_FIELDS.filter((f) => f !== "notes").map((f) => lane[f]);
  const refs = lane.customFields.filter((f) => /^(commit|pr)$/i.test(f.key));
  return canonicalJson([lane.agent, lane.status, lane.sourceType, texts, lane.lastRunningAt ?? null, lane.lastReturnedAt ?? null, refs]);
}

function withoutTiming(lane: ExecutionLane): ExecutionLane {
  const { lastUpdateAt: _u, origin: _o, manualExecutionUpdatedAt: _m, executionTimingTracked: _t, ...rest } = lane;
  return rest as ExecutionLane;
}

function replaceLane(store: LaneStore, lane: ExecutionLane): LaneStore {
  return { ...store, lanes: store.lanes.map((l) => (l.id === lane.id ? lane : l)) };
}

export function updateLane(store: LaneStore, id: string, patch: LanePatch, nowMs: number): LaneStore {
  const current = store.lanes.find((l) => l.id === id);
  if (!current) return store;
  const p = patch as Record<string, unknown>;
  const taken: Record<string, unknown> = {};
  for (const key of EDITABLE) if (key in p) taken[key] = p[key];
  const merged: Record<string, unknown> = { ...current, ...taken };
  if (taken.status !== undefined && taken.status !== current.status) {
    if (taken.status === "SENT_RUNNING" && !("lastRunningAt" in taken)) merged.lastRunningAt = nowMs;
    if (taken.status === "RETURNED" && !("lastReturnedAt" in taken)) merged.lastReturnedAt = nowMs;
  }
  const candidate = normalizeLane(merged);
  if (!candidate) return store;
  // An agent's suggestion stops being one once the user edits that field.
  if (!("suggestedFields" in taken) && candidate.suggestedFields) {
    const kept = { ...candidate.suggestedFields };
    for (const field of ["nextAction", "blockedReason"] as const) if (candidate[field] !== current[field]) delete kept[field];
    if (Object.keys(kept).length > 0) candidate.suggestedFields = kept;
    else delete candidate.suggestedFields;
  }
  const explicitUpdate = typeof p.lastUpdateAt === "number";
  if (!explicitUpdate && sameLane(withoutTiming(candidate), withoutTiming(current))) return store;
  const next: ExecutionLane = { ...candidate, origin: "user", lastUpdateAt: explicitUpdate ? (p.lastUpdateAt as number) : nowMs };
  if ("reportProvenance" in taken && next.reportProvenance) next.executionTimingTracked = true;
  else if (executionSignature(next) !== executionSignature(current)) {
    next.manualExecutionUpdatedAt = nowMs;
    next.executionTimingTracked = true;
  }
  return replaceLane(store, next);
}

function randomBase36(random: () => number, length: number): string {
  let out = "";
  for (let i = 0; i < length; i += 1)
    out += Math.floor(random() * 36)
      .toString(36)
      .slice(-1);
  return out;
}

export interface LaneAddResult {
  store: LaneStore;
  lane: ExecutionLane | null;
}

// A new user lane needs a name and an unused id; otherwise nothing is added.
export function addLane(store: LaneStore, draft: LanePatch & { id?: string }, nowMs: number, random: () => number = Math.random): LaneAddResult {
  const name = typeof draft.name === "string" ? draft.name.trim() : "";
  const id = typeof draft.id === "string" && draft.id.trim() !== "" ? draft.id.trim() : `lane-user-${nowMs.toString(36)}-${randomBase36(random, 4)}`;
  if (name === "" || store.lanes.some((l) => l.id === id)) return { store, lane: null };
  const lane = normalizeLane({
    ...draft,
    id,
    name,
    origin: "user",
    seedId: null,
    lastUpdateAt: nowMs,
    executionTimingTracked: true,
    manualExecutionUpdatedAt: draft.reportProvenance ? draft.manualExecutionUpdatedAt : nowMs,
  });
  if (!lane) return { store, lane: null };
  return { store: { ...store, lanes: [...store.lanes, lane] }, lane };
}

export function removeLane(store: LaneStore, id: string): LaneStore {
  if (!store.lanes.some((l) => l.id === id)) return store;
  return { ...store, lanes: store.lanes.filter((l) => l.id !== id) };
}

export function removeExampleLanes(store: LaneStore): LaneStore {
  if (!store.lanes.some((l) => l.origin === "example")) return store;
  return { ...store, lanes: store.lanes.filter((l) => l.origin !== "example") };
}

export function canRestoreLane(lane: ExecutionLane): boolean {
  return lane.seedId !== null && lane.origin === "user" && exampleLane(lane.seedId) !== null;
}

// Back to the example it was seeded from, under its own id.
export function restoreLane(store: LaneStore, id: string): LaneStore {
  const lane = store.lanes.find((l) => l.id === id);
  if (!lane || !canRestoreLane(lane)) return store;
  const seed = exampleLane(lane.seedId as string);
  if (!seed || sameLane({ ...seed, id }, lane)) return store;
  return replaceLane(store, { ...seed, id });
}

export function advanceLaneStatus(status: LaneStatus): LaneStatus {
  const at = LANE_MAIN_FLOW.indexOf(status);
  return at < 0 ? "NOT_SENT" : LANE_MAIN_FLOW[(at + 1) % LANE_MAIN_FLOW.length];
}

export type GuardedOutcome = "saved" | "removed" | "restored" | "not_example" | "changed" | "missing";

export interface GuardedResult {
  store: LaneStore;
  outcome: GuardedOutcome;
}

function guard(store: LaneStore, seen: ExecutionLane): GuardedOutcome | null {
  const stored = store.lanes.find((l) => l.id === seen.id);
  if (!stored) return "missing";
  return sameLane(stored, seen) ? null : "changed";
}

export function guardedUpdateLane(store: LaneStore, seen: ExecutionLane, patch: LanePatch, nowMs: number): GuardedResult {
  const refused = guard(store, seen);
  return refused ? { store, outcome: refused } : { store: updateLane(store, seen.id, patch, nowMs), outcome: "saved" };
}

export function guardedRemoveLane(store: LaneStore, seen: ExecutionLane): GuardedResult {
  const refused = guard(store, seen);
  return refused ? { store, outcome: refused } : { store: removeLane(store, seen.id), outcome: "removed" };
}

export function guardedRestoreLane(store: LaneStore, seen: ExecutionLane): GuardedResult {
  const refused = guard(store, seen);
  if (refused) return { store, outcome: refused };
  const next = restoreLane(store, seen.id);
  return { store: next, outcome: next === store ? "not_example" : "restored" };
}
