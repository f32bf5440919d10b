// The demo API-call simulation: synthetic calls land on providers, models and
// projects every 7 to 18 seconds of page time, the payload's totals grow by
// them and its rates follow the last five minutes of calls. Every draw comes
// from the runtime's own generator, so a runtime advanced to the same time
// gives the same calls in every window.
import { type JsonObject as Json, numericOr } from "../../../../runtime/json";
import { attributeCall, refreshProjectRates, syncProjects } from "./api-projects";
import {
  isRuntimeUsable,
  newRuntime,
  pickRuntime,
  readStoredRuntimes,
  saveRuntime,
  type ApiRuntime,
  type DemoCallEvent,
  type WrittenRuntimes,
} from "./api-runtime";
import { demoEventContract } from "./demo-contracts";
import { lcgStep } from "./demo-random";
import { eligibleModels, scenarioModels, type DemoMode, type DemoScenario } from "./demo-scenarios";
import { clamp, copyJson, isRecord, round4, round6, type DemoStorage } from "./demo-storage";
import { emptyDemoActivity } from "./demo-payload";
import { modelLabel } from "../model-labels/model-label";
import type { CatalogModel } from "../../../../runtime/index";

export const MAX_CALLS_PER_ADVANCE = 18;
export const RECENT_WINDOW_MS = 5 * 60000;

// US dollars per call by model tier.
export const CALL_COST_RANGES: Readonly<Record<string, readonly [number, number]>> = Object.freeze({
  flagship: [0.035, 0.16],
  pro: [0.018, 0.085],
  standard: [0.012, 0.055],
  economy: [0.006, 0.03],
  legacy: [0.009, 0.045],
});

export interface ApiActivityMemory {
  runtimes: Map<string, ApiRuntime>;
  // The record this page wrote last, while it may still be the stored one.
  written?: WrittenRuntimes | null;
}

export interface ApiActivityInput {
  key: string;
  mode: DemoMode;
  payload: Json;
  scenario: DemoScenario | null;
  sandboxState: DemoScenario | null;
  projects: Record<string, unknown>;
  nowMs: number;
}

function draw(runtime: ApiRuntime): number {
  runtime.rngState = lcgStep(runtime.rngState);
  return runtime.rngState / 4294967296;
}

function pickWeighted<T>(items: T[], weights: number[], r: number): T {
  const total = weights.reduce((a, b) => a + b, 0);
  let left = r * total;
  for (let i = 0; i < items.length; i += 1) {
    if (left < weights[i]) return items[i];
    left -= weights[i];
  }
  return items[items.length - 1];
}

function providerRecord(stats: Json, provider: string): Json | null {
  const providers = stats.providers as Record<string, unknown>;
  return isRecord(providers[provider]) ? (providers[provider] as Json) : null;
}

function hasActivity(p: Json | null): boolean {
  return p !== null && (numericOr(p.requests, 0) > 0 || numericOr(p.tokens, 0) > 0 || numericOr(p.cost, 0) > 0);
}

function callModels(provider: string, scenario: DemoScenario | null): { model: CatalogModel; weight: number }[] {
  const fromScenario = scenario ? scenarioModels(provider, scenario) : [];
  const list =
    fromScenario.length > 0
      ? fromScenario
      : eligibleModels(provider)
          .slice(0, 3)
          .map((model, i) => ({ model, weight: [1, 0.8, 0.6][i] }));
  return list.map((w) => ({ model: w.model, weight: Math.max(0.2, w.weight) }));
}

function pickProvider(runtime: ApiRuntime): string | null {
  const baseline = runtime.baseline.stats;
  const sandbox = runtime.mode === "sandbox";
  const candidates: string[] = [];
  const weights: number[] = [];
  for (const provider of Object.keys(baseline.providers as Json)) {
    const b = providerRecord(baseline, provider);
    if (sandbox && !hasActivity(b)) continue;
    if (callModels(provider, runtime.scenarioState).length === 0) continue;
    let w = numericOr(b?.cost, 0) * 2.8 + numericOr(b?.tokens, 0) / 180000 + numericOr(b?.requests, 0) / 1200 + 1;
    if (sandbox && provider === runtime.sandboxState?.primary_provider) w *= 1.7;
    if (provider === runtime.lastEvent?.providerId) w *= 0.74;
    candidates.push(provider);
    weights.push(Math.max(0.35, w));
  }
  return candidates.length === 0 ? null : pickWeighted(candidates, weights, draw(runtime));
}

function makeCall(runtime: ApiRuntime, atMs: number): DemoCallEvent | null {
  const provider = pickProvider(runtime);
  if (provider === null) return null;
  const models = callModels(provider, runtime.scenarioState);
  const model = pickWeighted(
    models.map((m) => m.model),
    models.map((m) => m.weight),
    draw(runtime),
  );
  const share = clamp(0.22 + draw(runtime) * 0.22, 0.16, 0.55);
  const [lo, hi] = CALL_COST_RANGES[String(model.tier)] ?? CALL_COST_RANGES.standard;
  const target = lo + draw(runtime) * (hi - lo);
  const inPrice = Math.max(0.01, numericOr(model.costPer1M?.input, 0));
  const outPrice = Math.max(0.01, numericOr(model.costPer1M?.output, inPrice));
  const blended = inPrice * (1 - share) + outPrice * share;
  const ceiling = Math.min(model.ctx && model.ctx > 0 ? model.ctx : 64000, 64000);
  const total = Math.round(Math.max(2400, Math.min(ceiling, (target / blended) * 1e6)));
  const outputTokens = Math.max(320, Math.round(total * share));
  const inputTokens = Math.max(900, total - outputTokens);
  const totalTokens = inputTokens + outputTokens;
  const cost = round4((inputTokens * inPrice + outputTokens * outPrice) / 1e6);
  const routed = runtime.scenarioState?.route_profile === "together_routed" && provider === "together";
  const contract = demoEventContract({
    mode: runtime.mode,
    data_domain: "demo_api",
    provider,
    model_id: model.id,
    model_name: model.name,
    catalog: {
      catalog_id: model.id,
      api_model_id: model.apiModelId ?? undefined,
      source_type: String(model.sourceType),
      status: String(model.status),
      needs_verification: model.needsVerification,
    },
    route: routed
      ? { route_class: "aggregator_route", origin_provider: provider, route_host: "together" }
      : { route_class: "direct_provider", origin_provider: provider },
    metrics: { requests: 1, tokens_in: inputTokens, tokens_out: outputTokens, cost_usd: cost },
    at_ms: atMs,
  });
  return {
    ...contract,
    providerId: provider,
    modelId: model.id,
    modelName: model.name,
    modelLabel: model.name || modelLabel(model.id),
    inputTokens,
    outputTokens,
    totalTokens,
    cost,
    projectId: null,
    projectName: null,
    at: new Date(atMs).toISOString(),
    atMs,
  };
}

function emptyProvider(): Json {
  return { requests: 0, tokens: 0, cost: 0, rpm: 0, tpm: 0, usage: 0, last_activity: null, models: {}, windows: {} };
}

// The call's tokens and cost join the provider, its model, the long windows,
// the totals and today's spending row.
function applyCall(runtime: ApiRuntime, event: DemoCallEvent): void {
  const stats = runtime.payload.stats;
  const providers = stats.providers as Record<string, Json>;
  const p = (providers[event.providerId] ??= emptyProvider());
  p.requests = numericOr(p.requests, 0) + 1;
  p.tokens = numericOr(p.tokens, 0) + event.totalTokens;
  p.cost = round4(numericOr(p.cost, 0) + event.cost);
  p.last_activity = event.at;
  const models = (isRecord(p.models) ? p.models : (p.models = {})) as Record<string, Json>;
  const m = (models[event.modelId] ??= { requests: 0, tokens: 0, cost: 0, last_activity: null });
  m.requests = numericOr(m.requests, 0) + 1;
  m.tokens = numericOr(m.tokens, 0) + event.totalTokens;
  m.cost = round4(numericOr(m.cost, 0) + event.cost);
  m.last_activity = event.at;
  const windows = (isRecord(p.windows) ? p.windows : (p.windows = {})) as Json;
  for (const key of ["month_tokens", "seven_days_tokens", "twenty_four_hours_tokens"]) windows[key] = numericOr(windows[key], 0) + event.totalTokens;
  stats.total_requests = numericOr(stats.total_requests, 0) + 1;
  stats.total_tokens = numericOr(stats.total_tokens, 0) + event.totalTokens;
  stats.total_cost = round4(numericOr(stats.total_cost, 0) + event.cost);
  const today = runtime.payload.spendingData[runtime.payload.spendingData.length - 1];
  if (today) {
    today[event.providerId] = round4(numericOr(today[event.providerId], 0) + event.cost);
    today.amount = round4(numericOr(today.amount, 0) + event.cost);
  }
}

function latestIso(a: unknown, b: string | null): string | null {
  const x = typeof a === "string" ? a : null;
  if (!x) return b;
  if (!b) return x;
  return Date.parse(b) > Date.parse(x) ? b : x;
}

// Rates from the baseline plus the calls of the last five minutes.
function recompute(runtime: ApiRuntime): void {
  const { stats, burnData } = runtime.payload;
  const baseStats = runtime.baseline.stats;
  const baseBurn = runtime.baseline.burnData;
  const recent = new Map<string, { calls: number; tokens: number; cost: number }>();
  for (const e of runtime.recentEvents) {
    const r = recent.get(e.providerId) ?? { calls: 0, tokens: 0, cost: 0 };
    recent.set(e.providerId, { calls: r.calls + 1, tokens: r.tokens + e.totalTokens, cost: r.cost + e.cost });
  }
  const none = { calls: 0, tokens: 0, cost: 0 };
  let tpm = 0;
  for (const [provider, raw] of Object.entries(stats.providers as Json)) {
    const p = raw as Json;
    const base = providerRecord(baseStats, provider) ?? emptyProvider();
    const r = recent.get(provider) ?? none;
    p.rpm = numericOr(base.rpm, 0) + r.calls;
    p.tpm = Math.round(numericOr(base.tpm, 0) + r.tokens / 5);
    const windows = (isRecord(p.windows) ? p.windows : (p.windows = {})) as Json;
    windows.five_minutes_tokens = numericOr((base.windows as Json | undefined)?.five_minutes_tokens, 0) + r.tokens;
    tpm += p.tpm as number;
  }
  stats.rpm = numericOr(baseStats.rpm, 0) + runtime.recentEvents.length;
  stats.tpm = tpm;
  const lastAt = runtime.lastEvent?.at ?? null;
  stats.last_activity = latestIso(baseStats.last_activity, lastAt);

  const baseVelocities = (isRecord(baseBurn.velocities) ? baseBurn.velocities : {}) as Record<string, number>;
  const baseCosts = (isRecord(baseBurn.costs) ? baseBurn.costs : {}) as Record<string, number>;
  const baseRows = (Array.isArray(baseBurn.providers) ? baseBurn.providers : []) as Json[];
  const velocities: Record<string, number> = {};
  const costs: Record<string, number> = {};
  const rates: Record<string, number> = {};
  const rows: Json[] = [];
  const ids = [...new Set([...Object.keys(baseVelocities), ...recent.keys()])];
  for (const id of ids) {
    const r = recent.get(id) ?? none;
    const hasBase = id in baseVelocities;
    if (!hasBase && r.calls === 0) continue;
    velocities[id] = Math.round(numericOr(baseVelocities[id], 0) + r.tokens / 5);
    costs[id] = round4(numericOr(baseCosts[id], 0) + r.cost);
    rates[id] = round6(costs[id] / 5);
    const baseRow = baseRows.find((row) => row.provider_id === id);
    if (baseRow) {
      rows.push({
        ...baseRow,
        tokens_in_window: numericOr(baseRow.tokens_in_window, 0) + r.tokens,
        cost_in_window: costs[id],
        cost_burn_rate_usd_per_min: rates[id],
      });
    }
  }
  const sum = (o: Record<string, number>) => Object.values(o).reduce((a, b) => a + b, 0);
  burnData.velocities = velocities;
  burnData.costs = costs;
  burnData.cost_burn_rates_usd_per_min = rates;
  burnData.providers = rows;
  burnData.total_burn_velocity = sum(velocities);
  burnData.total_cost_burn_rate_usd_per_min = round6(sum(rates));
  burnData.total_spend = stats.total_cost;
  burnData.last_activity = latestIso(baseBurn.last_activity, lastAt);
}

// Runs the calls that are due (at most 18 per advance) and drops calls older
// than five minutes.
export function advanceRuntime(runtime: ApiRuntime, projects: Record<string, unknown>, nowMs: number): void {
  syncProjects(runtime, projects, runtime.mode);
  let calls = 0;
  while (runtime.nextCallAtMs <= nowMs && calls < MAX_CALLS_PER_ADVANCE) {
    const atMs = runtime.nextCallAtMs;
    const event = makeCall(runtime, atMs);
    if (event === null) {
      // Nothing to call (an empty sandbox): look again a little later.
      runtime.nextCallAtMs = nowMs + (runtime.mode === "sandbox" ? 9000 : 7000);
      break;
    }
    applyCall(runtime, event);
    attributeCall(runtime, event, draw(runtime));
    const hadPrevious = runtime.lastEvent !== null;
    runtime.recentEvents.push(event);
    runtime.lastEvent = event;
    const [lo, hi] = runtime.mode === "sandbox" ? [9000, 18000] : [7000, 15000];
    runtime.nextCallAtMs = atMs + Math.round(lo + draw(runtime) * (hi - lo)) + (hadPrevious ? 1400 : 0);
    calls += 1;
  }
  runtime.recentEvents = runtime.recentEvents.filter((e) => e.atMs >= nowMs - RECENT_WINDOW_MS);
  recompute(runtime);
  refreshProjectRates(runtime);
  runtime.lastAdvancedAtMs = nowMs;
}

// A new run opens as a run that has been playing for the last five minutes
// would: its calls of that window are drawn at once, advanced in the steps a
// polling page takes, so the feeds that list the recent calls and the rates
// built on them start from a running simulation rather than from one call.
export const WARM_UP_STEP_MS = 5000;

function warmUpRuntime(runtime: ApiRuntime, projects: Record<string, unknown>, nowMs: number): void {
  const start = nowMs - RECENT_WINDOW_MS;
  runtime.nextCallAtMs = start;
  for (let t = start; t < nowMs; t += WARM_UP_STEP_MS) advanceRuntime(runtime, projects, t);
}

export function demoActivity(runtime: ApiRuntime): Json {
  const last = runtime.lastEvent;
  const activity = emptyDemoActivity();
  activity.projects = copyJson(runtime.projectState);
  activity.attributedProjectEventSpend = runtime.attributedProjectEvents.cost;
  activity.attributedProjectEventRequests = runtime.attributedProjectEvents.requests;
  if (!last) return activity;
  const model = { status: "active", model: last.modelId, provider: last.providerId, label: modelLabel(last.modelId), lastActivity: last.at };
  return {
    ...activity,
    apiActiveModel: { ...model, source: "api" },
    currentModel: { ...model, source: "api" },
    latestCallCost: last.cost,
    latestCallAt: last.at,
    latestCallProvider: last.providerId,
    latestCallModel: last.modelId,
    latestProjectName: last.projectName,
    latestProjectLabel: last.projectName ?? "Demo aggregate",
    recentEvents: copyJson(runtime.recentEvents),
  };
}

function lastDate(rows: unknown): unknown {
  return Array.isArray(rows) && rows.length > 0 ? (rows[rows.length - 1] as Json).date : null;
}

// Passes a freshly built payload through the simulation: picks (or starts)
// the runtime of its key, advances it to now, saves it and returns the
// payload with the runtime's stats, spending rows, burn data and activity.
export function applyApiActivity(memory: ApiActivityMemory, storage: DemoStorage | null, input: ApiActivityInput): Json {
  const { key, mode, payload, nowMs } = input;
  const storedRuntimes = readStoredRuntimes(storage, memory.written ?? null);
  const stored = storedRuntimes[key] ?? null;
  let runtime = pickRuntime(memory.runtimes.get(key) ?? null, stored, nowMs);
  // A run that crossed midnight would keep charging yesterday's row.
  if (runtime && lastDate(runtime.payload.spendingData) !== lastDate(payload.spendingData)) runtime = null;
  let fresh = false;
  if (!isRuntimeUsable(runtime, nowMs)) {
    fresh = true;
    runtime = newRuntime(
      key,
      mode,
      { stats: payload.stats as Json, spendingData: payload.spendingData as Json[], burnData: payload.burnData as Json },
      input.scenario,
      input.sandboxState,
      nowMs,
    );
  }
  runtime.scenarioState = input.scenario;
  runtime.sandboxState = input.sandboxState;
  if (fresh) warmUpRuntime(runtime, input.projects, nowMs);
  advanceRuntime(runtime, input.projects, nowMs);
  memory.runtimes.set(key, runtime);
  memory.written = saveRuntime(storage, runtime, storedRuntimes);
  return {
    ...payload,
    stats: copyJson(runtime.payload.stats),
    spendingData: copyJson(runtime.payload.spendingData),
    burnData: copyJson(runtime.payload.burnData),
    demoActivity: demoActivity(runtime),
  };
}
