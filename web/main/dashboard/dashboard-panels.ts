// The Dashboard's panels below the hero: the budget meter, the provider
// cards with their provenance chips, the model breakdown of a selected card
// and the spend-by-provider series.
import { numericOr, numericOrNull } from "../../runtime/json";
import { formatUsd, formatUsdPrecise, percentUsedText, shareUsed, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { PROVIDER_REGISTRY } from "../../runtime/index";
import { asObject as obj } from "../limits/policy/json";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";

// The panels' figures are written on every demo tick and redraw: each
// toLocaleString call would build a number format of its own.
const plainNumber = madeOnFirstUse(() => new Intl.NumberFormat());
const limitMoney = madeOnFirstUse(() => new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 4 }));

// Strict thresholds on the share itself (0.9 x 100 is not exactly 90 in
// floating point): exactly 75 % is green, exactly 90 % amber.
export function budgetShareColor(ratio: number): string {
  return ratio > 0.9 ? "#EF4444" : ratio > 0.75 ? "#F59E0B" : "#10B981";
}

export interface BudgetMeterView {
  heading: string;
  percentText: string;
  percentTitle: string | null;
  fill: number;
  color: string;
  spentText: string;
  limitText: string;
}

export function budgetMeterView(spend: SpendAmount, limitInput: unknown, enabled = true): BudgetMeterView {
  const limit = Math.max(0, numericOr(limitInput, 0));
  if (!enabled) {
    return {
      heading: "BUDGET MONITORING",
      percentText: "OFF",
      percentTitle: null,
      fill: 0,
      color: "#8AB4F8",
      spentText: formatUsd(spend.amount),
      limitText: "monitoring only · no enforced cap",
    };
  }
  const share = shareUsed(spend, limit);
  const ratio = share === null ? null : Math.min(share, 1);
  const percent = ratio === null ? null : ratio * 100;
  const color = ratio === null ? "rgba(255,255,255,0.35)" : budgetShareColor(ratio);
  return {
    heading: "BUDGET UTILIZATION",
    percentText: percentUsedText(spend, limit),
    percentTitle: spend.amount === null ? "This month's spend is unknown, so budget use is not shown." : null,
    fill: percent ?? 0,
    color,
    spentText: formatUsd(spend.amount),
    limitText: `of $${limitMoney().format(limit)}`,
  };
}

export interface ProvenanceChip {
  label: string;
  color: string;
  title: string;
}

const PROVENANCE: Record<string, [string, string]> = {
  api_proxy: ["[LIVE] PROXY", "#34D399"],
  api_polling: ["[LIVE] POLL", "#67E8F9"],
  api_mixed: ["[LIVE] MIX", "#C4B5FD"],
  api_legacy: ["[LIVE] LEGACY", "#FBBF24"],
};

export function provenanceChip(telemetry: unknown): ProvenanceChip | null {
  const t = obj(telemetry);
  const known = typeof t.provenance === "string" ? PROVENANCE[t.provenance] : undefined;
  if (!known) return null;
  const explanation = typeof t.explanation === "string" && t.explanation !== "" ? t.explanation : "Live API telemetry provenance for this provider.";
  return { label: known[0], color: known[1], title: explanation };
}

// 12,345 -> 12k; missing values read "0".
export function cardCompact(value: unknown): string {
  const n = numericOrNull(value);
  if (n === null) return "0";
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)}B`;
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (n >= 1e3) return `${Math.floor(n / 1e3)}k`;
  return plainNumber().format(n);
}

export interface ProviderCardView {
  key: string;
  name: string;
  icon: string;
  color: string;
  accent: string;
  tier: string;
  chip: ProvenanceChip | null;
  usage: number | null;
  usageText: string;
  barWidth: number;
  requestsText: string;
  tokensText: string;
  spendText: string;
  hasModels: boolean;
}

// One card per provider entry, in the map's order, narrowed to the selected
// ids unless the filter holds "ALL". A live entry without a usage figure
// shows "—" and an empty bar: no measurement is not 0%.
export function providerCards(providers: unknown, filter: readonly string[]): ProviderCardView[] {
  const all = filter.includes("ALL");
  return Object.entries(obj(providers))
    .filter(([key]) => all || filter.includes(key))
    .map(([key, value]) => {
      const entry = obj(value);
      const row = PROVIDER_REGISTRY[key];
      const usage = numericOrNull(entry.usage);
      return {
        key,
        name: row?.name ?? key.toUpperCase(),
        icon: row?.icon ?? key.charAt(0).toUpperCase(),
        color: row?.color ?? "#64748B",
        accent: row?.accent ?? "#94A3B8",
        tier: row?.tier ?? "Unknown",
        chip: provenanceChip(entry.telemetry),
        usage,
        usageText: usage === null ? "—" : `${usage}%`,
        barWidth: usage === null ? 0 : Math.max(0, Math.min(usage, 100)),
        requestsText: cardCompact(entry.requests),
        tokensText: cardCompact(entry.tokens),
        spendText: formatUsdPrecise(numericOrNull(entry.cost)),
        hasModels: Object.keys(obj(entry.models)).length > 0,
      };
    });
}

export interface ModelRow {
  name: string;
  requests: string;
  tokens: string;
  cost: number | null;
  costText: string;
  barWidth: number;
}

export function modelBreakdown(entry: unknown): ModelRow[] {
  const rows = Object.entries(obj(obj(entry).models)).map(([name, value]) => {
    const m = obj(value);
    const cost = numericOrNull(m.cost);
    return { name, requests: cardCompact(m.requests), tokens: cardCompact(m.tokens), cost, costText: formatUsdPrecise(cost) };
  });
  rows.sort((a, b) => (b.cost ?? 0) - (a.cost ?? 0));
  const top = rows[0]?.cost ?? 0;
  const scale = top > 0 ? top : 1;
  return rows.map((r) => ({ ...r, barWidth: Math.max(0, ((r.cost ?? 0) / scale) * 100) }));
}

export interface SpendSeries {
  keys: string[];
  rows: Array<{ date: string; values: Record<string, number> }>;
}

// The last ten days, one stacked series per registry provider that has a
// number in any row, in registry order.
export function spendByProvider(series: readonly unknown[]): SpendSeries {
  const last = series.slice(-10).map(obj);
  const keys = Object.keys(PROVIDER_REGISTRY).filter((k) => last.some((row) => numericOrNull(row[k]) !== null));
  return {
    keys,
    rows: last.map((row) => ({
      date: typeof row.date === "string" ? row.date : String(row.date ?? ""),
      values: Object.fromEntries(keys.map((k) => [k, Math.max(0, numericOr(row[k], 0))])),
    })),
  };
}
