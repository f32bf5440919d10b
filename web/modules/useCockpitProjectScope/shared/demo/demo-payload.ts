// The demo engine's payload: what every surface shows in showcase and
// sandbox in place of the backend's live figures, stamped so it can never
// pass for live traffic. Built from the scenario's seeded providers.
import { type JsonObject as Json, nonNegativeOrNull } from "../../../../runtime/json";
import { stampDemoPayload } from "./demo-contracts";
import { buildDemoBurnData } from "./demo-burn";
import { seedDemoProviders, type DemoProviderSeed } from "./demo-seeds";
import { eligibleModels, registryProviders, resolveDemoScenario, scenarioModels, type DemoMode, type DemoScenario } from "./demo-scenarios";
import { FRONTIER_SEEDS, type FrontierFigures, type FrontierProviderReading } from "./frontier-sim";
import { frontierLimits, type FrontierLimitMemory } from "./frontier-limits";
import { normalizeSandboxState } from "./sandbox-state";
import { dayLabel } from "../spend-format";

const round4 = (n: number) => Math.round(n * 10000) / 10000;

export interface TokenWindows {
  five_minutes_tokens: number;
  three_hours_tokens: number;
  five_hours_tokens: number;
  six_hours_tokens: number;
  twenty_four_hours_tokens: number;
  seven_days_tokens: number;
  month_tokens: number;
}

export function tokenWindows(tokens: number, tpm: number): TokenWindows {
  const five = Math.max(Math.round(tpm * 5), Math.round(tokens * 0.0025));
  const day = Math.max(120 * five, tokens * 0.1);
  const week = Math.max(6.2 * day, tokens * 0.42);
  const month = Math.round(Math.max(tokens, week));
  const cap = (n: number) => Math.min(Math.round(n), month);
  return {
    five_minutes_tokens: cap(five),
    three_hours_tokens: cap(Math.max(18 * five, tokens * 0.02)),
    five_hours_tokens: cap(Math.max(30 * five, tokens * 0.03)),
    six_hours_tokens: cap(Math.max(36 * five, tokens * 0.04)),
    twenty_four_hours_tokens: cap(day),
    seven_days_tokens: cap(week),
    month_tokens: month,
  };
}

export interface ModelShare {
  requests: number;
  tokens: number;
  cost: number;
  last_activity: string | null;
}

// Splits a provider's totals over its scenario models; the last model takes
// the remainder so the parts always add up to the whole.
export function splitAcrossModels(
  provider: string,
  totals: { requests: number; tokens: number; cost: number },
  scenario: DemoScenario | null,
  lastActivity: string | null = null,
): Record<string, ModelShare> {
  const weighted = scenario
    ? scenarioModels(provider, scenario).map((w) => ({ id: w.model.id, weight: w.weight }))
    : eligibleModels(provider)
        .slice(0, 3)
        .map((m, i) => ({ id: m.id, weight: 1 / (i + 1) }));
  if (weighted.length === 0) return {};
  const total = weighted.reduce((a, w) => a + w.weight, 0);
  const shares = weighted.map((w) => Math.max(0.08, w.weight / total));
  const sum = shares.reduce((a, b) => a + b, 0);
  const out: Record<string, ModelShare> = {};
  let left = { requests: totals.requests, tokens: totals.tokens, cost: totals.cost };
  weighted.forEach((w, i) => {
    const share = shares[i] / sum;
    const last = i === weighted.length - 1;
    const part = last
      ? { requests: left.requests, tokens: left.tokens, cost: round4(left.cost) }
      : { requests: Math.round(totals.requests * share), tokens: Math.round(totals.tokens * share), cost: round4(totals.cost * share) };
    left = { requests: left.requests - part.requests, tokens: left.tokens - part.tokens, cost: left.cost - part.cost };
    out[w.id] = { ...part, last_activity: lastActivity };
  });
  return out;
}

export const DEMO_SETTINGS: Readonly<Record<DemoMode, { budget_limit: number; warning_limit: number }>> = Object.freeze({
  showcase: { budget_limit: 240, warning_limit: 180 },
  sandbox: { budget_limit: 120, warning_limit: 90 },
});

function demoSettings(mode: DemoMode): Json {
  return {
    ...DEMO_SETTINGS[mode],
    budget_enforcement_enabled: false,
    kill_switch_active: false,
    ghost_handoff_prompt_template: "",
    warning_notifications: { in_app: true, email_enabled: false, email_address: "" },
    background_recording: { enabled: false, frontier_enabled: false, api_enabled: false },
  };
}

function providerStats(seeds: DemoProviderSeed[], scenario: DemoScenario, nowMs: number, minutesApart: number): Json {
  const providers: Json = {};
  for (const provider of registryProviders()) {
    providers[provider] = { requests: 0, tokens: 0, cost: 0, rpm: 0, tpm: 0, usage: 0, last_activity: null, models: {}, windows: tokenWindows(0, 0) };
  }
  seeds.forEach((seed, i) => {
    const last = new Date(nowMs - (i + 1) * minutesApart * 60000).toISOString();
    providers[seed.provider] = {
      requests: seed.requests,
      tokens: seed.tokens,
      cost: seed.cost,
      rpm: seed.rpm,
      tpm: seed.tpm,
      usage: seed.usage,
      last_activity: last,
      models: splitAcrossModels(seed.provider, seed, scenario, last),
      windows: tokenWindows(seed.tokens, seed.tpm),
    };
  });
  return providers;
}

function spendingRows(seeds: DemoProviderSeed[], nowMs: number, shape: (seed: DemoProviderSeed, d: number, day: Date) => number): Json[] {
  const rows: Json[] = [];
  for (let d = 29; d >= 0; d -= 1) {
    const day = new Date(nowMs - d * 86400000);
    const row: Json = { date: dayLabel(day) };
    let amount = 0;
    for (const seed of seeds) {
      const cost = round4(shape(seed, d, day));
      row[seed.provider] = cost;
      amount += cost;
    }
    row.amount = round4(amount);
    rows.push(row);
  }
  return rows;
}

function showcaseDayCost(seed: DemoProviderSeed, d: number, day: Date): number {
  const age = 29 - d;
  const weekend = day.getDay() === 0 || day.getDay() === 6 ? 0.58 : 1;
  const spike = age === 11 || age === 22 ? 1.8 : 1;
  return (seed.cost / 30) * (0.94 + (age / 29) * 0.12) * weekend * spike * (0.95 + ((age % 5) - 2) * 0.03);
}

const FRONTIER_LEVELS: Record<string, FrontierFigures> = {
  quiet: { requests: 0, tokens: 0, cost: 0, usage: 0, tpm: 0, rpm: 0 },
  active: { requests: 120, tokens: 920000, cost: 6.4, usage: 44, tpm: 5200, rpm: 8 },
  surge: { requests: 280, tokens: 2100000, cost: 14.8, usage: 82, tpm: 13200, rpm: 18 },
  exhausted: { requests: 360, tokens: 2800000, cost: 19.6, usage: 96, tpm: 17800, rpm: 23 },
};

const PRODUCT: Record<string, string> = { anthropic: "claude", openai: "chatgpt", google: "gemini" };

// Fixed chat-page figures: the sandbox's activity level, or the showcase
// seeds when no simulation is given.
function frontierStats(figures: Record<string, FrontierFigures>, nowMs: number, lastAgoMs: (i: number) => number): Json {
  const providers: Json = {};
  let totals = { requests: 0, tokens: 0, cost: 0, tpm: 0, rpm: 0 };
  ["anthropic", "openai", "google"].forEach((provider, i) => {
    const f = figures[provider] ?? FRONTIER_LEVELS.quiet;
    const last = f.tokens > 0 ? new Date(nowMs - lastAgoMs(i)).toISOString() : null;
    const windows = tokenWindows(f.tokens, f.tpm);
    providers[provider] = { ...f, last_activity: last, models: f.tokens > 0 ? splitAcrossModels(provider, f, null, last) : {}, windows };
    totals = {
      requests: totals.requests + f.requests,
      tokens: totals.tokens + f.tokens,
      cost: totals.cost + f.cost,
      tpm: totals.tpm + Math.round((windows.month_tokens || f.tokens) / 120),
      rpm: totals.rpm + Math.round(f.requests / 15),
    };
  });
  return {
    total_requests: totals.requests,
    total_tokens: totals.tokens,
    total_cost: round4(totals.cost),
    rpm: totals.rpm,
    tpm: totals.tpm,
    latency: 0,
    providers,
  };
}

// Chat-page stats from the traffic simulation's readings.
export function simulatedFrontierStats(readings: Record<string, FrontierProviderReading>): Json {
  const providers: Json = {};
  let totals = { requests: 0, tokens: 0, cost: 0, tpm: 0, rpm: 0 };
  let last = "";
  for (const provider of ["anthropic", "openai", "google"]) {
    const r = readings[provider];
    if (!r) continue;
    providers[provider] = { ...r, models: splitAcrossModels(provider, r, null, r.last_activity) };
    totals = {
      requests: totals.requests + r.requests,
      tokens: totals.tokens + r.tokens,
      cost: totals.cost + r.cost,
      tpm: totals.tpm + r.tpm,
      rpm: totals.rpm + r.rpm,
    };
    if (r.last_activity > last) last = r.last_activity;
  }
  return {
    total_requests: totals.requests,
    total_tokens: totals.tokens,
    total_cost: round4(totals.cost),
    last_activity: last || null,
    rpm: totals.rpm,
    tpm: totals.tpm,
    latency: 0,
    providers,
  };
}

// The activity record of a payload before any simulated call.
export function emptyDemoActivity(): Json {
  const none = { status: "unavailable", source: null, model: null, provider: null, label: "—", lastActivity: null };
  return {
    apiActiveModel: { ...none },
    currentModel: { ...none },
    latestCallCost: null,
    latestCallAt: null,
    latestCallProvider: null,
    latestCallModel: null,
    latestProjectName: null,
    latestProjectLabel: null,
    recentEvents: [],
    projects: {},
    attributedProjectEventSpend: 0,
    attributedProjectEventRequests: 0,
  };
}

function statsTotals(providers: Json, nowMs: number, latency: number, rpm?: number): Json {
  let requests = 0;
  let tokens = 0;
  let cost = 0;
  let tpm = 0;
  let providerRpm = 0;
  for (const p of Object.values(providers) as Json[]) {
    requests += p.requests as number;
    tokens += p.tokens as number;
    cost += p.cost as number;
    tpm += p.tpm as number;
    providerRpm += p.rpm as number;
  }
  return {
    total_requests: requests,
    total_tokens: tokens,
    total_cost: round4(cost),
    last_activity: tokens > 0 ? new Date(nowMs - 120000).toISOString() : null,
    rpm: rpm ?? providerRpm,
    tpm,
    latency,
    providers,
  };
}

const truthy = (v: unknown) => v === true || (typeof v === "string" && ["true", "1", "yes", "on"].includes(v.trim().toLowerCase()));
export function sandboxSettings(overrides: Json): Json {
  const settings = demoSettings("sandbox");
  const budget = nonNegativeOrNull(overrides.budget_limit);
  const warning = nonNegativeOrNull(overrides.warning_limit);
  if (budget !== null) settings.budget_limit = budget;
  if (warning !== null) settings.warning_limit = budget !== null ? Math.min(warning, budget) : warning;
  if ("budget_enforcement_enabled" in overrides) settings.budget_enforcement_enabled = truthy(overrides.budget_enforcement_enabled);
  if ("kill_switch_active" in overrides) settings.kill_switch_active = truthy(overrides.kill_switch_active);
  return settings;
}

export interface PayloadSimulation {
  // The chat-page traffic simulation's readings (showcase).
  frontier?: Record<string, FrontierProviderReading>;
  // Remembered limit refresh times, so countdowns run between calls.
  limitMemory?: FrontierLimitMemory;
}

function showcaseScenario(): DemoScenario {
  return resolveDemoScenario({ preset_id: "showcase_baseline", source: "showcase_seed", seed: "showcase_baseline" }, "showcase");
}

// The showcase payload before the API activity simulation; without a
// simulation the chat-page figures are the fixed seeds.
export function buildShowcasePayload(nowMs: number, sim: PayloadSimulation = {}): Json {
  const scenario = showcaseScenario();
  const seeds = seedDemoProviders(scenario, "showcase_baseline").map((seed) => ({ ...seed, cost5m: round4(seed.cost * 0.035) }));
  const providers = providerStats(seeds, scenario, nowMs, 7);
  const modelsOf = (seed: DemoProviderSeed) => ({
    requests: Math.max(24, Math.round(seed.requests * 0.08)),
    tokens: Math.max(0, Math.round(seed.tpm * 9)),
    cost: Math.max(0.01, seed.cost5m),
    models: Object.fromEntries(
      Object.entries(splitAcrossModels(seed.provider, seed, scenario)).map(([id, m]) => [
        id,
        { ...m, severity: Math.min(0.92, Math.max(0.08, m.tokens / 40000)) },
      ]),
    ),
  });
  return stampDemoPayload(
    {
      stats: statsTotals(providers, nowMs, 228),
      spendingData: spendingRows(seeds, nowMs, showcaseDayCost),
      burnData: buildDemoBurnData(seeds, "showcase", scenario, nowMs, 3, modelsOf),
      settings: demoSettings("showcase"),
      frontierStats: sim.frontier ? simulatedFrontierStats(sim.frontier) : frontierStats(FRONTIER_SEEDS, nowMs, (i) => [6000, 16 * 60000, 32 * 60000][i]),
      frontierLimits: frontierLimits(
        nowMs,
        {
          claude: { limit_active: true, refresh_offset_seconds: 3 * 3600, estimated_tokens: 118000 },
          chatgpt: { limit_active: false },
          gemini: { limit_active: false },
        },
        sim.limitMemory,
      ),
      demoActivity: emptyDemoActivity(),
    },
    "showcase",
    scenario,
  );
}

// The sandbox payload of a state (overrides as stored, or an already
// normalised state) before the API activity simulation.
export function buildSandboxPayload(overrides: Json, nowMs: number, sim: PayloadSimulation = {}): Json {
  const scenario = normalizeSandboxState(overrides);
  const seeds = seedDemoProviders(scenario, scenario.seed || scenario.preset_id);
  const providers = providerStats(seeds, scenario, nowMs, 2);
  for (const seed of seeds) {
    const p = providers[seed.provider] as Json;
    p.rpm = Math.round(seed.requests / 120);
    p.usage = seed.tpm > 0 ? Math.min(100, Math.max(1, Math.round((seed.tpm / 25000) * 100))) : 0;
    if (seed.tpm <= 0) p.last_activity = null;
  }
  const stats = statsTotals(providers, nowMs, 228);
  stats.rpm = Math.round((stats.tpm as number) / 120);
  const level = FRONTIER_LEVELS[scenario.frontier_activity] ?? FRONTIER_LEVELS.quiet;
  const frontierProvider = scenario.frontier_provider;
  const figures = scenario.frontier_activity === "quiet" ? {} : { [frontierProvider]: level };
  const limitProvider =
    scenario.limit_provider !== "none" ? scenario.limit_provider : scenario.frontier_activity === "exhausted" ? PRODUCT[frontierProvider] : null;
  const limitEntries: Record<string, { limit_active: boolean; refresh_offset_seconds: number; estimated_tokens: number }> = {};
  for (const product of ["claude", "chatgpt", "gemini"]) {
    const on = product === limitProvider;
    limitEntries[product] = {
      limit_active: on,
      refresh_offset_seconds: on ? scenario.limit_hours * 3600 : 0,
      estimated_tokens: on ? Math.max(12000, Math.round(level.tokens * 0.08)) : 0,
    };
  }
  return stampDemoPayload(
    {
      stats,
      spendingData: spendingRows(seeds, nowMs, (seed) => seed.cost / 30),
      burnData: buildDemoBurnData(seeds, "sandbox", scenario, nowMs, scenario.defcon, (seed) => splitAcrossModels(seed.provider, seed, scenario)),
      settings: sandboxSettings(overrides),
      frontierStats: frontierStats(figures, nowMs, () => 45000),
      frontierLimits: frontierLimits(nowMs, limitEntries, sim.limitMemory),
      demoActivity: emptyDemoActivity(),
    },
    "sandbox",
    scenario,
  );
}
