// Traffic of the monitored chat pages in showcase: 30 days of 5-minute token
// buckets per provider following a daily curve, with a burst that rotates
// between the three providers, and a TPM that drifts toward its target with
// some inertia. The state is stored so a reload (or another window) carries
// on the same curve; every random choice is seeded by the time it is made
// at, so two windows advancing over the same times agree.
import { demoRandom } from "./demo-random";
import { clamp, isRecord, readJson, round4, writeJson, type DemoStorage } from "./demo-storage";
import { isFiniteNumber } from "../../../../runtime/json";

export const FRONTIER_SIM_KEY = "vexa_showcase_frontier_sim_v4";
export const FRONTIER_SIM_VERSION = 4;
export const BUCKET_MS = 5 * 60000;
export const BUCKET_COUNT = 8640;
export const FRONTIER_ORDER = ["openai", "anthropic", "google"] as const;

export interface FrontierFigures {
  requests: number;
  tokens: number;
  cost: number;
  usage: number;
  tpm: number;
  rpm: number;
}

export const FRONTIER_SEEDS: Readonly<Record<string, FrontierFigures>> = Object.freeze({
  anthropic: { requests: 340, tokens: 2100000, cost: 18.5, usage: 72, tpm: 11000, rpm: 14 },
  openai: { requests: 180, tokens: 1400000, cost: 12, usage: 55, tpm: 8200, rpm: 10 },
  google: { requests: 95, tokens: 800000, cost: 4.2, usage: 34, tpm: 4300, rpm: 6 },
});

interface Dynamics {
  burstBoost: number;
  coolFloor: number;
  inertia: number;
  volatility: number;
  monthRatio: number;
  windowBurst: number;
  windowCool: number;
  dayOffset: number;
}

const DYNAMICS: Readonly<Record<string, Dynamics>> = Object.freeze({
  openai: { burstBoost: 1.26, coolFloor: 0.82, inertia: 0.34, volatility: 0.08, monthRatio: 0.82, windowBurst: 1.3, windowCool: 0.9, dayOffset: 0.13 },
  anthropic: { burstBoost: 1.17, coolFloor: 0.88, inertia: 0.24, volatility: 0.05, monthRatio: 0.86, windowBurst: 1.18, windowCool: 0.95, dayOffset: 0.39 },
  google: { burstBoost: 1.12, coolFloor: 0.74, inertia: 0.38, volatility: 0.12, monthRatio: 0.72, windowBurst: 1.12, windowCool: 0.84, dayOffset: 0.61 },
});

// Window lengths in buckets.
const WINDOWS = {
  five_minutes_tokens: 1,
  three_hours_tokens: 36,
  five_hours_tokens: 60,
  six_hours_tokens: 72,
  twenty_four_hours_tokens: 288,
  seven_days_tokens: 2016,
  month_tokens: BUCKET_COUNT,
} as const;
export type FrontierWindows = Record<keyof typeof WINDOWS, number>;

export interface FrontierSimState {
  version: typeof FRONTIER_SIM_VERSION;
  activeProviderId: string;
  providerLastActivityMs: Record<string, number>;
  burstEndsAtMs: number;
  providerState: Record<string, { buckets: number[]; tpm: number }>;
  lastTickMs: number;
  bucketCursorMs: number;
}

export interface FrontierProviderReading extends FrontierFigures {
  last_activity: string;
  cost_5m: number;
  windows: FrontierWindows;
}

const DAY_MS = 86400000;
const TWO_PI = Math.PI * 2;

// Tokens of one 5-minute bucket starting at t, in the viewer's local time.
export function frontierBucketTokens(provider: string, t: number, burst: boolean): number {
  const seed = FRONTIER_SEEDS[provider];
  const d = DYNAMICS[provider];
  const at = new Date(t);
  const hours = at.getHours() + at.getMinutes() / 60;
  const weekend = at.getDay() === 0 || at.getDay() === 6 ? 0.88 : 1.04;
  const daily = 1 + 0.16 * Math.sin((hours / 24 + d.dayOffset) * TWO_PI);
  const slow = 1 + 0.05 * Math.sin((t / DAY_MS + d.dayOffset) * TWO_PI);
  return Math.max(32, Math.round(((seed.tokens * d.monthRatio) / BUCKET_COUNT) * daily * weekend * slow * (burst ? d.windowBurst : d.windowCool)));
}

function nextInOrder(provider: string): string {
  const i = FRONTIER_ORDER.indexOf(provider as (typeof FRONTIER_ORDER)[number]);
  return FRONTIER_ORDER[(i + 1) % FRONTIER_ORDER.length];
}

export function buildFrontierSim(nowMs: number): FrontierSimState {
  const cursor = Math.floor(nowMs / BUCKET_MS) * BUCKET_MS;
  const buckets: Record<string, number[]> = Object.fromEntries(FRONTIER_ORDER.map((p) => [p, []]));
  let burst = "anthropic";
  let switchAt = 11; // 55 minutes in
  for (let i = 0; i < BUCKET_COUNT; i += 1) {
    if (i === switchAt) {
      burst = nextInOrder(burst);
      switchAt = i + (45 + ((i * 7) % 8) * 10) / 5;
    }
    const t = cursor - (BUCKET_COUNT - i) * BUCKET_MS;
    for (const p of FRONTIER_ORDER) buckets[p].push(frontierBucketTokens(p, t, p === burst));
  }
  const providerLastActivityMs: Record<string, number> = {};
  const providerState: FrontierSimState["providerState"] = {};
  FRONTIER_ORDER.forEach((p, index) => {
    const active = p === "anthropic";
    providerLastActivityMs[p] = active ? nowMs - 6000 : nowMs - (index + 2) * 8 * 60000;
    providerState[p] = { buckets: buckets[p], tpm: Math.round(FRONTIER_SEEDS[p].tpm * (active ? DYNAMICS[p].burstBoost : DYNAMICS[p].coolFloor)) };
  });
  const first = demoRandom(`frontier-burst:${nowMs}`);
  return {
    version: FRONTIER_SIM_VERSION,
    activeProviderId: "anthropic",
    providerLastActivityMs,
    burstEndsAtMs: nowMs + Math.round(38000 + first.next() * 47000),
    providerState,
    lastTickMs: nowMs,
    bucketCursorMs: cursor,
  };
}

export function isFrontierSim(value: unknown): value is FrontierSimState {
  if (!isRecord(value) || value.version !== FRONTIER_SIM_VERSION) return false;
  if (!FRONTIER_ORDER.includes(value.activeProviderId as (typeof FRONTIER_ORDER)[number])) return false;
  for (const key of ["burstEndsAtMs", "lastTickMs", "bucketCursorMs"]) if (!Number.isFinite(value[key])) return false;
  const last = value.providerLastActivityMs;
  const state = value.providerState;
  if (!isRecord(last) || !isRecord(state)) return false;
  return FRONTIER_ORDER.every((p) => {
    const s = state[p];
    return (
      Number.isFinite(last[p]) &&
      isRecord(s) &&
      Number.isFinite(s.tpm) &&
      Array.isArray(s.buckets) &&
      s.buckets.length === BUCKET_COUNT &&
      s.buckets.every(isFiniteNumber)
    );
  });
}

export function loadFrontierSim(storage: DemoStorage | null, nowMs: number): FrontierSimState {
  const stored = readJson(storage, FRONTIER_SIM_KEY);
  // A state from the future (clock set back) or older than the whole bucket
  // list cannot be carried forward sensibly.
  if (isFrontierSim(stored) && stored.bucketCursorMs <= nowMs && nowMs - stored.bucketCursorMs < BUCKET_COUNT * BUCKET_MS) return stored;
  return buildFrontierSim(nowMs);
}

export function saveFrontierSim(storage: DemoStorage | null, state: FrontierSimState): void {
  writeJson(storage, FRONTIER_SIM_KEY, state);
}

// A new burst on another provider, drawn from the time it starts at.
function rotateBurst(state: FrontierSimState, atMs: number): void {
  const random = demoRandom(`frontier-burst:${atMs}:${state.activeProviderId}`);
  const others = FRONTIER_ORDER.filter((p) => p !== state.activeProviderId);
  const next = others[Math.min(others.length - 1, Math.floor(random.next() * others.length))];
  state.activeProviderId = next;
  state.burstEndsAtMs = atMs + Math.round(38000 + random.next() * 47000);
  state.providerLastActivityMs[next] = atMs - Math.round(6000 + random.next() * 5000);
}

function windowsOf(buckets: number[], partial: number): FrontierWindows {
  const out = {} as FrontierWindows;
  for (const [name, n] of Object.entries(WINDOWS) as [keyof typeof WINDOWS, number][]) {
    let sum = partial;
    for (let i = buckets.length - (n - 1); i < buckets.length; i += 1) sum += buckets[i];
    out[name] = Math.round(sum);
  }
  return out;
}

// Moves the state to now (in place) and reads every provider's figures.
export function advanceFrontierSim(state: FrontierSimState, nowMs: number): Record<string, FrontierProviderReading> {
  while (state.bucketCursorMs + BUCKET_MS <= nowMs) {
    const t = state.bucketCursorMs;
    if (state.burstEndsAtMs <= t) rotateBurst(state, t);
    for (const p of FRONTIER_ORDER) {
      const buckets = state.providerState[p].buckets;
      buckets.push(frontierBucketTokens(p, t, p === state.activeProviderId));
      if (buckets.length > BUCKET_COUNT) buckets.splice(0, buckets.length - BUCKET_COUNT);
    }
    state.bucketCursorMs = t + BUCKET_MS;
  }
  if (state.burstEndsAtMs <= nowMs) rotateBurst(state, nowMs);
  const elapsedS = clamp((nowMs - state.lastTickMs) / 1000, 2, 20);
  const minutes = clamp((nowMs - state.bucketCursorMs) / 60000, 0, 5);
  const nowS = nowMs / 1000;
  const out: Record<string, FrontierProviderReading> = {};
  FRONTIER_ORDER.forEach((p, l) => {
    const seed = FRONTIER_SEEDS[p];
    const d = DYNAMICS[p];
    const s = state.providerState[p];
    const active = p === state.activeProviderId;
    const wobble = 1 + d.volatility * Math.sin(nowS * (0.14 + 0.02 * l));
    const target = Math.max(900, seed.tpm * (active ? d.burstBoost : d.coolFloor) * wobble);
    const pull = d.inertia * (active ? 1 : 0.55) * Math.max(elapsedS / 5, 0.75);
    s.tpm = Math.round(clamp(s.tpm + (target - s.tpm) * pull, 0.62 * seed.tpm, 1.52 * seed.tpm));
    const ratio = s.tpm / seed.tpm;
    const partial = (frontierBucketTokens(p, nowMs, active) * minutes) / 5;
    const windows = windowsOf(s.buckets, partial);
    const tokens = Math.round(Math.max(seed.tokens, windows.month_tokens * 1.18));
    const scale = tokens / seed.tokens;
    out[p] = {
      requests: Math.round(seed.requests * scale),
      tokens,
      cost: round4(seed.cost * scale),
      usage: Math.round(clamp(seed.usage * ratio, 10, 96)),
      tpm: s.tpm,
      rpm: Math.max(1, Math.round(seed.rpm * Math.pow(ratio, 0.9))),
      last_activity: new Date(state.providerLastActivityMs[p]).toISOString(),
      cost_5m: round4((windows.five_minutes_tokens * seed.cost) / seed.tokens),
      windows,
    };
  });
  state.lastTickMs = nowMs;
  return out;
}
