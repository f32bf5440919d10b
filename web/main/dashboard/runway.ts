// The Zodovira runway model: from the browser-observed token counts per
// provider and window, the limit notices and the user's plans, the token
// windows with what is used and left, the runway texts and forecasts with a
// confidence tier, a runway per provider and the values of the Zodovira
// metric cards. A pure function of its inputs and the clock.
//
// Statistics that say `available: false` are unknown, not zero: the cards
// read "—" and every window and runway the no-history text.
import { numericOr, numericOrNull, objectOrNull } from "../../runtime/json";
import { formatCompactDecimal, formatRunwayHours, monthDayLabel, projectedDatePhrase } from "../../modules/useCockpitProjectScope/index";
import { parsePlanDate, type FrontierPlanConfig, type PlanStore } from "./plans";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";

export const NO_HISTORY = "Insufficient provider-window history";

export interface Platform {
  platform: string;
  provider: string;
  hours: number;
  key: string;
}

export const PLATFORMS: readonly Platform[] = Object.freeze([
  { platform: "chatgpt", provider: "openai", hours: 3, key: "three_hours_tokens" },
  { platform: "claude", provider: "anthropic", hours: 5, key: "five_hours_tokens" },
  { platform: "gemini", provider: "google", hours: 6, key: "six_hours_tokens" },
]);

const FRONTIER_PROVIDERS = PLATFORMS.map((p) => p.provider);

export function platformOf(provider: string): Platform | undefined {
  return PLATFORMS.find((p) => p.provider === provider);
}

// The browser extension's chat web apps (its content-script hosts).
export const SUPPORTED_HOSTS: readonly string[] = Object.freeze(["chatgpt.com", "claude.ai", "gemini.google.com", "aistudio.google.com"]);

const HOUR_MS = 3_600_000;

// ---- shared helpers -------------------------------------------------------

// The first date after now on the start date's day of month (clamped to the
// end of shorter months, time of day kept), trying up to 36 months on.
export function nextResetDate(startDate: string | null | undefined, now: Date): Date | null {
  const start = parsePlanDate(startDate);
  if (!start) return null;
  const day = start.getDate();
  for (let i = 0; i <= 36; i += 1) {
    const year = start.getFullYear();
    const month = start.getMonth() + i;
    const last = new Date(year, month + 1, 0).getDate();
    const candidate = new Date(year, month, Math.min(day, last), start.getHours(), start.getMinutes(), start.getSeconds());
    if (candidate.getTime() > now.getTime()) return candidate;
  }
  return null;
}

export interface RateSample {
  label: string;
  rate: number;
  weight: number;
}

export interface RateBlend {
  rate: number;
  samples: number;
  labels: string[];
}

// Missing samples are not renormalised: the sum is divided by the larger of
// the kept weights and 1.
export function weightedRateBlend(samples: readonly RateSample[]): RateBlend {
  const kept = samples.filter((s) => Number.isFinite(s.rate) && s.rate > 0 && Number.isFinite(s.weight) && s.weight > 0);
  if (kept.length === 0) return { rate: 0, samples: 0, labels: [] };
  const weight = kept.reduce((sum, s) => sum + s.weight, 0);
  const total = kept.reduce((sum, s) => sum + s.rate * s.weight, 0);
  return { rate: total / Math.max(weight, 1), samples: kept.length, labels: kept.map((s) => s.label) };
}

export function coefficientOfVariation(values: readonly number[]): number {
  const kept = values.filter((v) => Number.isFinite(v) && v > 0);
  if (kept.length < 2) return 0;
  const mean = kept.reduce((a, b) => a + b, 0) / kept.length;
  if (mean === 0) return 0;
  const variance = kept.reduce((sum, v) => sum + (v - mean) ** 2, 0) / kept.length;
  return Math.sqrt(variance) / mean;
}

export type ConfidenceTier = "HIGH" | "MEDIUM" | "LOW";

export function confidenceTier(score: number): ConfidenceTier {
  return score >= 72 ? "HIGH" : score >= 48 ? "MEDIUM" : "LOW";
}

// ---- model ----------------------------------------------------------------

export type WindowKey = "current_window" | "seven_days" | "this_month" | "billing_cycle";

export interface FrontierWindow {
  key: WindowKey;
  label: string;
  note: string;
  tokensUsed: number | null;
  tokensLeft: number | null;
  wordsLeft: number | null;
  codeLeft: number | null;
  runway: string;
  remainingState: string | null;
  hardExhausted: boolean;
  hasHardLimitEvidence: boolean;
  isShortWindow: boolean;
  isModeledWindow: boolean;
}

export type Semantics = "fixed_cycle" | "rolling_window" | "provider_defined";

export interface RunwayForecast {
  mode: "likely" | "current_pace";
  text: string;
  precision: string;
  source: string;
  rate: number;
}

export interface RunwayForecasts {
  likely: RunwayForecast;
  current_pace: RunwayForecast;
  modeLabel: "Likely Runway";
  semantics: Semantics;
  supportedHosts: readonly string[];
  sourceScopeLabel: string;
  confidence: { score: number; tier: ConfidenceTier };
}

export interface ProviderRunway {
  tokensRemaining: number | "UNAVAILABLE";
  runOutDateStr: string;
}

export type MetricId =
  "cycle_tokens" | "total_tokens" | "turns" | "refresh_remain" | "api_equiv" | "tokens_remaining" | "chatgpt_tokens" | "claude_tokens" | "gemini_tokens";

export interface MetricMeta {
  sub?: string;
  source?: string;
}

export interface FrontierRunwayModel {
  available: boolean;
  metrics: Record<MetricId, string>;
  meta: Partial<Record<MetricId, MetricMeta>>;
  providerRunways: Record<string, ProviderRunway>;
  model: {
    primaryWindow: FrontierWindow | null;
    windows: FrontierWindow[];
    activeWindowKey: WindowKey;
    summaryWindow: FrontierWindow;
    burnRateSource: string;
    burnRateState: string;
    hasResolvedPlanBudget: boolean;
    trailing24hBurnRateTokensPerHour: number;
    trailing24hTokens: number;
    modeledProvidersIncomplete: boolean;
    scopedProviderIds: string[];
    runwayForecasts: RunwayForecasts;
  };
  raw: {
    effectiveCycleTokens: number;
    allTimeTokens: number;
    allTimeCost: number;
    allTimeRequests: number;
    platformTokens: Record<string, number>;
    modeledCycleSpent: number | null;
    modeledCycleRemaining: number | null;
    totalBurnRate: number;
    trailing24hRate: number;
    summaryUsed: number | null;
    summaryLeft: number | null;
    summaryWordsLeft: number | null;
    summaryCodeLeft: number | null;
    likelyRate: number;
    currentPaceRate: number;
    windowAverageRate: number;
  };
}

export interface RunwayInputs {
  limits: unknown;
  stats: unknown;
  scope: readonly string[] | null | undefined;
  plans: PlanStore | null | undefined;
  preferredWindow?: string | null;
  now: Date;
}

interface ProviderRun {
  provider: string;
  platform: Platform;
  limitActive: boolean;
  observed: number;
  telemetryTokens: number;
  modelCount: number;
  nextReset: Date | null;
  duration: number;
  remainingCycleHours: number;
  explicitCap: boolean;
  explicitRemaining: number | null;
  cycleBurn: number;
  observedRate: number;
  rolling: number;
  burn: number;
  capacityRate: number;
  windowCap: number | null;
  windowUsed: number;
  rates: { short: number; window: number; day: number; week: number; month: number };
  dayTokens: number;
  sevenDays: number;
  monthTokens: number;
  budget: number | null;
  spent: number | null;
  remaining: number | null;
  capacityOver(hours: number): number;
}

function providerRun(provider: string, stats: Json, limits: Json, plan: FrontierPlanConfig | undefined, now: Date): ProviderRun {
  const platform = platformOf(provider) as Platform;
  const entry = obj(obj(stats.providers)[provider]);
  const windows = obj(entry.windows);
  const h = platform.hours;
  const observed = numericOr(windows[platform.key], 0);
  const telemetryTokens = numericOr(entry.tokens, 0);
  const planSelected = Boolean(plan && (plan.presetId || plan.provider));
  const cap = plan ? numericOr(plan.tokens, 0) : 0;
  const explicitCap = cap > 0;
  const start = plan ? parsePlanDate(plan.startDate) : null;
  const nextReset = plan && start ? nextResetDate(plan.startDate, now) : null;
  const hoursSinceStart = start ? (now.getTime() - start.getTime()) / HOUR_MS : 0;
  const cycleKnown = planSelected && start !== null && nextReset !== null;
  const duration = cycleKnown ? Math.max(((nextReset as Date).getTime() - (start as Date).getTime()) / HOUR_MS, 24) : 0;
  const remainingCycleHours = cycleKnown ? Math.max(((nextReset as Date).getTime() - now.getTime()) / HOUR_MS, 0.25) : 0;
  const firstSpent = explicitCap ? Math.max(telemetryTokens, observed) : 0;
  const explicitRemaining = explicitCap ? Math.max(cap - firstSpent, 0) : null;
  const capacityRate = cap > 0 && duration > 0 ? cap / duration : 0;
  const cycleBurn = explicitCap && start ? firstSpent / Math.max(hoursSinceStart, 0.5) : 0;
  const observedRate = observed / h;

  const rolling = numericOr(windows.five_minutes_tokens, 0) * 12;
  const burn = rolling > 0 ? rolling : observedRate;
  const windowCap = capacityRate > 0 ? Math.max(Math.round(capacityRate * h), observed) : null;
  const windowUsed = windowCap !== null ? Math.min(observed, windowCap) : observed;
  const dayTokens = numericOr(windows.twenty_four_hours_tokens, 0);
  const sevenDays = numericOr(windows.seven_days_tokens, 0);
  const monthTokens = numericOr(windows.month_tokens, 0);
  const elapsed = start ? Math.max(hoursSinceStart, Math.min(h, 24), 0.5) : 0;

  let budget: number | null = null;
  if (cap > 0) budget = cap;
  else if (planSelected && duration > 0) {
    const estimate = Math.round(Math.max(burn * duration * 1.15, observedRate * duration * 1.15, Math.max(observed, windowUsed, telemetryTokens)));
    budget = estimate > 0 ? estimate : null;
  }
  let spent: number | null = null;
  let remaining: number | null = null;
  if (budget !== null) {
    const byBurn = burn * elapsed;
    const byWindow = observedRate * elapsed;
    const rateCap = Math.max(byBurn, byWindow);
    const telemetry = rateCap > 0 ? Math.min(telemetryTokens, rateCap) : telemetryTokens;
    const value = Math.round(Math.max(byBurn, byWindow, observed, windowUsed, telemetry));
    spent = value > 0 ? value : null;
    remaining = spent !== null ? Math.max(budget - spent, 0) : null;
  }

  const capacityOver = (hours: number): number => {
    if (hours <= 0 || capacityRate === 0) return 0;
    if (explicitCap && explicitRemaining !== null) {
      let total = Math.min(explicitRemaining, capacityRate * Math.min(hours, remainingCycleHours));
      if (hours > remainingCycleHours) total += capacityRate * (hours - remainingCycleHours);
      return total;
    }
    return capacityRate * hours;
  };

  return {
    provider,
    platform,
    limitActive: obj(limits[platform.platform]).limit_active === true,
    observed,
    telemetryTokens,
    modelCount: Object.keys(obj(entry.models)).length,
    nextReset,
    duration,
    remainingCycleHours,
    explicitCap,
    explicitRemaining,
    cycleBurn,
    observedRate,
    rolling,
    burn,
    capacityRate,
    windowCap,
    windowUsed,
    rates: { short: burn, window: windowUsed / h, day: dayTokens / 24, week: sevenDays / 168, month: monthTokens / 720 },
    dayTokens,
    sevenDays,
    monthTokens,
    budget,
    spent,
    remaining,
    capacityOver,
  };
}

// The sum of the figures given; unknown (null) when none was.
function knownSum(values: readonly (number | null)[]): number | null {
  return values.some((v) => v !== null) ? values.reduce((s: number, v) => s + (v ?? 0), 0) : null;
}

function firstPositive(values: readonly number[]): number {
  return values.find((v) => v > 0) ?? 0;
}

interface SummaryRates {
  likely: number;
  pace: number;
  average: number;
}

function ratesFor(run: ProviderRun, key: string): SummaryRates {
  const r = run.rates;
  switch (key) {
    case "current_window":
      return {
        likely: weightedRateBlend([
          { label: "5m rolling", rate: r.short, weight: 0.5 },
          { label: "current window", rate: r.window, weight: 0.3 },
          { label: "24h", rate: r.day, weight: 0.2 },
        ]).rate,
        pace: firstPositive([r.short, r.window, r.day]),
        average: r.window,
      };
    case "seven_days":
      return {
        likely: weightedRateBlend([
          { label: "24h", rate: r.day, weight: 0.45 },
          { label: "7d", rate: r.week, weight: 0.35 },
          { label: "short", rate: r.short, weight: 0.2 },
        ]).rate,
        pace: firstPositive([r.day, r.short, r.week]),
        average: r.week,
      };
    case "billing_cycle":
      return {
        likely: weightedRateBlend([
          { label: "24h", rate: r.day, weight: 0.4 },
          { label: "7d", rate: r.week, weight: 0.3 },
          { label: "cycle", rate: run.cycleBurn, weight: 0.2 },
          { label: "short", rate: r.short, weight: 0.1 },
        ]).rate,
        pace: firstPositive([r.day, r.week, r.short, run.cycleBurn]),
        average: run.cycleBurn > 0 ? run.cycleBurn : r.day,
      };
    default:
      return {
        likely: weightedRateBlend([
          { label: "24h", rate: r.day, weight: 0.4 },
          { label: "7d", rate: r.week, weight: 0.3 },
          { label: "30d", rate: r.month, weight: 0.2 },
          { label: "short", rate: r.short, weight: 0.1 },
        ]).rate,
        pace: firstPositive([r.day, r.week, r.short, r.month]),
        average: key === "this_month" ? (r.month > 0 ? r.month : r.week) : 0,
      };
  }
}

function hoursInMonth(now: Date): number {
  const start = new Date(now.getFullYear(), now.getMonth(), 1);
  const end = new Date(now.getFullYear(), now.getMonth() + 1, 1);
  return Math.max((end.getTime() - start.getTime()) / HOUR_MS, 24);
}

export function limitResetText(seconds: number | null): string {
  if (seconds === null) return "CLEAR";
  const minutes = Math.floor(Math.max(seconds, 0) / 60);
  const h = Math.floor(minutes / 60);
  return h > 0 ? `${h}h ${minutes % 60}m` : `${minutes}m`;
}

const compact = (n: number) => formatCompactDecimal(n);

export function scopedFrontierProviders(scope: readonly string[] | null | undefined): string[] {
  if (!scope || scope.length === 0 || scope.includes("ALL")) return [...FRONTIER_PROVIDERS];
  return FRONTIER_PROVIDERS.filter((p) => scope.includes(p));
}

// Whether the statistics carry observations at all.
export function frontierStatsAvailable(stats: unknown): boolean {
  const s = objectOrNull(stats);
  return s !== null && s.available !== false;
}

export function buildFrontierRunwayModel(input: RunwayInputs): FrontierRunwayModel {
  const available = frontierStatsAvailable(input.stats);
  const stats = available ? obj(input.stats) : {};
  const limits = obj(input.limits);
  const plans = input.plans ?? {};
  const now = input.now;
  const all = !input.scope || input.scope.length === 0 || input.scope.includes("ALL");
  const scoped = scopedFrontierProviders(input.scope);
  const runs = scoped.map((p) => providerRun(p, stats, limits, plans[p], now));

  // 1. Totals and the limit reset.
  const sum = (f: (r: ProviderRun) => number) => runs.reduce((s, r) => s + f(r), 0);
  const providerEntries = obj(stats.providers);
  // A total no tab reported stays unknown (null), as the service keeps it:
  // the scoped sum is known once one provider gave the figure.
  const total = (field: string): number | null =>
    all ? numericOrNull(stats[`total_${field}`]) : knownSum(scoped.map((p) => numericOrNull(obj(providerEntries[p])[field])));
  const knownTokens = total("tokens");
  const knownCost = total("cost");
  const knownRequests = total("requests");
  const allTimeTokens = knownTokens ?? 0;
  const allTimeCost = knownCost ?? 0;
  const allTimeRequests = knownRequests ?? 0;
  const shortSum = sum((r) => r.observed);
  const cycleTokens = all && shortSum === 0 ? allTimeTokens : shortSum;
  const effectiveAllTime = allTimeTokens > 0 ? allTimeTokens : cycleTokens;
  const tokensKnown = knownTokens !== null || cycleTokens > 0;
  const activeResets = runs
    .filter((r) => r.limitActive)
    .map((r) => numericOrNull(obj(limits[r.platform.platform]).seconds_until_refresh))
    .filter((v): v is number => v !== null);
  const limitReset = runs.some((r) => r.limitActive) ? (activeResets.length > 0 ? Math.min(...activeResets) : 0) : null;
  // CLEAR says no limit notice was seen; with no web app watched at all
  // (no extension tab reported) nothing was seen either way.
  const limitsWatched = runs.some((r) => obj(limits[r.platform.platform]).source !== "unobserved");

  // 4. Burn state.
  const totalBurn = sum((r) => r.burn);
  const someRolling = runs.some((r) => r.rolling > 0);
  const burnRateState = totalBurn > 0 ? (someRolling ? "Observed rolling burn" : "Observed window burn") : NO_HISTORY;
  const burnRateSource = totalBurn > 0 ? (someRolling ? "Provider 5-minute rolling burn" : "Timestamp-filtered provider window burn") : NO_HISTORY;

  // 5. Remaining state and runway text.
  const remainingState = (left: number | null, short: boolean, hard: boolean): string | null => {
    if (left === null) return burnRateState;
    if (left > 0) return null;
    return hard ? "EXHAUSTED" : short ? "ACTIVE WINDOW SATURATED" : "LIMIT PRESSURE";
  };
  const runwayText = (left: number | null, state: string | null): string => {
    if (left === null) return NO_HISTORY;
    if (left <= 0) return state ?? NO_HISTORY;
    return totalBurn > 0 ? formatRunwayHours(left / totalBurn) : NO_HISTORY;
  };
  const makeWindow = (key: WindowKey, label: string, note: string, used: number | null, left: number | null, short: boolean, hard: boolean): FrontierWindow => {
    const shownUsed = available ? used : null;
    const shownLeft = available ? left : null;
    const state = remainingState(shownLeft, short, hard);
    return {
      key,
      label,
      note,
      tokensUsed: shownUsed,
      tokensLeft: shownLeft,
      wordsLeft: shownLeft === null ? null : Math.round(shownLeft * 0.75),
      codeLeft: shownLeft === null ? null : Math.round(shownLeft * 0.018),
      runway: runwayText(shownLeft, state),
      remainingState: state,
      hardExhausted: hard && shownLeft === 0,
      hasHardLimitEvidence: hard,
      isShortWindow: short,
      isModeledWindow: !hard,
    };
  };
  const general = (key: WindowKey, label: string, note: string, hours: number, used: number): FrontierWindow => {
    const capacity = Math.round(sum((r) => r.capacityOver(hours)));
    return makeWindow(key, label, note, used, capacity > 0 ? Math.max(capacity - used, 0) : null, false, false);
  };

  // 6. Windows.
  let current: FrontierWindow;
  if (runs.length === 1) {
    const r = runs[0];
    const cap = r.windowCap !== null && r.windowCap > 0 ? r.windowCap : null;
    const hard = cap !== null && r.windowUsed >= cap;
    const note = r.limitActive ? "Measured provider usage · timer state tracked separately" : "Observed current provider usage · modeled remaining";
    current = makeWindow(
      "current_window",
      `${r.platform.hours}H WINDOW`,
      note,
      r.windowUsed,
      cap !== null ? Math.max(cap - r.windowUsed, 0) : null,
      true,
      hard,
    );
  } else {
    const cap = Math.round(sum((r) => r.capacityOver(3)));
    const used = totalBurn * 3;
    current = makeWindow(
      "current_window",
      "3 HOURS",
      "Modeled near-term capacity",
      used > 0 ? used : null,
      cap > 0 ? Math.max(cap - used, 0) : null,
      true,
      false,
    );
  }
  const sevenDays = general(
    "seven_days",
    "7 DAYS",
    "Observed last 7 days",
    168,
    sum((r) => r.sevenDays),
  );
  const thisMonth = general(
    "this_month",
    "THIS MONTH",
    "Observed current month",
    hoursInMonth(now),
    sum((r) => r.monthTokens),
  );
  const resolved = runs.length > 0 && runs.every((r) => r.budget !== null && r.remaining !== null);
  let billing: FrontierWindow | null = null;
  if (resolved && available) {
    const days = new Set(runs.map((r) => (r.nextReset ? monthDayLabel(r.nextReset) : "")).filter((d) => d !== ""));
    const withReset = runs.filter((r) => r.nextReset).length;
    const note =
      withReset === 0
        ? "Current modeled cycle"
        : days.size === 1 && withReset === runs.length
          ? `Resets ${[...days][0]}`
          : days.size > 1
            ? "Mixed provider resets"
            : "Current modeled cycle";
    billing = makeWindow(
      "billing_cycle",
      "BILLING CYCLE",
      note,
      sum((r) => r.spent ?? 0),
      sum((r) => r.remaining ?? 0),
      false,
      false,
    );
  }
  const windows = [current, sevenDays, billing ?? thisMonth];
  const preferred = windows.find((w) => w.key === input.preferredWindow);
  const summary = preferred ?? billing ?? current;

  // 7. Rate blends of the summary window.
  const perProvider = runs.map((r) => ratesFor(r, summary.key));
  const likelyRate = perProvider.reduce((s, r) => s + r.likely, 0);
  const paceRate = perProvider.reduce((s, r) => s + r.pace, 0);
  const averageRate = perProvider.reduce((s, r) => s + r.average, 0);
  const semantics: Semantics = summary.key === "billing_cycle" ? "fixed_cycle" : "rolling_window";
  const paceSource =
    summary.key === "current_window"
      ? "Exact recent rolling/provider-window pace"
      : summary.key === "seven_days"
        ? "Recent 24h pace scenario"
        : "Recent pace scenario";
  const likelySource =
    summary.key === "billing_cycle"
      ? "Blended 24h + 7d + cycle pace"
      : summary.key === "seven_days"
        ? "Blended 24h + 7d pace"
        : "Blended recent + medium-horizon pace";
  const trailing24hTokens = sum((r) => r.dayTokens);
  const trailing24hRate = trailing24hTokens / 24;

  // 8. Confidence.
  const share = (test: (r: ProviderRun) => boolean, every: number, some: number) => {
    const n = runs.filter(test).length;
    return runs.length > 0 && n === runs.length ? every : n > 0 ? some : 0;
  };
  let score = 24 + (runs.length === 1 ? 12 : runs.length === 2 ? 7 : 4);
  score += share((r) => r.rates.short > 0, 10, 5);
  score += share((r) => r.rates.day > 0, 16, 8);
  score += share((r) => r.rates.week > 0, 10, 4);
  score += share((r) => r.modelCount > 0, 6, 3);
  if (semantics === "fixed_cycle") score += billing ? 18 : -10;
  else score += 10;
  if (summary.note === "Mixed provider resets") score -= 6;
  if (summary.key === "this_month") score -= 6;
  if (semantics === "fixed_cycle" && runs.some((r) => r.capacityRate === 0)) score -= 10;
  const cv = coefficientOfVariation([likelyRate, paceRate, averageRate, totalBurn, trailing24hRate]);
  if (cv < 0.25) score += 12;
  else if (cv < 0.55) score += 6;
  else if (cv > 0.9) score -= 8;
  if (summary.tokensLeft === null) score -= 14;
  score = Math.round(Math.min(100, Math.max(0, score)));
  const tier = confidenceTier(score);
  const tierWord = tier.toLowerCase();

  // 9. Forecasts.
  const remainingCycle = runs.map((r) => r.remainingCycleHours).filter((h) => h > 0);
  const earliestReset = runs
    .map((r) => r.nextReset)
    .filter((d): d is Date => d !== null)
    .sort((a, b) => a.getTime() - b.getTime())[0];
  const forecast = (mode: "likely" | "current_pace", rate: number): RunwayForecast => {
    const source = mode === "likely" ? likelySource : paceSource;
    const base = { mode, rate, source };
    const left = summary.tokensLeft;
    if (left === null) return { ...base, text: NO_HISTORY, precision: "telemetry-limited" };
    if (left <= 0) return { ...base, text: summary.remainingState ?? NO_HISTORY, precision: "bounded" };
    if (!(rate > 0)) return { ...base, text: mode === "current_pace" ? "PACE TOO LOW" : NO_HISTORY, precision: "telemetry-limited" };
    const precision = mode === "current_pace" ? "scenario" : tierWord;
    const at = (hours: number) => projectedDatePhrase(new Date(now.getTime() + hours * HOUR_MS), mode, tierWord);
    if (semantics === "fixed_cycle") {
      const hours = left / rate;
      const bound = remainingCycle.length > 0 ? Math.min(...remainingCycle) : null;
      if (bound !== null && hours >= bound) {
        const text = mode === "current_pace" ? `PAST ${earliestReset ? monthDayLabel(earliestReset) : "reset"}` : "HOLDS TO RESET";
        return { ...base, text, precision: "reset-bounded" };
      }
      return { ...base, text: at(hours), precision };
    }
    const net = rate - averageRate;
    if (net <= 0) return { ...base, text: mode === "current_pace" ? "HOLDS AT PACE" : "STABLE IN WINDOW", precision: "window-stable" };
    return { ...base, text: at(left / net), precision, source: `${source} · rolling expiry aware` };
  };
  const runwayForecasts: RunwayForecasts = {
    likely: forecast("likely", likelyRate),
    current_pace: forecast("current_pace", paceRate),
    modeLabel: "Likely Runway",
    semantics,
    supportedHosts: SUPPORTED_HOSTS,
    sourceScopeLabel:
      SUPPORTED_HOSTS.length > 0 ? `Tracked browser sessions from ${SUPPORTED_HOSTS.join(" · ")}` : "Tracked browser sessions from supported web apps",
    confidence: { score, tier },
  };

  // 10. Runway per provider.
  const providerRunways: Record<string, ProviderRunway> = {};
  runs.forEach((r, i) => {
    const left = available ? r.remaining : null;
    let text: string;
    if (left === null) text = "UNAVAILABLE";
    else if (left === 0) text = remainingState(0, false, r.windowCap !== null && r.windowUsed >= r.windowCap) ?? "LIMIT PRESSURE";
    else {
      const rate = perProvider[i].likely;
      if (!(rate > 0)) text = "UNAVAILABLE";
      else if (r.remainingCycleHours > 0 && left / rate >= r.remainingCycleHours) text = "HOLDS TO RESET";
      else text = projectedDatePhrase(new Date(now.getTime() + (left / rate) * HOUR_MS), "likely", tierWord);
    }
    providerRunways[r.provider] = { tokensRemaining: left === null ? "UNAVAILABLE" : Math.round(left), runOutDateStr: text };
  });

  // 11. Card values.
  const platformTokens: Record<string, number> = {};
  for (const p of PLATFORMS) {
    const entry = obj(providerEntries[p.provider]);
    const short = numericOr(obj(entry.windows)[p.key], 0);
    platformTokens[p.platform] = short > 0 ? short : numericOr(entry.tokens, 0);
  }
  const dash = "—";
  const left = summary.tokensLeft;
  const used = summary.tokensUsed;
  const metrics: Record<MetricId, string> = {
    cycle_tokens: used === null ? dash : `${compact(used)}${left !== null ? ` · ${compact(left)} left` : ""}`,
    total_tokens: available && tokensKnown ? compact(effectiveAllTime) : dash,
    turns: available && knownRequests !== null ? compact(allTimeRequests) : dash,
    refresh_remain: limitsWatched || limitReset !== null ? limitResetText(limitReset) : "—",
    api_equiv: !available
      ? dash
      : allTimeCost > 0
        ? `$${allTimeCost.toFixed(2)}`
        : effectiveAllTime > 0 || (knownCost === null && !tokensKnown)
          ? dash
          : "$0.00",
    tokens_remaining: left === null ? dash : compact(left),
    chatgpt_tokens: available ? compact(platformTokens.chatgpt) : dash,
    claude_tokens: available ? compact(platformTokens.claude) : dash,
    gemini_tokens: available ? compact(platformTokens.gemini) : dash,
  };
  const usedSub =
    summary.key === "billing_cycle"
      ? "Modeled billing cycle"
      : summary.key === "current_window"
        ? runs.length === 1
          ? `${runs[0].platform.hours}h modeled window`
          : "Modeled frontier window"
        : `${summary.label.toLowerCase()} used`;
  const meta: Partial<Record<MetricId, MetricMeta>> = {
    cycle_tokens: { sub: usedSub, source: left !== null ? "Observed window usage against your configured plan" : "Observed window usage" },
    total_tokens: { sub: "Cumulative observed telemetry", source: "Observed frontier telemetry across all sessions" },
    api_equiv: { sub: allTimeCost > 0 ? "Est. at API rates" : "No priced model yet" },
    tokens_remaining: {
      sub: left !== null ? `${summary.label.toLowerCase()} remaining` : "Needs a configured plan",
      source: `Shared runway confidence · ${tierWord}`,
    },
  };

  const modeledSpent = billing ? billing.tokensUsed : null;
  const modeledRemaining = billing ? billing.tokensLeft : null;
  return {
    available,
    metrics,
    meta,
    providerRunways,
    model: {
      primaryWindow: billing,
      windows,
      activeWindowKey: summary.key,
      summaryWindow: summary,
      burnRateSource,
      burnRateState,
      hasResolvedPlanBudget: resolved,
      trailing24hBurnRateTokensPerHour: trailing24hRate,
      trailing24hTokens,
      modeledProvidersIncomplete: !resolved,
      scopedProviderIds: scoped,
      runwayForecasts,
    },
    raw: {
      effectiveCycleTokens: cycleTokens,
      allTimeTokens: effectiveAllTime,
      allTimeCost,
      allTimeRequests,
      platformTokens,
      modeledCycleSpent: modeledSpent,
      modeledCycleRemaining: modeledRemaining,
      totalBurnRate: totalBurn,
      trailing24hRate,
      summaryUsed: used,
      summaryLeft: left,
      summaryWordsLeft: summary.wordsLeft,
      summaryCodeLeft: summary.codeLeft,
      likelyRate,
      currentPaceRate: paceRate,
      windowAverageRate: averageRate,
    },
  };
}
