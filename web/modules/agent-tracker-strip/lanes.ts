// Execution lanes: the user's local board of agent work items. This file
// holds the lane record, its statuses and the six example lanes, and reads
// any stored form (the current one, the older overrides-only form, or junk)
// into a clean store. Every text is trimmed and cut to its limit; an empty
// text is null, never "".
import { type JsonObject as Json, numberOr, objectOrNull, positiveOrNull } from "../../runtime/json";
export const LANES_KEY = "vexa_execution_lanes_v2";
export const LANES_V1_KEY = "vexa_execution_lanes_v1";
export const LANES_LOCK = "vexa-execution-lanes";

export type LaneStatus =
  "NOT_SENT" | "SENT_RUNNING" | "RETURNED" | "VALIDATED" | "COMMITTED" | "BLOCKED" | "WAITING" | "REVIEW" | "DONE" | "ABANDONED" | "CUSTOM";

export const LANE_STATUS_META: Readonly<Record<LaneStatus, { label: string; color: string }>> = Object.freeze({
  NOT_SENT: { label: "PLANNED", color: "#8B90B5" },
  SENT_RUNNING: { label: "RUNNING", color: "#22D3EE" },
  RETURNED: { label: "RETURNED", color: "#FBBF24" },
  VALIDATED: { label: "VALIDATED", color: "#34D399" },
  COMMITTED: { label: "COMMITTED", color: "#818CF8" },
  BLOCKED: { label: "BLOCKED", color: "#EF4444" },
  WAITING: { label: "WAITING ON USER", color: "#F59E0B" },
  REVIEW: { label: "REVIEW", color: "#A78BFA" },
  DONE: { label: "DONE", color: "#5EEAD4" },
  ABANDONED: { label: "ABANDONED", color: "#6B7280" },
  CUSTOM: { label: "CUSTOM", color: "#9DA3C9" },
});

export const LANE_MAIN_FLOW: readonly LaneStatus[] = Object.freeze(["NOT_SENT", "SENT_RUNNING", "RETURNED", "VALIDATED", "COMMITTED"]);

export type LaneSourceType = "Manual" | "Not connected" | "Future integration" | "Unknown";
const SOURCE_TYPES: readonly LaneSourceType[] = ["Manual", "Not connected", "Future integration", "Unknown"];

export const LANE_TEXT_LIMITS = Object.freeze({
  threadName: 120,
  goal: 280,
  intendedOutcome: 280,
  actualOutcome: 280,
  model: 120,
  effort: 120,
  repo: 120,
  worktree: 240,
  branch: 120,
  checkpoint: 280,
  lastAction: 280,
  blockedReason: 280,
  nextAction: 280,
  tokenNotes: 120,
  cacheNotes: 120,
  costNotes: 120,
  notes: 1000,
});
export type LaneTextField = keyof typeof LANE_TEXT_LIMITS;
export const LANE_TEXT_FIELDS = Object.keys(LANE_TEXT_LIMITS) as LaneTextField[];

export const LANE_TIMESTAMP_FIELDS = ["lastRunningAt", "lastReturnedAt", "lastUpdateAt", "manualExecutionUpdatedAt"] as const;
export type LaneTimestampField = (typeof LANE_TIMESTAMP_FIELDS)[number];

export interface LaneCustomField {
  key: string;
  value: string;
}

export interface LaneReportProvenance {
  kind: "agent_self_report";
  git: "local_git_observed" | "not_observed";
  github: "github_api_observed" | "not_observed";
  usage: "provider_cli_observed" | "agent_estimate" | "unknown";
  reportedAt: string | null;
  importedAt: number | null;
}

export interface LaneSuggestion {
  kind: "agent_suggestion";
  by: string | null;
  at: number | null;
}

export type LaneSuggestedFields = Partial<Record<"nextAction" | "blockedReason", LaneSuggestion>>;

export type ExecutionLane = {
  id: string;
  origin: "example" | "user";
  seedId: string | null;
  name: string;
  agent: string | null;
  color: string;
  status: LaneStatus;
  customState?: string;
  sourceType: LaneSourceType;
  reset: { label: "—"; truth: "Not connected" };
  customFields: LaneCustomField[];
  executionTimingTracked?: true;
  reportProvenance?: LaneReportProvenance;
  suggestedFields?: LaneSuggestedFields;
} & Record<LaneTextField, string | null> &
  Partial<Record<LaneTimestampField, number>>;

export interface LaneStore {
  version: 2;
  seededDefaultsVersion: 1;
  seededIds: string[];
  lanes: ExecutionLane[];
}

export const DEFAULT_LANE_COLOR = "#818CF8";
export const DEFAULT_LANE_NAME = "Untitled lane";

export function cutText(value: unknown, max: number): string | null {
  if (typeof value !== "string") return null;
  const t = value.trim().slice(0, max).trim();
  return t === "" ? null : t;
}

export function isLaneStatus(value: unknown): value is LaneStatus {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(LANE_STATUS_META, value);
}

export function isLaneSourceType(value: unknown): value is LaneSourceType {
  return SOURCE_TYPES.includes(value as LaneSourceType);
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function provenanceOf(value: unknown): LaneReportProvenance | undefined {
  const p = objectOrNull(value);
  if (!p) return undefined;
  return {
    kind: "agent_self_report",
    git: oneOf(p.git, ["local_git_observed", "not_observed"] as const, "not_observed"),
    github: oneOf(p.github, ["github_api_observed", "not_observed"] as const, "not_observed"),
    usage: oneOf(p.usage, ["provider_cli_observed", "agent_estimate", "unknown"] as const, "unknown"),
    reportedAt: cutText(p.reportedAt, 40),
    importedAt: positiveOrNull(p.importedAt),
  };
}

function suggestionsOf(value: unknown, lane: Record<LaneTextField, string | null>): LaneSuggestedFields | undefined {
  const s = objectOrNull(value);
  if (!s) return undefined;
  const out: LaneSuggestedFields = {};
  for (const field of ["nextAction", "blockedReason"] as const) {
    const one = objectOrNull(s[field]);
    if (!one || lane[field] === null) continue;
    out[field] = { kind: "agent_suggestion", by: cutText(one.by, 120), at: positiveOrNull(one.at) };
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function customFieldsOf(value: unknown): LaneCustomField[] {
  if (!Array.isArray(value)) return [];
  const out: LaneCustomField[] = [];
  for (const item of value) {
    const f = objectOrNull(item);
    const key = f ? cutText(f.key, 40) : null;
    if (!f || key === null) continue;
    out.push({ key, value: cutText(f.value, 200) ?? "" });
    if (out.length === 8) break;
  }
  return out;
}

// A stored or patched lane as a clean record; null when it has no id.
export function normalizeLane(input: unknown): ExecutionLane | null {
  const raw = objectOrNull(input);
  const id = raw ? cutText(raw.id, 80) : null;
  if (!raw || id === null) return null;
  const texts = {} as Record<LaneTextField, string | null>;
  for (const field of LANE_TEXT_FIELDS) texts[field] = cutText(raw[field], LANE_TEXT_LIMITS[field]);
  const status = isLaneStatus(raw.status) ? raw.status : "NOT_SENT";
  const lane: ExecutionLane = {
    id,
    origin: raw.origin === "example" ? "example" : "user",
    seedId: cutText(raw.seedId, 80),
    name: cutText(raw.name, 120) ?? DEFAULT_LANE_NAME,
    agent: cutText(raw.agent, 120),
    color: cutText(raw.color, 20) ?? DEFAULT_LANE_COLOR,
    status,
    sourceType: isLaneSourceType(raw.sourceType) ? raw.sourceType : "Manual",
    reset: { label: "—", truth: "Not connected" },
    customFields: customFieldsOf(raw.customFields),
    ...texts,
  };
  const customState = status === "CUSTOM" ? cutText(raw.customState, 60) : null;
  if (customState !== null) lane.customState = customState;
  for (const field of LANE_TIMESTAMP_FIELDS) {
    const at = positiveOrNull(raw[field]);
    if (at !== null) lane[field] = at;
  }
  if (raw.executionTimingTracked === true) lane.executionTimingTracked = true;
  const provenance = provenanceOf(raw.reportProvenance);
  if (provenance) lane.reportProvenance = provenance;
  const suggestions = suggestionsOf(raw.suggestedFields, texts);
  if (suggestions) lane.suggestedFields = suggestions;
  return lane;
}

interface Seed {
  id: string;
  name: string;
  agent: string;
  color: string;
  sourceType?: LaneSourceType;
  nextAction?: string;
}

const SEEDS: readonly Seed[] = [
  { id: "lane-control", name: "Control Thread", agent: "ChatGPT", color: "#10A37F" },
  { id: "lane-codex", name: "Codex Lane", agent: "Codex", color: "#06B6D4" },
  { id: "lane-claude-code", name: "Claude Code Lane", agent: "Claude Code", color: "#D97706" },
  { id: "lane-hermes", name: "Hermes Lane", agent: "Hermes", color: "#A78BFA" },
  { id: "lane-gemini", name: "Gemini Research Lane", agent: "Gemini", color: "#4285F4" },
  {
    id: "lane-openclaw",
    name: "OpenClaw Lane",
    agent: "OpenClaw",
    color: "#F59E0B",
    sourceType: "Not connected",
    nextAction: "Configure OpenClaw bridge (manual)",
  },
];

export const EXAMPLE_LANE_IDS: readonly string[] = Object.freeze(SEEDS.map((s) => s.id));

export function exampleLane(seedId: string): ExecutionLane | null {
  const seed = SEEDS.find((s) => s.id === seedId);
  if (!seed) return null;
  return normalizeLane({ ...seed, origin: "example", seedId: seed.id, status: "NOT_SENT", sourceType: seed.sourceType ?? "Manual" });
}

function exampleLanes(): ExecutionLane[] {
  return SEEDS.map((s) => exampleLane(s.id)).filter((l): l is ExecutionLane => l !== null);
}

export function defaultLaneStore(): LaneStore {
  return { version: 2, seededDefaultsVersion: 1, seededIds: [...EXAMPLE_LANE_IDS], lanes: exampleLanes() };
}

const OVERRIDE_TEXTS = ["threadName", "model", "effort", "worktree", "branch", "checkpoint", "nextAction"] as const;

// The older form kept only the example lanes plus per-lane overrides; a lane
// whose override changes anything becomes the user's own.
function migrateOverrides(overrides: Json): ExecutionLane[] {
  return exampleLanes().map((lane) => {
    const o = objectOrNull(overrides[lane.id]);
    if (!o) return lane;
    const next: ExecutionLane = { ...lane };
    let changed = false;
    if (isLaneStatus(o.status) && o.status !== lane.status) {
      next.status = o.status;
      changed = true;
    }
    if (isLaneSourceType(o.sourceType) && o.sourceType !== lane.sourceType) {
      next.sourceType = o.sourceType;
      changed = true;
    }
    for (const field of OVERRIDE_TEXTS) {
      if (!(field in o)) continue;
      const value = cutText(o[field], LANE_TEXT_LIMITS[field]);
      if (value !== lane[field]) {
        next[field] = value;
        changed = true;
      }
    }
    for (const field of ["lastRunningAt", "lastReturnedAt"] as const) {
      const at = positiveOrNull(o[field]);
      if (at !== null && at !== lane[field]) {
        next[field] = at;
        changed = true;
      }
    }
    return changed ? { ...next, origin: "user" } : lane;
  });
}

// Any stored value as a lane store: the current form with its lanes cleaned
// and de-duplicated, the older form migrated, anything else the examples.
// Example lanes the user deleted are never seeded again.
export function normalizeLaneStore(input: unknown): LaneStore {
  const raw = objectOrNull(input);
  if (!raw) return defaultLaneStore();
  if (!Array.isArray(raw.lanes)) {
    if (raw.version === 1 || objectOrNull(raw.overrides)) {
      return { version: 2, seededDefaultsVersion: 1, seededIds: [...EXAMPLE_LANE_IDS], lanes: migrateOverrides(objectOrNull(raw.overrides) ?? {}) };
    }
    return defaultLaneStore();
  }
  const lanes: ExecutionLane[] = [];
  for (const item of raw.lanes as unknown[]) {
    const lane = normalizeLane(item);
    if (lane && !lanes.some((l) => l.id === lane.id)) lanes.push(lane);
  }
  const stored = Array.isArray(raw.seededIds) ? (raw.seededIds as unknown[]).filter((id): id is string => typeof id === "string") : [];
  const seeded = new Set([...stored, ...lanes.map((l) => l.seedId).filter((id): id is string => id !== null)]);
  const version = numberOr(raw.seededDefaultsVersion, 0);
  if (version < 1) {
    for (const id of EXAMPLE_LANE_IDS) {
      if (seeded.has(id) || lanes.some((l) => l.id === id)) continue;
      const lane = exampleLane(id);
      if (lane) lanes.push(lane);
      seeded.add(id);
    }
  }
  return { version: 2, seededDefaultsVersion: 1, seededIds: [...seeded], lanes };
}

export function laneStatusText(lane: Pick<ExecutionLane, "status" | "customState">): string {
  if (lane.status === "CUSTOM" && lane.customState) return lane.customState.toUpperCase();
  return LANE_STATUS_META[lane.status].label;
}
