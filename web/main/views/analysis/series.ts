// The Analysis rows: a live windowed series from the service, the
// cumulative "Live now" row when no window could be applied, or a
// deterministic synthetic series in the demonstration modes. Each row list
// carries what can honestly be said about it: which metrics have evidence,
// whether the chosen range was applied, and whether a zero is a measured zero.
import { finiteOrNull, isObject } from "../../../runtime/json";
import { monthDayLabel } from "../../../modules/useCockpitProjectScope/index";

export type MetricId = "spend" | "cost" | "tokens" | "requests" | "burnRate" | "latency" | "throughput";

export interface MetricMeta {
  id: MetricId;
  label: string;
  color: string;
  unit: string;
}

export const METRICS: readonly MetricMeta[] = Object.freeze([
  { id: "spend", label: "SPEND ($)", color: "#F472B6", unit: "$" },
  { id: "cost", label: "INTERVAL COST ($)", color: "#F9A8D4", unit: "$" },
  { id: "tokens", label: "TOKENS", color: "#22D3EE", unit: "" },
  { id: "requests", label: "REQUESTS", color: "#C084FC", unit: "" },
  { id: "burnRate", label: "BURN RATE", color: "#EF4444", unit: "$/min" },
  { id: "latency", label: "LATENCY", color: "#F59E0B", unit: "ms" },
  { id: "throughput", label: "THROUGHPUT", color: "#10B981", unit: "tok/s" },
]);

export const METRIC_IDS: readonly MetricId[] = METRICS.map((m) => m.id);
export const COST_METRICS: readonly MetricId[] = ["spend", "cost"];
export const ZERO_CAPABLE: readonly MetricId[] = ["spend", "cost", "requests", "tokens"];
const INTERVAL_METRICS: readonly MetricId[] = ["burnRate", "latency", "throughput"];
const WHOLE_METRICS: readonly MetricId[] = ["tokens", "requests", "latency"];

export type Value = number | string | boolean | null;
export type SeriesRow = Record<string, Value>;

export interface Availability {
  available: boolean;
  providerCount: number;
  reason: string;
}
export interface RangeTruth {
  rangeAware: boolean;
  scope: string;
  reason: string;
  note: string;
}
export interface ZeroTruth {
  verifiedZero: boolean;
  reason: string;
  cost: number | null;
  requests: number | null;
}
export interface Series {
  rows: SeriesRow[];
  metricAvailability: Record<MetricId, Availability>;
  rangeTruth: RangeTruth;
  zeroTruth: ZeroTruth;
}

export type RangeId = "1h" | "6h" | "24h" | "7d" | "30d" | "custom";
export const RANGES: readonly { id: RangeId; label: string; hours: number }[] = Object.freeze([
  { id: "1h", label: "1H", hours: 1 },
  { id: "6h", label: "6H", hours: 6 },
  { id: "24h", label: "24H", hours: 24 },
  { id: "7d", label: "7D", hours: 168 },
  { id: "30d", label: "30D", hours: 720 },
  { id: "custom", label: "CUSTOM", hours: 0 },
]);

export interface AppliedRange {
  start: number; // ms
  end: number; // ms
}

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

export function rangeHours(range: RangeId, custom: AppliedRange | null): number {
  if (range === "custom" && custom) return Math.max(1, Math.ceil((custom.end - custom.start + 1) / HOUR));
  return RANGES.find((r) => r.id === range)?.hours || 168;
}

export const isHourly = (hours: number): boolean => hours <= 24;

const round = (v: number, d: number) => {
  const f = 10 ** d;
  return Math.round(v * f) / f;
};
const roundMetric = (m: MetricId, v: number | null): number | null => (v === null ? null : WHOLE_METRICS.includes(m) ? Math.round(v) : round(v, 6));
const pad2 = (n: number) => String(n).padStart(2, "0");

export function localStamp(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}T${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}
// One label per row of a series of up to 720 rows, from a kept format (a
// toLocale*String call with options builds a new formatter each time).
const shortDate = monthDayLabel;
const clock = (d: Date) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;

function rowTimes(ms: number): SeriesRow {
  const d = new Date(ms);
  return { time: clock(d), date: shortDate(d), timestamp: ms };
}

// A bucket's local time written YYYY-MM-DD or YYYY-MM-DD HH:MM:SS.
export function parseBucketTime(text: unknown): number | null {
  if (typeof text !== "string") return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2}))?$/.exec(text);
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1).map((x) => (x === undefined ? 0 : Number(x)));
  const date = new Date(y, mo - 1, d, h, mi, s);
  return date.getMonth() === mo - 1 && date.getDate() === d ? date.getTime() : null;
}

export interface SeriesRequest {
  start: string;
  end: string;
  granularity: "hour" | "day";
}

// The window the live series is asked for: the applied custom range, or the
// range's hours up to the opening time.
export function seriesRequest(range: RangeId, custom: AppliedRange | null, openedAt: number): SeriesRequest {
  const hours = rangeHours(range, custom);
  const start = range === "custom" && custom ? custom.start : openedAt - hours * HOUR;
  const end = range === "custom" && custom ? custom.end : openedAt;
  return { start: localStamp(start), end: localStamp(end), granularity: isHourly(hours) ? "hour" : "day" };
}

function availabilityOf(fn: (m: MetricId) => Availability): Record<MetricId, Availability> {
  return Object.fromEntries(METRIC_IDS.map((m) => [m, fn(m)])) as Record<MetricId, Availability>;
}

// The windowed live series, or null when the answer does not pass every
// check (not applied, another window than asked, a bucket time that does not parse).
export function windowedSeries(answer: unknown, request: SeriesRequest, providers: readonly string[]): Series | null {
  if (!isObject(answer) || answer.range_applied !== true) return null;
  if (answer.start !== request.start || answer.end !== request.end) return null;
  if (answer.granularity !== undefined && answer.granularity !== request.granularity) return null;
  if (answer.source !== undefined && answer.source !== "live") return null;
  if (!Array.isArray(answer.buckets)) return null;
  const times = answer.buckets.map((b) => (isObject(b) ? parseBucketTime(b.bucket) : null));
  if (times.some((t) => t === null)) return null;

  const spend: Record<string, number | null> = Object.fromEntries(providers.map((p) => [p, 0]));
  const spendPartial: Record<string, boolean> = {};
  let totalSpend: number | null = 0;
  let totalSpendPartial = false;
  let allZero = true;
  const rows = (answer.buckets as Record<string, unknown>[]).map((bucket, i) => {
    const row: SeriesRow = { ...rowTimes(times[i] as number), label: String(bucket.bucket) };
    const malformed = !isObject(bucket.providers);
    const entries = malformed ? {} : (bucket.providers as Record<string, unknown>);
    row.providers_envelope = malformed ? "malformed" : "present";
    let cost: number | null = 0;
    let tokens: number | null = 0;
    let requests: number | null = 0;
    let anyPartial = false;
    for (const p of providers) {
      const e = entries[p];
      const present = isObject(e);
      const pc = malformed ? null : present ? finiteOrNull(e.cost) : 0;
      const pt = malformed ? null : present ? finiteOrNull(e.tokens) : 0;
      const pr = malformed ? null : present ? finiteOrNull(e.requests) : 0;
      const unknownReqs = present ? (finiteOrNull(e.unknown_cost_requests) ?? 0) : 0;
      const partial = present && (e.cost_partial === true || unknownReqs > 0);
      row[`${p}_cost`] = pc === null ? null : round(pc, 6);
      row[`${p}_tokens`] = pt === null ? null : Math.round(pt);
      row[`${p}_requests`] = pr === null ? null : Math.round(pr);
      row[`${p}_cost_partial`] = partial;
      row[`${p}_unknown_cost_requests`] = unknownReqs;
      spend[p] = spend[p] === null || pc === null ? null : (spend[p] as number) + pc;
      if (partial || unknownReqs > 0 || pc === null) spendPartial[p] = true;
      row[`${p}_spend`] = spend[p] === null ? null : round(spend[p] as number, 6);
      row[`${p}_spend_partial`] = !!spendPartial[p];
      for (const m of INTERVAL_METRICS) row[`${p}_${m}`] = null;
      for (const m of METRIC_IDS) row[`${p}_${m}_avg`] = row[`${p}_${m}`];
      cost = cost === null || pc === null ? null : cost + pc;
      tokens = tokens === null || pt === null ? null : tokens + pt;
      requests = requests === null || pr === null ? null : requests + pr;
      anyPartial ||= partial;
    }
    const bucketUnknown = finiteOrNull(bucket.unknown_cost_requests) ?? 0;
    const costPartial = bucket.cost_partial === true || malformed || anyPartial || bucketUnknown > 0;
    totalSpend = totalSpend === null || cost === null ? null : totalSpend + cost;
    if (costPartial || cost === null) totalSpendPartial = true;
    row.total_cost = cost === null ? null : round(cost, 6);
    row.total_spend = totalSpend === null ? null : round(totalSpend, 6);
    row.total_tokens = tokens;
    row.total_requests = requests;
    row.total_cost_partial = costPartial;
    row.total_spend_partial = totalSpendPartial;
    row.total_unknown_cost_requests = bucketUnknown;
    for (const m of INTERVAL_METRICS) row[`total_${m}`] = null;
    if (cost !== 0 || requests !== 0 || tokens !== 0 || costPartial) allZero = false;
    return row;
  });

  const totals = answer.totals;
  const zeroOrAbsent = (v: unknown) => v === undefined || v === null || v === 0;
  const totalsZero =
    totals === undefined ||
    totals === null ||
    (isObject(totals) &&
      zeroOrAbsent(totals.cost) &&
      zeroOrAbsent(totals.requests) &&
      zeroOrAbsent(totals.tokens) &&
      totals.cost_partial !== true &&
      !((finiteOrNull(totals.unknown_cost_requests) ?? 0) > 0));
  const verifiedZero = (rows.length === 0 || allZero) && totalsZero;
  const range = (v: unknown) => (typeof v === "string" && v ? v : "?");
  return {
    rows,
    metricAvailability: availabilityOf((m) =>
      INTERVAL_METRICS.includes(m)
        ? { available: false, providerCount: 0, reason: "series_has_no_interval_metric" }
        : { available: true, providerCount: providers.length, reason: "windowed_live_series" },
    ),
    rangeTruth: {
      rangeAware: true,
      scope: "windowed_live_series",
      reason: "stats_usage_series",
      note: `Live spend aggregated over the selected range (${range(answer.start)} to ${range(answer.end)}, ${range(answer.granularity)} buckets).`,
    },
    zeroTruth: {
      verifiedZero,
      reason: verifiedZero ? (rows.length === 0 ? "range_applied_no_matching_traffic" : "range_applied_all_buckets_zero") : "",
      cost: verifiedZero ? 0 : null,
      requests: verifiedZero ? 0 : null,
    },
  };
}

const firstNumber = (e: Record<string, unknown>, keys: string[]): number | null | undefined => {
  for (const k of keys) if (k in e) return finiteOrNull(e[k]);
  return undefined;
};

// One cumulative row from the main window's live statistics record.
export function liveNowSeries(stats: unknown, providers: readonly string[], now: number): Series {
  const envelope = isObject(stats) && isObject(stats.providers) ? (stats.providers as Record<string, unknown>) : null;
  const row: SeriesRow = { ...rowTimes(now), label: "Live now", providers_envelope: envelope ? "present" : "malformed" };
  const counts: Record<MetricId, number> = Object.fromEntries(METRIC_IDS.map((m) => [m, 0])) as Record<MetricId, number>;
  const totals: Record<MetricId, number | null> = Object.fromEntries(METRIC_IDS.map((m) => [m, 0])) as Record<MetricId, number | null>;
  const anyNull: Record<string, boolean> = {};
  let anyPartial = false;
  let unknownTotal = 0;
  for (const p of providers) {
    const raw = envelope ? envelope[p] : undefined;
    const present = isObject(raw);
    const e = present ? raw : {};
    const pick = (keys: string[]): number | null => {
      if (!envelope) return null;
      if (!present) return 0;
      return firstNumber(e, keys) ?? null;
    };
    const cost = pick(["cost", "spend", "total_spend", "stored_cost"]);
    const samples = finiteOrNull(e.latency_sample_count) ?? 0;
    const values: Record<MetricId, number | null> = {
      spend: cost,
      cost,
      tokens: pick(["tokens", "total_tokens"]),
      requests: pick(["requests", "total_requests"]),
      burnRate: present ? finiteOrNull(e.burn_rate_usd_per_min) : null,
      latency: present && samples > 0 ? finiteOrNull(e.avg_latency_ms) : null,
      throughput: present ? finiteOrNull(e.throughput_tokens_per_second) : null,
    };
    const unknownReqs = finiteOrNull(e.unknown_cost_requests) ?? 0;
    const partial = cost !== null && (e.cost_partial === true || unknownReqs > 0);
    anyPartial ||= partial;
    unknownTotal += unknownReqs;
    for (const m of METRIC_IDS) {
      const v = roundMetric(m, values[m]);
      row[`${p}_${m}`] = v;
      row[`${p}_${m}_avg`] = v;
      if (v === null) anyNull[m] = true;
      else {
        counts[m] += 1;
        totals[m] = (totals[m] as number) + v;
      }
    }
    row[`${p}_cost_partial`] = partial;
    row[`${p}_spend_partial`] = partial;
    row[`${p}_unknown_cost_requests`] = unknownReqs;
  }
  for (const m of METRIC_IDS) {
    const interval = INTERVAL_METRICS.includes(m);
    const available = interval ? counts[m] > 0 : !anyNull[m] && envelope !== null;
    row[`total_${m}`] = available ? roundMetric(m, totals[m]) : null;
    row[`total_${m}_partial`] = counts[m] > 0 && counts[m] < providers.length;
  }
  row.total_cost_partial = anyPartial;
  row.total_spend_partial = anyPartial;
  row.total_unknown_cost_requests = unknownTotal;
  return {
    rows: [row],
    metricAvailability: availabilityOf((m) => {
      if (!envelope) return { available: false, providerCount: 0, reason: "malformed_provider_envelope" };
      const interval = INTERVAL_METRICS.includes(m);
      const available = interval ? counts[m] > 0 : !anyNull[m];
      return { available, providerCount: counts[m], reason: available ? "grounded_provider_metric" : "insufficient_live_provider_evidence" };
    }),
    rangeTruth: {
      rangeAware: false,
      scope: "cumulative_live_total",
      reason: "live_analysis_has_no_windowed_aggregate",
      note: "Live Analysis shows cumulative monitored spend since capture began. The selected time range is not applied to it.",
    },
    zeroTruth: { verifiedZero: false, reason: "not_range_aware", cost: null, requests: null },
  };
}

export interface Profile {
  scale: number;
  costRate: number;
  latBase: number;
  tpDiv: number;
}

export const PROVIDER_PROFILES: Readonly<Record<string, Profile>> = Object.freeze({
  openai: { scale: 1, costRate: 0.00001, latBase: 250, tpDiv: 1.4 },
  anthropic: { scale: 1.5, costRate: 0.000015, latBase: 320, tpDiv: 1.2 },
  google: { scale: 1.2, costRate: 0.000005, latBase: 200, tpDiv: 1.6 },
  xai: { scale: 0.85, costRate: 0.000012, latBase: 380, tpDiv: 1.8 },
  meta: { scale: 0.7, costRate: 0.000004, latBase: 280, tpDiv: 2 },
  mistral: { scale: 0.6, costRate: 0.000008, latBase: 350, tpDiv: 1.5 },
  deepseek: { scale: 0.95, costRate: 0.000006, latBase: 300, tpDiv: 1.3 },
  alibaba: { scale: 0.75, costRate: 0.000007, latBase: 340, tpDiv: 1.7 },
  together: { scale: 0.55, costRate: 0.000005, latBase: 260, tpDiv: 1.9 },
});
const OTHER_PROFILE: Profile = { scale: 1, costRate: 0.00001, latBase: 300, tpDiv: 1.5 };

export const profileOf = (profiles: Readonly<Record<string, Profile>>, p: string): Profile => profiles[p] ?? PROVIDER_PROFILES[p] ?? OTHER_PROFILE;

// (31-multiplier rolling hash of the character codes, unsigned 32-bit, mod 1000) / 1000.
export function unitHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return (h % 1000) / 1000;
}

export interface ScenarioSeed {
  provider: string;
  tokens: number;
  cost: number;
}

// Per-provider profiles from a scenario's seeds and its total tokens per minute.
export function scenarioProfiles(seeds: readonly ScenarioSeed[], totalTpm: number | null): Record<string, Profile> {
  if (seeds.length === 0) return {};
  const mean = seeds.reduce((a, s) => a + s.tokens, 0) / seeds.length;
  const load = totalTpm === null ? 1 : Math.min(4.5, Math.max(0.12, totalTpm / 78_500));
  const out: Record<string, Profile> = {};
  for (const s of seeds) {
    out[s.provider] = {
      scale: round(mean > 0 ? (s.tokens / mean) * load : load, 4),
      costRate: Math.max(0.000001, s.tokens > 0 ? round(s.cost / s.tokens, 9) : 0.00001),
      latBase: Math.round(220 + unitHash(`${s.provider}:lat`) * 180),
      tpDiv: round(1.2 + unitHash(`${s.provider}:tp`) * 0.9, 3),
    };
  }
  return out;
}

const REGISTRY_ALIASES: readonly [string, string][] = [
  ["claude", "anthropic"],
  ["chatgpt", "openai"],
  ["gemini", "google"],
  ["grok", "xai"],
  ["llama", "meta"],
  ["qwen", "alibaba"],
  ["mixtral", "mistral"],
  ["mistral", "mistral"],
  ["deepseek", "deepseek"],
  ["together", "together"],
];

export function registryIdOf(name: string): string {
  const lower = name.toLowerCase();
  return REGISTRY_ALIASES.find(([needle]) => lower.includes(needle))?.[1] ?? name;
}

export interface SyntheticProject {
  name: string;
  providers: string[];
}

export interface SyntheticInput {
  hours: number;
  end: number;
  providers: readonly string[]; // the scenario's providers, else the registry's
  registry: readonly string[];
  profiles: Readonly<Record<string, Profile>>;
  projects: readonly SyntheticProject[];
  minuteSteps?: boolean; // export only
}

const PROJECT_METRICS: readonly MetricId[] = ["cost", "tokens", "requests", "burnRate", "latency", "throughput"];

export function syntheticSeries(input: SyntheticInput): Series {
  const hourly = isHourly(input.hours);
  const step = input.minuteSteps ? 60_000 : hourly ? HOUR : DAY;
  const count = Math.min(Math.floor((input.hours * HOUR) / step), 500);
  const spend: Record<string, number> = {};
  const projSpend: Record<string, number> = {};
  let totalSpendRun = 0;
  const rows: SeriesRow[] = [];
  for (let p = 0; p < count; p++) {
    const ts = input.end - (count - p - 1) * step;
    const d = new Date(ts);
    const label = input.minuteSteps ? clock(d) : hourly ? `${shortDate(d)} ${d.getHours()}:00` : shortDate(d);
    const row: SeriesRow = { ...rowTimes(ts), label };
    const base = 6000 * (Math.sin(((d.getHours() - 6) * Math.PI) / 18) * 0.5 + 0.5) * (1 + (p / count) * 0.3);
    const values: Record<string, Record<MetricId, number>> = {};
    for (const prov of input.providers) {
      const f = profileOf(input.profiles, prov);
      const tokens = Math.round(base * f.scale);
      const cost = round(tokens * f.costRate, 6);
      spend[prov] = (spend[prov] ?? 0) + cost;
      values[prov] = {
        tokens,
        cost,
        requests: Math.round(tokens / 400),
        burnRate: round((cost * 60) / (step / 1000), 6),
        spend: round(spend[prov], 6),
        latency: Math.round(f.latBase + 400 * f.scale),
        throughput: Math.round(tokens / f.tpDiv),
      };
      for (const m of METRIC_IDS) row[`${prov}_${m}`] = values[prov][m];
      row[`${prov}_cost_partial`] = false;
      row[`${prov}_spend_partial`] = false;
      row[`${prov}_unknown_cost_requests`] = 0;
    }
    for (const proj of input.projects) {
      const q = 0.4 + (proj.name.length % 10) * 0.1;
      const ids = proj.providers.map(registryIdOf);
      let projCostSum = 0;
      for (const m of PROJECT_METRICS) {
        let sum = 0;
        for (const prov of ids) {
          const own = values[prov]?.[m];
          const v = (own ?? 10) * q;
          const rounded = WHOLE_METRICS.includes(m) ? Math.round(v) : round(v, 6);
          row[`proj_${proj.name}_${prov}_${m}`] = rounded;
          sum += rounded;
          if (m === "cost") {
            const key = `${proj.name}_${prov}`;
            projSpend[key] = (projSpend[key] ?? 0) + rounded;
            row[`proj_${proj.name}_${prov}_spend`] = round(projSpend[key], 6);
            projCostSum += rounded;
          }
        }
        row[`proj_${proj.name}_${m}`] = WHOLE_METRICS.includes(m) ? sum : round(sum, 6);
      }
      projSpend[proj.name] = (projSpend[proj.name] ?? 0) + projCostSum;
      row[`proj_${proj.name}_spend`] = round(projSpend[proj.name], 6);
    }
    for (const prov of input.registry) {
      for (const m of METRIC_IDS) {
        const vals = input.projects.map((proj) => row[`proj_${proj.name}_${prov}_${m}`]).filter((v): v is number => typeof v === "number");
        row[`${prov}_${m}_avg`] = input.projects.length === 0 || vals.length === 0 ? 0 : round(vals.reduce((a, b) => a + b, 0) / input.projects.length, 6);
      }
    }
    for (const m of METRIC_IDS) {
      if (m === "spend") continue;
      const sum = input.registry.reduce((a, prov) => a + (typeof row[`${prov}_${m}`] === "number" ? (row[`${prov}_${m}`] as number) : 0), 0);
      row[`total_${m}`] = WHOLE_METRICS.includes(m) ? sum : round(sum, 6);
    }
    totalSpendRun += row.total_cost as number;
    row.total_spend = round(totalSpendRun, 6);
    row.total_cost_partial = false;
    row.total_spend_partial = false;
    row.total_unknown_cost_requests = 0;
    rows.push(row);
  }
  return {
    rows,
    metricAvailability: availabilityOf(() => ({ available: true, providerCount: input.providers.length, reason: "synthetic_series" })),
    rangeTruth: { rangeAware: true, scope: "local_dataset", reason: "synthetic_series", note: "" },
    zeroTruth: { verifiedZero: false, reason: "synthetic_series", cost: null, requests: null },
  };
}
