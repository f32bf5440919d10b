// The budget cycle: spend of the current cycle, whether a limit or warning is
// reached, the share used, what remains, the runway, and the provider and
// model alerts. Every answer keeps "unknown" apart from zero: a partial spend
// below a threshold has not provably reached it, so it reads unknown (null).
import { asObject, numericOrNull } from "../../../runtime/json";
import { formatUsd } from "./spend-format";
import { UNKNOWN_SPEND, type SpendAmount } from "./spend-amounts";

function spendFromRecord(cycle: unknown, spendKey: string, knownKey: string, unknownKey: string): SpendAmount {
  const r = asObject(cycle);
  const spend = numericOrNull(r[spendKey]);
  if (spend === null || spend < 0) return { ...UNKNOWN_SPEND };
  const known = numericOrNull(r[knownKey]);
  const unknown = numericOrNull(r[unknownKey]);
  if (known === null || unknown === null) return { amount: spend, partial: false };
  if (unknown > 0 && known === 0) return { ...UNKNOWN_SPEND };
  return { amount: spend, partial: unknown > 0 };
}

// The whole cycle, from the statistics' `vexa_budget_cycle`.
export function budgetCycleSpend(stats: unknown): SpendAmount {
  return spendFromRecord(asObject(stats).vexa_budget_cycle, "spend_usd", "spend_known_rows", "spend_unknown_rows");
}

// One provider's or model's cycle record.
export function scopeCycleSpend(scope: unknown): SpendAmount {
  return spendFromRecord(scope, "spend_usd", "known_cost_rows", "unknown_cost_rows");
}

// The measure of a provider or model scope in the statistics' per-scope spend.
export function enforcedScopeSpend(stats: unknown, group: "providers" | "models", key: string): SpendAmount {
  return scopeCycleSpend(asObject(asObject(asObject(stats).enforced_scope_spend)[group])[key]);
}

export function thresholdReached(spend: SpendAmount, threshold: unknown): boolean | null {
  const limit = numericOrNull(threshold);
  if (limit === null || limit <= 0) return false;
  if (spend.amount === null) return null;
  if (spend.amount >= limit) return true;
  return spend.partial ? null : false;
}

export function shareUsed(spend: SpendAmount, limit: unknown): number | null {
  const l = numericOrNull(limit);
  if (l === null || l <= 0 || spend.amount === null) return null;
  return Math.min(spend.amount / l, 1);
}

export function percentUsedText(spend: SpendAmount, limit: unknown): string {
  const share = shareUsed(spend, limit);
  if (share === null) return "--";
  return `${spend.partial && share < 1 ? "≥" : ""}${(share * 100).toFixed(1)}%`;
}

export interface Remaining {
  amount: number;
  // The spend was partial, so the true remainder may be smaller.
  ceiling: boolean;
}

export function budgetRemaining(spend: SpendAmount, limit: unknown): Remaining | null {
  const l = numericOrNull(limit);
  if (l === null || l <= 0 || spend.amount === null) return null;
  const amount = Math.max(l - spend.amount, 0);
  return { amount, ceiling: spend.partial && amount > 0 };
}

export function remainingText(spend: SpendAmount, limit: unknown): string {
  const rest = budgetRemaining(spend, limit);
  if (!rest) return "--";
  return `${rest.ceiling ? "≤" : ""}${formatUsd(rest.amount)}`;
}

export interface Runway {
  days: number | null;
  text: string;
}

export function budgetRunway(spend: SpendAmount, limit: unknown, daily: SpendAmount): Runway {
  const rest = budgetRemaining(spend, limit);
  if (!rest) return { days: null, text: "--" };
  if (rest.amount === 0) return { days: 0, text: "0d" };
  if (daily.amount === null) return { days: null, text: "--" };
  if (daily.amount === 0) return daily.partial ? { days: null, text: "--" } : { days: null, text: "STABLE" };
  const days = rest.amount / daily.amount;
  const shown = days >= 10 ? days.toFixed(0) : days.toFixed(1);
  return { days, text: `${rest.ceiling || daily.partial ? "≤" : ""}${shown}d` };
}

export type EnforcedLevel = "limit" | "warning" | null;

export interface EnforcedBudget {
  enforcement: boolean;
  limit: unknown;
  warning: unknown;
}

export function enforcedLevel(budget: EnforcedBudget, spend: SpendAmount): EnforcedLevel {
  const limit = numericOrNull(budget.limit);
  if (!budget.enforcement || limit === null || limit <= 0) return null;
  if (thresholdReached(spend, limit) === true) return "limit";
  const warning = numericOrNull(budget.warning);
  if (warning !== null && warning > 0 && thresholdReached(spend, warning) === true) return "warning";
  return null;
}

export interface BudgetAlert {
  level: "warning" | "limit";
  title: string;
  message: string;
  scope?: string;
  dismissible: boolean;
}

export type ScopeGroup = "providers" | "models";
export type SpendMeasure = (group: ScopeGroup, key: string) => SpendAmount | null | undefined;

const SCOPE_WORD: Record<ScopeGroup, string> = { providers: "Provider", models: "Model" };

// Scoped monthly budgets can outrank the current alert: a reached limit
// replaces anything lower; a reached warning is used only when nothing is set.
export function budgetAlerts(
  limits: unknown,
  measure: SpendMeasure,
  money: (amount: number) => string,
  current: BudgetAlert | null,
  windowNote = "",
): BudgetAlert | null {
  let alert = current;
  const note = windowNote ? ` ${windowNote}` : "";
  for (const group of ["providers", "models"] as const) {
    for (const [key, scope] of Object.entries(asObject(asObject(limits)[group]))) {
      const monthly = asObject(asObject(asObject(scope).budget).monthly);
      const limit = numericOrNull(monthly.limit);
      if (monthly.enabled !== true || limit === null || limit <= 0) continue;
      const spend = measure(group, key);
      if (!spend || spend.amount === null) continue;
      const spent = money(spend.amount);
      if (thresholdReached(spend, limit) === true) {
        if (alert?.level !== "limit") {
          alert = {
            level: "limit",
            title: `${SCOPE_WORD[group]} limit reached — ${key}`,
            message: `${key} spend is at ${spent} of ${money(limit)}.${note}`,
            dismissible: false,
            scope: key,
          };
        }
        continue;
      }
      const warning = numericOrNull(monthly.warning);
      if (!alert && warning !== null && warning > 0 && thresholdReached(spend, warning) === true) {
        alert = {
          level: "warning",
          title: `${SCOPE_WORD[group]} warning — ${key}`,
          message: `${key} spend is at ${spent}. Warning at ${money(warning)}, limit at ${money(limit)}.${note}`,
          dismissible: true,
          scope: key,
        };
      }
    }
  }
  return alert;
}

export interface BlockInputs {
  appMode: string;
  killSwitchActive: boolean;
  enforcedLimit: unknown;
  cycleSpend: SpendAmount;
  scopedLimitReached: boolean;
}

// Whether the proxy is blocking live traffic on budget grounds (a kill switch
// is reported on its own).
export function budgetBlocked(inputs: BlockInputs): boolean {
  if (inputs.appMode !== "live" || inputs.killSwitchActive) return false;
  const limit = numericOrNull(inputs.enforcedLimit);
  const globalReached = limit !== null && limit > 0 && thresholdReached(inputs.cycleSpend, limit) === true;
  return globalReached || inputs.scopedLimitReached;
}
