// The service's runway answer read into the record the view draws. The
// service sends every field, but a partial or malformed answer must leave the
// view in its empty or unknown states rather than break it: a missing record
// reads as empty, a missing figure as unknown (or 0 where the view sums it),
// a missing text as blank.
import { finiteOrNull, isObject, numberOr, type JsonObject } from "../../../runtime/json";
import {
  EMPTY_PLAN,
  tierOf,
  type ProviderEntry,
  type ProviderPlan,
  type RunwayPayload,
  type RunwayStatus,
  type SourceEstimate,
  type Tier,
} from "./runway-local";

const RUNWAY_STATUSES: readonly RunwayStatus[] = ["active", "configure_plan", "no_recent_activity", "cost_incomplete", "exhausted", "unlimited_free_tier"];
const TIERS: readonly Tier[] = ["HIGH", "MEDIUM", "LOW"];

const record = (v: unknown): JsonObject => (isObject(v) ? v : {});
const text = (v: unknown): string => (typeof v === "string" ? v : "");
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);
const oneOf = <T extends string>(v: unknown, known: readonly T[]): T | null => (known.includes(v as T) ? (v as T) : null);

function readPlan(v: unknown): ProviderPlan {
  if (!isObject(v)) return EMPTY_PLAN;
  return {
    configured: v.configured === true,
    credit_usd: finiteOrNull(v.credit_usd),
    credit_label: text(v.credit_label),
    plan_type: text(v.plan_type),
    reset_date: textOrNull(v.reset_date),
    source: textOrNull(v.source),
  };
}

function readEstimate(v: unknown, provider: string, source: "api" | "frontier"): SourceEstimate | null {
  if (!isObject(v)) return null;
  const fresh = record(v.freshness);
  const burn = record(v.burn_rate_tokens_per_hour);
  const depletion = record(v.depletion_rate_usd_per_hour);
  const pace = record(v.pace);
  const runway = record(v.runway);
  const confidence = record(v.confidence);
  const score = numberOr(confidence.score, 0);
  const factors = Object.fromEntries(Object.entries(record(confidence.factors)).filter(([, f]) => finiteOrNull(f) !== null)) as Record<string, number>;
  const models = Array.isArray(v.top_models) ? v.top_models.filter(isObject) : [];
  const estimate: SourceEstimate = {
    provider,
    source,
    provenance: text(v.provenance),
    total_tokens: numberOr(v.total_tokens, 0),
    total_cost: finiteOrNull(v.total_cost),
    remaining_usd: finiteOrNull(v.remaining_usd),
    last_activity: textOrNull(v.last_activity),
    freshness: {
      timestamp: textOrNull(fresh.timestamp),
      status: text(fresh.status) || "none",
      age_minutes: finiteOrNull(fresh.age_minutes),
      score: numberOr(fresh.score, 0),
    },
    burn_rate_tokens_per_hour: { "5min": numberOr(burn["5min"], 0), "24h": numberOr(burn["24h"], 0), "7d": numberOr(burn["7d"], 0) },
    depletion_rate_usd_per_hour: {
      "5min": numberOr(depletion["5min"], 0),
      "24h": numberOr(depletion["24h"], 0),
      "7d": numberOr(depletion["7d"], 0),
      weighted: numberOr(depletion.weighted, 0),
    },
    pace: { direction: text(pace.direction) || "insufficient_data", ratio_24h_vs_7d: finiteOrNull(pace.ratio_24h_vs_7d) },
    runway: {
      // An unknown status draws as a forecast, and without hours as unavailable.
      status: oneOf(runway.status, RUNWAY_STATUSES) ?? "active",
      likely_hours: finiteOrNull(runway.likely_hours),
      current_pace_hours: finiteOrNull(runway.current_pace_hours),
      conservative_hours: finiteOrNull(runway.conservative_hours),
      exhaustion_date_likely: textOrNull(runway.exhaustion_date_likely),
      exhaustion_date_current_pace: textOrNull(runway.exhaustion_date_current_pace),
      exhaustion_date_conservative: textOrNull(runway.exhaustion_date_conservative),
    },
    confidence: { tier: oneOf(confidence.tier, TIERS) ?? tierOf(score), score, factors, explanation: text(confidence.explanation) },
    top_models: models.map((m) => ({ model: text(m.model), tokens: numberOr(m.tokens, 0), cost: finiteOrNull(m.cost), requests: numberOr(m.requests, 0) })),
  };
  if (v.total_cost_partial === true) estimate.total_cost_partial = true;
  if (isObject(v.telemetry)) estimate.telemetry = v.telemetry as SourceEstimate["telemetry"];
  return estimate;
}

function readEntry(v: JsonObject, provider: string): ProviderEntry {
  const entry: ProviderEntry = { plan: readPlan(v.plan), api: readEstimate(v.api, provider, "api"), frontier: readEstimate(v.frontier, provider, "frontier") };
  const grants = v.credit_grant_summary;
  if (isObject(grants)) {
    entry.credit_grant_summary = { active_count: numberOr(grants.active_count, 0), active_face_value_usd: numberOr(grants.active_face_value_usd, 0) };
  }
  return entry;
}

export function readRunwayAnswer(value: unknown): RunwayPayload {
  const answer = record(value);
  const providers: Record<string, ProviderEntry> = {};
  for (const [id, entry] of Object.entries(record(answer.providers))) {
    if (isObject(entry)) providers[id] = readEntry(entry, id);
  }
  const summary = record(answer.summary);
  const score = numberOr(summary.aggregate_confidence_score, 0);
  return {
    mode: text(answer.mode),
    requested_sources: Array.isArray(answer.requested_sources) ? answer.requested_sources.filter((s): s is string => typeof s === "string") : [],
    providers,
    summary: {
      nearest_exhaustion_provider: textOrNull(summary.nearest_exhaustion_provider),
      nearest_exhaustion_source: textOrNull(summary.nearest_exhaustion_source),
      nearest_exhaustion_hours: finiteOrNull(summary.nearest_exhaustion_hours),
      nearest_exhaustion_confidence: oneOf(summary.nearest_exhaustion_confidence, TIERS),
      aggregate_confidence: oneOf(summary.aggregate_confidence, TIERS) ?? tierOf(score),
      aggregate_confidence_score: score,
    },
  };
}
