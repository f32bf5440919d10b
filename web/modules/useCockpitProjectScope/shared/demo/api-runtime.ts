// The runtimes of the demo API-call simulation and where they are kept: one
// per simulation key ("showcase", or "sandbox:" and the sandbox state's
// identifying fields), in memory and in local storage, so a page that
// reloads within 90 s carries on the same run and a second window joins it.
import type { JsonObject as Json } from "../../../../runtime/json";
import { fnv1a32 } from "./demo-random";
import type { DemoMode, DemoScenario } from "./demo-scenarios";
import { copyJson, isRecord, type DemoStorage } from "./demo-storage";

export const API_ACTIVITY_KEY = "vexa_demo_api_activity_v1";
export const API_ACTIVITY_VERSION = 2;
export const RUNTIME_FRESH_MS = 90000;
export const MAX_STORED_RUNTIMES = 4;

export interface DemoCallEvent extends Json {
  providerId: string;
  modelId: string;
  modelName: string;
  modelLabel: string;
  inputTokens: number;
  outputTokens: number;
  totalTokens: number;
  cost: number;
  projectId: string | null;
  projectName: string | null;
  at: string;
  atMs: number;
}

export interface UsageTotals {
  cost: number;
  requests: number;
  tokens: number;
}

export interface LedgerEntry extends UsageTotals {
  providers: Record<string, UsageTotals>;
}

// What a project started from when the simulation first met it; the project
// state is always this plus the ledger, so a rebuild never counts a call twice.
export interface ProjectSeed {
  spent: number;
  demoRequestCount: number;
  demoTotalTokens: number;
  providers: Record<string, { cost: number; tpm: number; requests: number; tokens: number }>;
}

export interface ApiRuntime {
  key: string;
  mode: DemoMode;
  sandboxState: DemoScenario | null;
  scenarioState: DemoScenario | null;
  payload: { stats: Json; spendingData: Json[]; burnData: Json };
  baseline: { stats: Json; burnData: Json };
  recentEvents: DemoCallEvent[];
  lastEvent: DemoCallEvent | null;
  createdAtMs: number;
  lastAdvancedAtMs: number;
  nextCallAtMs: number;
  rngState: number;
  projectSignature: string;
  projectState: Record<string, Json>;
  attributedProjectEvents: { cost: number; requests: number };
  projectEventLedger: Record<string, LedgerEntry>;
  projectSeeds: Record<string, ProjectSeed>;
}

export function isApiRuntime(value: unknown): value is ApiRuntime {
  if (!isRecord(value)) return false;
  const payload = value.payload;
  const baseline = value.baseline;
  return (
    typeof value.key === "string" &&
    (value.mode === "showcase" || value.mode === "sandbox") &&
    isRecord(payload) &&
    isRecord(payload.stats) &&
    isRecord((payload.stats as Json).providers) &&
    Array.isArray(payload.spendingData) &&
    isRecord(payload.burnData) &&
    isRecord(baseline) &&
    isRecord(baseline.stats) &&
    isRecord(baseline.burnData) &&
    Array.isArray(value.recentEvents) &&
    ["createdAtMs", "lastAdvancedAtMs", "nextCallAtMs", "rngState"].every((k) => Number.isFinite(value[k])) &&
    typeof value.projectSignature === "string" &&
    isRecord(value.projectState) &&
    isRecord(value.attributedProjectEvents) &&
    isRecord(value.projectEventLedger) &&
    isRecord(value.projectSeeds)
  );
}

// What this page last wrote to the store: the text and the runtimes in it.
// While the store still holds that text nobody else wrote since, and the
// runtimes are the ones in hand: parsing the whole record again on every
// demo tick only to find them made about 100 KB of garbage a tick.
export interface WrittenRuntimes {
  text: string;
  runtimes: Record<string, ApiRuntime>;
}

// Stored runtimes by key; the older single-runtime record is read too.
export function readStoredRuntimes(storage: DemoStorage | null, written: WrittenRuntimes | null = null): Record<string, ApiRuntime> {
  let text: string | null = null;
  try {
    text = storage ? storage.getItem(API_ACTIVITY_KEY) : null;
  } catch {
    return {};
  }
  if (text === null) return {};
  if (written !== null && text === written.text) return { ...written.runtimes };
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return {};
  }
  const out: Record<string, ApiRuntime> = {};
  if (!isRecord(stored)) return out;
  const list = isRecord(stored.runtimes) ? Object.values(stored.runtimes) : [stored.runtime];
  for (const runtime of list) if (isApiRuntime(runtime)) out[runtime.key] = runtime;
  return out;
}

// Keeps the most recently advanced runtimes; the given one always stays.
// `stored` is what the caller read of the store in the same task, if it did:
// reading and parsing it again would find the same. Answers what it wrote,
// or null when nothing was written.
export function saveRuntime(storage: DemoStorage | null, runtime: ApiRuntime, stored?: Record<string, ApiRuntime>): WrittenRuntimes | null {
  if (!storage) return null;
  const runtimes = { ...(stored ?? readStoredRuntimes(storage)) };
  runtimes[runtime.key] = runtime;
  const kept = Object.values(runtimes)
    .sort((a, b) => (a.key === runtime.key ? -1 : b.key === runtime.key ? 1 : b.lastAdvancedAtMs - a.lastAdvancedAtMs))
    .slice(0, MAX_STORED_RUNTIMES);
  const record = { version: API_ACTIVITY_VERSION, runtimes: Object.fromEntries(kept.map((r) => [r.key, r])) };
  try {
    const text = JSON.stringify(record);
    storage.setItem(API_ACTIVITY_KEY, text);
    return { text, runtimes: record.runtimes };
  } catch {
    // Full or blocked storage: the in-memory runtime still serves this page.
    return null;
  }
}

export function isRuntimeUsable(runtime: ApiRuntime | null | undefined, nowMs: number): runtime is ApiRuntime {
  return Boolean(runtime) && Math.abs(nowMs - (runtime as ApiRuntime).lastAdvancedAtMs) <= RUNTIME_FRESH_MS;
}

// Of two usable runtimes the one created first wins, so windows that each
// started a run settle on the same one; on a tie the later advanced.
export function pickRuntime(memory: ApiRuntime | null, stored: ApiRuntime | null, nowMs: number): ApiRuntime | null {
  const a = isRuntimeUsable(memory, nowMs) ? memory : null;
  const b = isRuntimeUsable(stored, nowMs) ? stored : null;
  if (!a || !b) return a ?? b;
  if (a.createdAtMs !== b.createdAtMs) return a.createdAtMs < b.createdAtMs ? a : b;
  return b.lastAdvancedAtMs > a.lastAdvancedAtMs ? b : a;
}

export function newRuntime(
  key: string,
  mode: DemoMode,
  base: { stats: Json; spendingData: Json[]; burnData: Json },
  scenario: DemoScenario | null,
  sandboxState: DemoScenario | null,
  nowMs: number,
): ApiRuntime {
  return {
    key,
    mode,
    sandboxState,
    scenarioState: scenario,
    payload: copyJson({ stats: base.stats, spendingData: base.spendingData, burnData: base.burnData }),
    baseline: copyJson({ stats: base.stats, burnData: base.burnData }),
    recentEvents: [],
    lastEvent: null,
    createdAtMs: nowMs,
    lastAdvancedAtMs: nowMs,
    nextCallAtMs: nowMs,
    rngState: fnv1a32(`${key}:${nowMs}`),
    projectSignature: "",
    projectState: {},
    attributedProjectEvents: { cost: 0, requests: 0 },
    projectEventLedger: {},
    projectSeeds: {},
  };
}
