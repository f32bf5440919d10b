// Runway forecasts per provider and source. In Live the service computes
// them; in the demonstration modes this module builds the same record from
// the mode's demonstration payload, so the view reads one shape.
import { isObject, numberOr, finiteOrNull } from "../../../runtime/json";

export type Tier = "HIGH" | "MEDIUM" | "LOW";
export type RunwayStatus = "active" | "configure_plan" | "no_recent_activity" | "cost_incomplete" | "exhausted" | "unlimited_free_tier";

export interface ProviderPlan {
  configured: boolean;
  credit_usd: number | null;
  credit_label: string;
  plan_type: string;
  reset_date: string | null;
  source: string | null;
}

export const EMPTY_PLAN: ProviderPlan = Object.freeze({ configured: false, credit_usd: null, credit_label: "", plan_type: "", reset_date: null, source: null });

export interface SourceEstimate {
  provider: string;
  source: "api" | "frontier";
  provenance: string;
  total_tokens: number;
  total_cost: number | null;
  total_cost_partial?: boolean;
  remaining_usd: number | null;
  last_activity: string | null;
  freshness: { timestamp: string | null; status: string; age_minutes: number | null; score: number };
  burn_rate_tokens_per_hour: { "5min": number; "24h": number; "7d": number };
  depletion_rate_usd_per_hour: { "5min": number; "24h": number; "7d": number; weighted: number };
  pace: { direction: string; ratio_24h_vs_7d: number | null };
  runway: {
    status: RunwayStatus;
    likely_hours: number | null;
    current_pace_hours: number | null;
    conservative_hours: number | null;
    exhaustion_date_likely: string | null;
    exhaustion_date_current_pace: string | null;
    exhaustion_date_conservative: string | null;
  };
  confidence: { tier: Tier; score: number; factors: Record<string, number>; explanation: string };
  telemetry?: { explanation?: string; capture_methods?: Record<string, { stored_requests?: number }> };
  top_models: { model: string; tokens: number; cost: number | null; requests: number }[];
}

export interface ProviderEntry {
  plan: ProviderPlan;
  api: SourceEstimate | null;
  frontier: SourceEstimate | null;
  credit_grant_summary?: { active_count: number; active_face_value_usd: number };
}

export interface RunwayPayload {
  mode: string;
  requested_sources: string[];
  providers: Record<string, ProviderEntry>;
  summary: {
    nearest_exhaustion_provider: string | null;
    nearest_exhaustion_source: string | null;
    nearest_exhaustion_hours: number | null;
    nearest_exhaustion_confidence: Tier | null;
    aggregate_confidence: Tier;
    aggregate_confidence_score: number;
  };
  spending?: { api: unknown[]; frontier: unknown[] };
}

const r = (v: number, d: number) => Math.round(v * 10 ** d) / 10 ** d;
export const tierOf = (score: number): Tier => (score >= 72 ? "HIGH" : score >= 48 ? "MEDIUM" : "LOW");

function resetMs(plan: ProviderPlan): number | null {
  if (!plan.reset_date) return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(plan.reset_date);
  if (!m) return null;
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime();
}

export function sourceEstimate(provider: string, source: "api" | "frontier", stats: unknown, plan: ProviderPlan, nowMs: number): SourceEstimate | null {
  if (!isObject(stats)) return null;
  const tokens = numberOr(stats.tokens, 0);
  const cost = numberOr(stats.cost, 0);
  const requests = numberOr(stats.requests, 0);
  if (tokens <= 0 && cost <= 0 && requests <= 0) return null;
  const w = isObject(stats.windows) ? stats.windows : {};
  const t5 = numberOr(w.five_minutes_tokens, 0) * 12;
  const t24 = numberOr(w.twenty_four_hours_tokens, 0) / 24;
  const t7 = numberOr(w.seven_days_tokens, 0) / 168;
  const perToken = cost > 0 && tokens > 0 ? cost / tokens : 0;
  const [u5, u24, u7] = [t5, t24, t7].map((t) => t * perToken);
  const windows: [number, number][] = [
    [u5, 3],
    [u24, 2],
    [u7, 1],
  ];
  const positive = windows.filter(([v]) => v > 0);
  const weighted = positive.length ? positive.reduce((a, [v, wt]) => a + v * wt, 0) / positive.reduce((a, [, wt]) => a + wt, 0) : 0;
  const maxRate = Math.max(0, u5, u24, u7);
  const currentRate = u5 || u24 || u7;
  const credit = finiteOrNull(plan.credit_usd);
  const remaining = credit === null ? null : r(credit - cost, 4);

  const lastMs = typeof stats.last_activity === "string" ? Date.parse(stats.last_activity) : Number.NaN;
  const age = Number.isFinite(lastMs) ? (nowMs - lastMs) / 60000 : null;
  const [fStatus, fScore] = age === null ? ["none", 0.1] : age <= 5 ? ["live", 1] : age <= 60 ? ["recent", 0.7] : age <= 1440 ? ["stale", 0.4] : ["cold", 0.1];
  const values = positive.map(([v]) => v);
  let volatility = 0;
  if (values.length >= 2) {
    const mean = values.reduce((a, b) => a + b, 0) / values.length;
    volatility = Math.sqrt(values.reduce((a, v) => a + (v - mean) ** 2, 0) / values.length) / mean;
  }
  const stability = volatility < 0.15 ? 1 : volatility < 0.3 ? 0.7 : volatility < 0.5 ? 0.4 : 0.2;
  const n = values.length;
  const coverage = n === 3 ? 1 : n === 2 ? 0.6 : n === 1 ? 0.3 : 0;
  const reset = resetMs(plan);
  const completeness = credit !== null && reset !== null ? 1 : credit !== null ? 0.5 : 0.1;
  const score = Math.min(100, Math.max(0, Math.round((fScore as number) * 30 + stability * 25 + coverage * 25 + completeness * 20)));

  let status: RunwayStatus;
  if (plan.plan_type.toLowerCase() === "free-tier" && !(credit !== null && credit > 0)) status = "unlimited_free_tier";
  else if (credit === null) status = "configure_plan";
  else if ((remaining as number) <= 0) status = "exhausted";
  else if (n === 0) status = "no_recent_activity";
  else status = "active";
  const hoursFor = (rate: number): number | null => {
    if (remaining === null) return null;
    if (remaining <= 0) return 0;
    if (!(rate > 0)) return null;
    let h = remaining / rate;
    if (reset !== null) h = Math.min(h, Math.max(0, (reset - nowMs) / 3_600_000));
    return h;
  };
  const dateFor = (h: number | null) => (h === null ? null : new Date(nowMs + h * 3_600_000).toISOString());
  const likely = hoursFor(weighted);
  const pace = hoursFor(currentRate);
  const conservative = hoursFor(maxRate);
  const ratio = u24 > 0 && u7 > 0 ? u24 / u7 : null;
  const direction = ratio === null ? "insufficient_data" : ratio > 1.15 ? "accelerating" : ratio < 0.85 ? "decelerating" : "steady";
  const models = isObject(stats.models) ? stats.models : {};
  const top = Object.entries(models)
    .map(([model, m]) => ({
      model,
      tokens: numberOr(isObject(m) ? m.tokens : 0, 0),
      cost: isObject(m) ? finiteOrNull(m.cost) : null,
      requests: numberOr(isObject(m) ? m.requests : 0, 0),
    }))
    .sort((a, b) => b.tokens - a.tokens)
    .slice(0, 3);
  const explanation = [
    "demo-mode telemetry",
    fStatus === "live" ? "fresh telemetry" : fStatus === "recent" ? "recent telemetry" : "stale telemetry",
    volatility < 0.15 ? "stable burn" : volatility < 0.3 ? "moderate volatility" : "volatile burn",
    n === 3 ? "good rate coverage" : n === 2 ? "partial rate coverage" : n === 1 ? "single-window estimate" : "no recent burn samples",
    credit !== null && reset !== null ? "plan + reset configured" : credit !== null ? "plan configured" : "plan missing",
  ].join(" · ");
  const last = Number.isFinite(lastMs) ? new Date(lastMs).toISOString() : null;
  return {
    provider,
    source,
    provenance: source === "api" ? "demo_api" : "demo_frontier",
    total_tokens: tokens,
    total_cost: cost,
    remaining_usd: remaining,
    last_activity: last,
    freshness: { timestamp: last, status: fStatus as string, age_minutes: age === null ? null : r(age, 1), score: fScore as number },
    burn_rate_tokens_per_hour: { "5min": r(t5, 4), "24h": r(t24, 4), "7d": r(t7, 4) },
    depletion_rate_usd_per_hour: { "5min": r(u5, 6), "24h": r(u24, 6), "7d": r(u7, 6), weighted: r(weighted, 6) },
    pace: { direction, ratio_24h_vs_7d: ratio === null ? null : r(ratio, 4) },
    runway: {
      status,
      likely_hours: likely,
      current_pace_hours: pace,
      conservative_hours: conservative,
      exhaustion_date_likely: dateFor(likely),
      exhaustion_date_current_pace: dateFor(pace),
      exhaustion_date_conservative: dateFor(conservative),
    },
    confidence: {
      tier: tierOf(score),
      score,
      factors: { data_freshness: fScore as number, rate_volatility: r(volatility, 4), sample_count: coverage, plan_completeness: completeness },
      explanation,
    },
    top_models: top,
  };
}

export interface ShowcasePlanSelection {
  provider: string;
  presetId: string;
  startDate: string;
  price?: number | null;
}
export interface PlanPresetLike {
  name: string;
  price?: number | null;
}

// The next monthly anniversary of the start date after now (at most 36 months on).
export function nextAnniversary(startDate: string, nowMs: number): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(startDate);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]) - 1, Number(m[3])];
  for (let k = 1; k <= 36; k++) {
    const at = new Date(y, mo + k, d);
    if (at.getTime() > nowMs) return `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, "0")}-${String(at.getDate()).padStart(2, "0")}`;
  }
  return null;
}

export function showcasePlan(sel: ShowcasePlanSelection, preset: PlanPresetLike | null, nowMs: number): ProviderPlan {
  const fromName = preset ? /\$(\d+(?:\.\d+)?)/.exec(preset.name) : null;
  const price = sel.price ?? preset?.price ?? (fromName ? Number(fromName[1]) : null);
  return {
    configured: true,
    credit_usd: price,
    credit_label: preset?.name ?? "Showcase Demo Plan",
    plan_type: price === 0 ? "free-tier" : "monthly",
    reset_date: nextAnniversary(sel.startDate, nowMs),
    source: "demo_configured",
  };
}

export function readSandboxPlans(text: string | null): Record<string, ProviderPlan> {
  if (!text) return {};
  try {
    const v = JSON.parse(text);
    return isObject(v) ? (v as Record<string, ProviderPlan>) : {};
  } catch {
    return {};
  }
}

export const SANDBOX_PLANS_KEY = "vexa_token_intelligence_sandbox_plans_v1";

export function localPayload(mode: string, payload: unknown, plans: Record<string, ProviderPlan>, nowMs: number): RunwayPayload | null {
  if (!isObject(payload)) return null;
  const stats = isObject(payload.stats) && isObject(payload.stats.providers) ? payload.stats.providers : {};
  const frontier = isObject(payload.frontierStats) && isObject(payload.frontierStats.providers) ? payload.frontierStats.providers : {};
  const ids = [...new Set([...Object.keys(stats), ...Object.keys(frontier), ...Object.keys(plans)])].sort();
  const providers: Record<string, ProviderEntry> = {};
  const all: SourceEstimate[] = [];
  for (const id of ids) {
    const plan = plans[id] ?? EMPTY_PLAN;
    const apiPlan = plan.source === "demo_configured" && mode === "showcase" ? { ...plan, credit_usd: null } : plan;
    const api = sourceEstimate(id, "api", stats[id], apiPlan, nowMs);
    const front = sourceEstimate(id, "frontier", frontier[id], plan, nowMs);
    providers[id] = { plan, api, frontier: front };
    for (const e of [api, front]) if (e) all.push(e);
  }
  let nearest: SourceEstimate | null = null;
  for (const e of all) {
    const h = e.runway.likely_hours;
    if (h !== null && Number.isFinite(h) && (nearest === null || h < (nearest.runway.likely_hours as number))) nearest = e;
  }
  const score = all.length ? Math.round(all.reduce((a, e) => a + e.confidence.score, 0) / all.length) : 0;
  return {
    mode,
    requested_sources: ["api", "frontier"],
    providers,
    summary: {
      nearest_exhaustion_provider: nearest?.provider ?? null,
      nearest_exhaustion_source: nearest?.source ?? null,
      nearest_exhaustion_hours: nearest?.runway.likely_hours ?? null,
      nearest_exhaustion_confidence: nearest?.confidence.tier ?? null,
      aggregate_confidence: tierOf(score),
      aggregate_confidence_score: score,
    },
    spending: { api: Array.isArray(payload.spendingData) ? payload.spendingData : [], frontier: [] },
  };
}
