// The Analysis exports: a CSV of the shown rows (with totals, weekly and
// monthly groups and per-provider sections as chosen) and a JSON record of
// the same rows with every summary's truth state. Unknown stays "unknown".
import { METRICS, METRIC_IDS, type MetricId, type Series, type SeriesRow } from "./series";
import { metricSummary, providerTruth, TRUTH_MEANINGS, type TruthState } from "./truth";

export interface ExportOptions {
  totals: boolean;
  weekly: boolean;
  monthly: boolean;
  minutes: boolean;
  latency: boolean;
  burnRate: boolean;
  splitByProvider: boolean;
}

export const DEFAULT_EXPORT_OPTIONS: ExportOptions = Object.freeze({
  totals: true,
  weekly: false,
  monthly: false,
  minutes: false,
  latency: true,
  burnRate: true,
  splitByProvider: false,
});

export interface ExportInput {
  series: Series; // the shown rows
  providers: readonly { id: string; name: string }[];
  metrics: readonly MetricId[];
  period: string; // the range id or the custom range text
  rangeApplied: boolean;
  rangeScope: string;
  rangeDisclosure: string | null;
  generated: Date;
}

const pad2 = (n: number) => String(n).padStart(2, "0");
export const exportDate = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
export const exportFileName = (d: Date, ext: "csv" | "json") => `vexa-evaluate-${exportDate(d)}.${ext}`;

// "{start date} {HH}:00 to {end date} {HH}:59"
export function customPeriodText(start: Date, end: Date): string {
  return `${exportDate(start)} ${pad2(start.getHours())}:00 to ${exportDate(end)} ${pad2(end.getHours())}:59`;
}

export function periodText(input: Pick<ExportInput, "period" | "rangeApplied">): string {
  return input.rangeApplied ? input.period : `cumulative since capture began (RANGE NOT APPLIED; requested ${input.period})`;
}

const PARTIAL_NOTE = "PARTIAL — a known subtotal; an unknown remainder is NOT included (cells marked with a trailing +)";
const ZERO_NOTE = "VERIFIED ZERO — the range was queried successfully and matched no traffic";
const UNKNOWN_NOTE = "A cell reading unknown was not measured — it is never $0.00";

export function costNote(series: Series): string {
  const spend = metricSummary(series, "spend");
  if (spend.partial) return PARTIAL_NOTE;
  if (series.zeroTruth.verifiedZero) return ZERO_NOTE;
  return UNKNOWN_NOTE;
}

const isCost = (m: MetricId) => m === "spend" || m === "cost";

function cell(row: SeriesRow, provider: string, m: MetricId): string {
  const v = row[`${provider}_${m}`];
  if (typeof v !== "number") return "unknown";
  const partial = isCost(m) && row[`${provider}_${m === "spend" ? "spend" : "cost"}_partial`] === true;
  return v.toFixed(4) + (partial ? "+" : "");
}

const plain = (v: unknown) => (typeof v === "number" ? v.toFixed(4) : "unknown");

function groupRows(rows: readonly SeriesRow[], keyOf: (d: Date) => string): [string, SeriesRow[]][] {
  const groups = new Map<string, SeriesRow[]>();
  for (const r of rows) {
    const k = keyOf(new Date(r.timestamp as number));
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k)?.push(r);
  }
  return [...groups.entries()];
}

function groupLines(rows: readonly SeriesRow[], keyOf: (d: Date) => string, providers: ExportInput["providers"], metrics: readonly MetricId[]): string[] {
  const lastSpend: Record<string, number | null> = {};
  return groupRows(rows, keyOf).map(([key, group]) => {
    const cells = [key];
    for (const p of providers) {
      for (const m of metrics) {
        const k = `${p.id}_${m}`;
        if (m === "spend") {
          const last = group[group.length - 1][k];
          const prev = lastSpend[p.id];
          cells.push(typeof last !== "number" || prev === null ? "unknown" : (last - (prev ?? 0)).toFixed(4));
          lastSpend[p.id] = typeof last === "number" ? last : null;
        } else {
          const vals = group.map((r) => r[k]);
          cells.push(vals.every((v) => typeof v === "number") ? (vals as number[]).reduce((a, b) => a + b, 0).toFixed(4) : "unknown");
        }
      }
    }
    return cells.join(",");
  });
}

export function buildCsv(input: ExportInput, options: ExportOptions): string {
  const { series, providers, metrics } = input;
  const lines = [
    "# VEXA-MONITOR EVALUATE EXPORT",
    `# Generated: ${input.generated.toISOString()}`,
    `# Period: ${periodText(input)}`,
    `# Providers: ${providers.map((p) => p.id).join(", ")}`,
    `# Cost state: ${costNote(series)}`,
  ];
  if (input.rangeDisclosure) lines.push(`# ${input.rangeDisclosure}`);
  lines.push("", "## DETAILED DATA");
  const header = ["Timestamp", "Date"];
  for (const p of providers) for (const m of metrics) header.push(`${p.name}_${m}`);
  for (const p of providers) {
    if (options.latency) header.push(`${p.name}_Latency`);
    if (options.burnRate) header.push(`${p.name}_BurnRate`);
  }
  lines.push(header.join(","));
  for (const row of series.rows) {
    const cells = [String(row.label), String(row.date)];
    for (const p of providers) for (const m of metrics) cells.push(cell(row, p.id, m));
    for (const p of providers) {
      if (options.latency) cells.push(plain(row[`${p.id}_latency`]));
      if (options.burnRate) cells.push(plain(row[`${p.id}_burnRate`]));
    }
    lines.push(cells.join(","));
  }
  if (options.totals) {
    const cells = ["TOTAL", ""];
    for (const p of providers) {
      for (const m of metrics) {
        const t = providerTruth(series, p.id, m);
        cells.push(t.state === "UNKNOWN" ? "unknown" : t.state === "VERIFIED_ZERO" ? "0.0000" : (t.value as number).toFixed(4) + (t.partial ? "+" : ""));
      }
    }
    lines.push("", "## TOTALS", cells.join(","));
  }
  const metricHeader = providers.flatMap((p) => metrics.map((m) => `${p.name}_${m}`));
  if (options.weekly) {
    const week = (d: Date) => `W${Math.ceil(d.getDate() / 7)}-${d.toLocaleDateString("en-US", { month: "short" })}`;
    lines.push("", "## WEEKLY AGGREGATION", ["Week", ...metricHeader].join(","), ...groupLines(series.rows, week, providers, metrics));
  }
  if (options.monthly) {
    const month = (d: Date) => `${d.toLocaleDateString("en-US", { month: "long" })} ${d.getFullYear()}`;
    lines.push("", "## MONTHLY AGGREGATION", ["Month", ...metricHeader].join(","), ...groupLines(series.rows, month, providers, metrics));
  }
  if (options.splitByProvider) {
    for (const p of providers) {
      lines.push("", `## ${p.name.toUpperCase()} — ISOLATED DATA`, ["Timestamp", ...metrics, "Latency", "BurnRate"].join(","));
      for (const row of series.rows)
        lines.push([String(row.label), ...metrics.map((m) => cell(row, p.id, m)), plain(row[`${p.id}_latency`]), plain(row[`${p.id}_burnRate`])].join(","));
    }
  }
  return lines.join("\n");
}

export function buildJson(input: ExportInput): string {
  const { series, providers, metrics } = input;
  const spend = metricSummary(series, "spend");
  const costState: TruthState | null = spend.partial ? "PARTIAL" : series.zeroTruth.verifiedZero ? "VERIFIED_ZERO" : null;
  const summary = Object.fromEntries(
    METRIC_IDS.filter((m) => metrics.includes(m)).map((m) => {
      const s = metricSummary(series, m);
      return [m, { state: s.state, value: s.value, partial: s.partial, meaning: TRUTH_MEANINGS[s.state], avg: s.avg, min: s.min, max: s.max, trend: s.trend }];
    }),
  );
  const perProvider = Object.fromEntries(
    providers.map((p) => [
      p.id,
      Object.fromEntries(
        metrics.map((m) => {
          const t = providerTruth(series, p.id, m);
          return [m, { state: t.state, value: t.value, partial: t.partial, meaning: TRUTH_MEANINGS[t.state] }];
        }),
      ),
    ]),
  );
  return JSON.stringify(
    {
      meta: {
        generated: input.generated.toISOString(),
        period: periodText(input),
        period_requested: input.period,
        range_applied: input.rangeApplied,
        range_scope: input.rangeScope,
        range_disclosure: input.rangeDisclosure,
        cost_truth: {
          state: costState,
          note: costNote(series),
          verified_zero: series.zeroTruth.verifiedZero,
          verified_zero_reason: series.zeroTruth.reason || null,
          partial: spend.partial,
          unknown_is_not_zero: true,
        },
        providers: providers.map((p) => p.id),
        metrics: METRICS.filter((m) => metrics.includes(m.id)).map((m) => m.id),
      },
      summary,
      providers: perProvider,
      data: series.rows,
    },
    null,
    2,
  );
}
