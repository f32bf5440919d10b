// What a cell or a summary of the Analysis rows may claim: a measured value,
// a known subtotal with an unknown remainder, a measured zero, or unknown.
// Unknown is never shown as zero.
import { COST_METRICS, ZERO_CAPABLE, type MetricId, type Series, type SeriesRow } from "./series";

export type TruthState = "KNOWN" | "PARTIAL" | "VERIFIED_ZERO" | "UNKNOWN";

export const TRUTH_MEANINGS: Readonly<Record<TruthState, string>> = Object.freeze({
  KNOWN: "measured",
  PARTIAL: "known subtotal plus an unknown remainder",
  VERIFIED_ZERO: "measured, and there was no matching traffic",
  UNKNOWN: "not measured — this is not zero",
});

export interface Truth {
  state: TruthState;
  value: number | null;
  partial: boolean;
}

// The key prefix of a provider ("openai") or of the totals ("total").
function partialOf(rows: readonly SeriesRow[], prefix: string, metric: MetricId): boolean {
  if (!COST_METRICS.includes(metric) || rows.length === 0) return false;
  const last = rows[rows.length - 1];
  if (metric === "spend" && typeof last[`${prefix}_spend_partial`] === "boolean") return last[`${prefix}_spend_partial`] as boolean;
  return rows.some(
    (r) =>
      r[`${prefix}_cost_partial`] === true ||
      (typeof r[`${prefix}_unknown_cost_requests`] === "number" && (r[`${prefix}_unknown_cost_requests`] as number) > 0),
  );
}

function cellValue(rows: readonly SeriesRow[], key: string, metric: MetricId): number | null {
  if (rows.length === 0) return null;
  let sum = 0;
  for (const r of rows) {
    const v = r[key];
    if (typeof v !== "number") return null;
    sum += v;
  }
  if (metric === "spend") return rows[rows.length - 1][key] as number;
  return Math.round(sum * 1e6) / 1e6;
}

function stateOf(value: number | null, partial: boolean, verifiedZero: boolean, metric: MetricId): Truth {
  const zeroCapable = ZERO_CAPABLE.includes(metric);
  if (value === null)
    return verifiedZero && zeroCapable ? { state: "VERIFIED_ZERO", value: 0, partial: false } : { state: "UNKNOWN", value: null, partial: false };
  if (partial) return { state: "PARTIAL", value, partial: true };
  if (value === 0 && verifiedZero) return { state: "VERIFIED_ZERO", value: 0, partial: false };
  return { state: "KNOWN", value, partial: false };
}

export function providerTruth(series: Series, provider: string, metric: MetricId): Truth {
  return stateOf(cellValue(series.rows, `${provider}_${metric}`, metric), partialOf(series.rows, provider, metric), series.zeroTruth.verifiedZero, metric);
}

export function totalTruth(series: Series, metric: MetricId): Truth {
  return stateOf(cellValue(series.rows, `total_${metric}`, metric), partialOf(series.rows, "total", metric), series.zeroTruth.verifiedZero, metric);
}

export interface Summary extends Truth {
  avg: number | null;
  min: number | null;
  max: number | null;
  trend: number | null;
}

const mean = (xs: readonly number[]) => xs.reduce((a, b) => a + b, 0) / xs.length;

export function metricSummary(series: Series, metric: MetricId): Summary {
  const truth = totalTruth(series, metric);
  const key = metric === "spend" ? "total_cost" : `total_${metric}`;
  const raw = series.rows.map((r) => r[key]);
  const values = raw.filter((v): v is number => typeof v === "number");
  const incomplete = truth.partial || raw.some((v) => typeof v !== "number");
  const vz = series.zeroTruth.verifiedZero;
  if (incomplete) return { ...truth, avg: vz && values.length === 0 ? 0 : null, min: null, max: null, trend: null };
  if (values.length === 0) return { ...truth, avg: vz ? 0 : null, min: null, max: null, trend: vz ? 0 : null };
  const half = Math.floor(values.length / 2);
  const first = values.slice(0, half);
  const second = values.slice(half);
  const firstMean = first.length ? mean(first) : 0;
  const trend = firstMean > 0 ? ((mean(second) - firstMean) / firstMean) * 100 : 0;
  return { ...truth, avg: mean(values), min: Math.min(...values), max: Math.max(...values), trend };
}

// Compact: "B", "M", "k" with one decimal; 4 decimals below 0.01; 3 below 1; else whole.
export function compactNumber(v: number): string {
  const a = Math.abs(v);
  if (a >= 1e9) return `${(v / 1e9).toFixed(1)}B`;
  if (a >= 1e6) return `${(v / 1e6).toFixed(1)}M`;
  if (a >= 1e3) return `${(v / 1e3).toFixed(1)}k`;
  if (a === 0) return "0";
  if (a < 0.01) return v.toFixed(4);
  if (a < 1) return v.toFixed(3);
  return String(Math.round(v));
}

export function formatMetric(metric: MetricId, v: unknown): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return "UNAVAILABLE";
  const a = Math.abs(v);
  switch (metric) {
    case "burnRate": {
      if (v === 0) return "$0/min";
      const body = a < 0.000001 ? v.toExponential(2) : a < 0.001 ? v.toFixed(6) : a < 0.01 ? v.toFixed(5) : a < 1 ? v.toFixed(4) : compactNumber(v);
      return `$${body}/min`;
    }
    case "spend":
    case "cost":
      if (v === 0) return "$0";
      if (a < 0.001) return `$${v.toFixed(6)}`;
      if (a < 0.1) return `$${v.toFixed(3)}`;
      if (a < 1) return `$${v.toFixed(2)}`;
      return `$${compactNumber(v)}`;
    case "latency":
      return `${compactNumber(v)}ms`;
    case "throughput":
      return `${compactNumber(v)} tok/s`;
    default:
      return compactNumber(v);
  }
}

// The text of a card or matrix cell under its truth state.
export function truthText(metric: MetricId, truth: Truth, available: boolean): string {
  if (!available) return "UNAVAILABLE";
  if (truth.state === "UNKNOWN") return "UNKNOWN";
  return formatMetric(metric, truth.value) + (truth.partial ? " +" : "");
}

// The card's trend arrow: only for a known trend over measured traffic. A
// range verified to hold no traffic has nothing that rose or fell, so a red
// "▲ 0.0%" there would read as growth.
export function shownTrend(summary: Summary): number | null {
  if (summary.state === "VERIFIED_ZERO" || summary.trend === null || !Number.isFinite(summary.trend)) return null;
  return summary.trend;
}

// A provider's cell of the comparison matrix: unavailable when the metric is,
// or when the last row carries no value for the provider; a range with no rows
// at all that the service verified as empty is that provider's measured zero.
export function matrixCellText(series: Series, provider: string, metric: MetricId, available: boolean): { text: string; dim: boolean } {
  const t = providerTruth(series, provider, metric);
  const last = series.rows[series.rows.length - 1];
  const unavailable = !available || (last ? last[`${provider}_${metric}`] === null : t.state !== "VERIFIED_ZERO");
  const text = unavailable && t.state !== "UNKNOWN" ? "UNAVAILABLE" : truthText(metric, t, true);
  return { text, dim: unavailable || t.state === "UNKNOWN" };
}
