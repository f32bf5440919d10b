// The figures the main window hands to its cockpit strip, HUD, hero and the
// "vexa-cockpit-sync" channel, recomputed every render from the root's
// records. A provider filter narrows them to the selected providers; demo
// modes fall back to the built-in demo statistics where the payload is
// silent. Live figures without evidence stay unknown (null), never 0.
import { asObject, numericOr, numericOrNull } from "../../runtime/json";
import { activeProviderFilter, periodCost, todaySpend, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { admitBurnData } from "../../modules/useCockpitProjectScope/index";
import { builtInDemoStats, type Row } from "./live-data";

export interface ProviderFilter {
  scopeMode: string;
  selectedIds: readonly string[];
}

export interface SharedMetricsInput {
  appMode: string;
  // Live only: whether any statistics answer has arrived yet. Before it the
  // record is the skeleton, whose zeros are not measurements.
  statsAnswered: boolean;
  stats: unknown;
  spending: readonly unknown[];
  burn: unknown;
  projectCount: number;
  filter: ProviderFilter;
  now: Date;
}

export interface SharedMetrics {
  totalSpend: SpendAmount;
  dailySpend: SpendAmount | null;
  totalTokens: number | null;
  totalRequests: number | null;
  tpm: number | null;
  rpm: number | null;
  activeProviderCount: number;
  projectCount: number;
  latency: number | null;
  defcon: number;
  admittedBurn: Row | null;
}

// The filter applies only in the providers scope and when it does not ask for all.
export function selectedProviders(filter: ProviderFilter): readonly string[] | null {
  return filter.scopeMode === "providers" ? activeProviderFilter(filter.selectedIds) : null;
}

function sumOver(providers: Row, ids: readonly string[], field: string): number | null {
  let total: number | null = null;
  for (const id of ids) {
    const value = numericOrNull(asObject(providers[id])[field]);
    if (value !== null) total = (total ?? 0) + value;
  }
  return total;
}

function demoDailySpend(rows: readonly unknown[], ids: readonly string[] | null): SpendAmount | null {
  if (rows.length === 0) return null;
  const last = asObject(rows[rows.length - 1]);
  if (ids) {
    const amount = ids.reduce((sum, id) => sum + numericOr(last[id], 0), 0);
    return { amount, partial: false };
  }
  return { amount: numericOr(last.amount, 0), partial: false };
}

function activeCount(providers: Row, ids: readonly string[] | null): number {
  const keys = ids ?? Object.keys(providers);
  return keys.filter((id) => {
    const p = asObject(providers[id]);
    return ["requests", "tokens", "cost"].some((field) => numericOr(p[field], 0) > 0);
  }).length;
}

const UNMEASURED: Omit<SharedMetrics, "projectCount" | "dailySpend" | "admittedBurn" | "defcon"> = {
  totalSpend: { amount: null, partial: false },
  totalTokens: null,
  totalRequests: null,
  tpm: null,
  rpm: null,
  activeProviderCount: 0,
  latency: null,
};

export function sharedMetrics(input: SharedMetricsInput): SharedMetrics {
  const live = input.appMode === "live";
  if (live && !input.statsAnswered) {
    const admittedBurn = admitBurnData("live", input.burn);
    const defcon = numericOrNull(admittedBurn?.defcon);
    return { ...UNMEASURED, dailySpend: null, projectCount: input.projectCount, admittedBurn, defcon: defcon && defcon > 0 ? defcon : 5 };
  }
  const ids = selectedProviders(input.filter);
  const fallback = live ? {} : builtInDemoStats();
  const stats = asObject(input.stats);
  const providers = Object.keys(asObject(stats.providers)).length > 0 ? asObject(stats.providers) : asObject(fallback.providers);
  const figure = (field: string): number | null => numericOrNull(stats[field]) ?? numericOrNull(fallback[field]);
  // Totals come from the record; under a filter, from the selected providers' own figures.
  const filtered = (total: string, perProvider: string): number | null => (ids ? (sumOver(providers, ids, perProvider) ?? 0) : figure(total));

  let totalSpend: SpendAmount;
  if (live) totalSpend = periodCost(stats, ids);
  else {
    const selected = ids ? sumOver(providers, ids, "cost") : null;
    totalSpend = { amount: selected ?? figure("total_cost") ?? 0, partial: false };
  }

  let dailySpend: SpendAmount | null;
  if (live) {
    if (input.spending.length === 0) dailySpend = null;
    else {
      const today = todaySpend(input.spending, input.now, ids);
      dailySpend = { amount: today.amount, partial: today.partial };
    }
  } else dailySpend = demoDailySpend(input.spending, ids);

  const admittedBurn = admitBurnData(input.appMode, input.burn);
  let tpm = figure("tpm");
  // The burn record's velocity is the better rate when it has one; the
  // service leaves it empty (null) when nothing ran in its window, and the
  // statistics' own rate then stands.
  if (admittedBurn && numericOrNull(admittedBurn.total_burn_velocity) !== null) {
    const velocities = asObject(admittedBurn.velocities);
    tpm = ids ? ids.reduce((sum, id) => sum + numericOr(velocities[id], 0), 0) : numericOrNull(admittedBurn.total_burn_velocity);
  }
  // The skeleton's 0 is a placeholder, marked by its "unavailable" scope.
  const latency = stats.latency_scope === "unavailable" ? null : numericOrNull(stats.latency);
  const defcon = numericOrNull(admittedBurn?.defcon);

  return {
    totalSpend,
    dailySpend,
    totalTokens: filtered("total_tokens", "tokens"),
    totalRequests: filtered("total_requests", "requests"),
    tpm,
    rpm: figure("rpm"),
    activeProviderCount: activeCount(providers, ids),
    projectCount: input.projectCount,
    latency,
    defcon: defcon && defcon > 0 ? defcon : 5,
    admittedBurn,
  };
}
