// Spend amounts out of the backend's rows: today's spend and the period cost,
// optionally per provider. A partial amount means some rows had no knowable
// cost, so the true value may be higher; the unknown amount is never 0.
import { asObject, type JsonObject as Row, numericOr, numericOrNull } from "../../../runtime/json";
import { dayLabel, formatUsdPrecise, parseRowDay } from "./spend-format";

export interface SpendAmount {
  amount: number | null;
  partial: boolean;
}

export const UNKNOWN_SPEND: SpendAmount = Object.freeze({ amount: null, partial: false });

// A filter applies when it names providers and does not ask for all of them.
export function activeProviderFilter(filter: readonly string[] | null | undefined): readonly string[] | null {
  if (!filter || filter.length === 0 || filter.includes("ALL")) return null;
  return filter;
}

export type TodaySpendStatus = "no_today_row" | "unknown" | "partial" | "available";

export interface TodaySpend extends SpendAmount {
  unknownRows: number;
  status: TodaySpendStatus;
}

export function todaySpend(rows: readonly unknown[] | null | undefined, now: Date, providers?: readonly string[] | null): TodaySpend {
  const today = dayLabel(now);
  let row: Row | null = null;
  for (const candidate of rows ?? []) {
    const r = asObject(candidate);
    const day = parseRowDay(r.day ?? r.date, now);
    if (day && dayLabel(day) === today) row = r;
  }
  if (!row) return { amount: null, partial: false, unknownRows: 0, status: "no_today_row" };

  const filter = activeProviderFilter(providers);
  let amount: number | null;
  let partial: boolean;
  let unknownRows: number;
  if (filter) {
    const flags = asObject(row.providers_partial);
    const unknownCounts = asObject(row.providers_unknown_rows);
    let sum = 0;
    let known = 0;
    let unknown = 0;
    partial = false;
    unknownRows = 0;
    for (const provider of filter) {
      if (flags[provider]) partial = true;
      unknownRows += numericOr(unknownCounts[provider], 0);
      if (!(provider in row)) continue;
      const value = numericOrNull(row[provider]);
      if (value === null) unknown += 1;
      else {
        sum += value;
        known += 1;
      }
    }
    if (unknown > 0) partial = true;
    amount = known === 0 && unknown > 0 ? null : sum;
  } else {
    amount = numericOrNull(row.amount);
    partial = Boolean(row.amount_partial);
    unknownRows = numericOr(row.amount_unknown_rows, 0);
  }
  if (amount === null) return { amount: null, partial: false, unknownRows, status: "unknown" };
  return { amount, partial, unknownRows, status: partial ? "partial" : "available" };
}

// The period's cost from the statistics, whole or for some providers. A
// provider absent from the statistics had no traffic; one present without a
// cost is unknown.
export function periodCost(stats: unknown, providers?: readonly string[] | null): SpendAmount {
  const s = asObject(stats);
  const filter = activeProviderFilter(providers);
  if (!filter) {
    const amount = numericOrNull(s.total_cost);
    return amount === null ? { ...UNKNOWN_SPEND } : { amount, partial: Boolean(s.cost_partial) };
  }
  const byProvider = asObject(s.providers);
  let sum = 0;
  let known = 0;
  let unknown = 0;
  let flagged = false;
  for (const provider of filter) {
    if (!(provider in byProvider)) continue;
    const entry = asObject(byProvider[provider]);
    if (entry.cost_partial) flagged = true;
    const cost = numericOrNull(entry.cost);
    if (cost === null) unknown += 1;
    else {
      sum += cost;
      known += 1;
    }
  }
  if (known === 0 && unknown > 0) return { ...UNKNOWN_SPEND };
  return { amount: sum, partial: flagged || unknown > 0 };
}

export interface ProviderCostRow {
  name: string;
  requests: number;
  tokens: number;
  cost: number | null;
  costLabel: string;
}

export function providerCostRows(providers: unknown): ProviderCostRow[] {
  return Object.entries(asObject(providers))
    .map(([name, value]) => {
      const entry = asObject(value);
      const cost = numericOrNull(entry.cost);
      return {
        name,
        requests: numericOr(entry.requests, 0),
        tokens: numericOr(entry.tokens, 0),
        cost,
        costLabel: formatUsdPrecise(cost),
      };
    })
    .sort((a, b) => (b.cost ?? 0) - (a.cost ?? 0));
}
