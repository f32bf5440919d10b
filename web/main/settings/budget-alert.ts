// The firing budget alert of the main window: the global level from the
// enforced limit and warning against the cycle spend, then the scoped monthly
// budgets of the canonical limits, which can outrank it.
import { asObject, numericOrNull } from "../../runtime/json";
import {
  budgetAlerts,
  enforcedLevel,
  enforcedScopeSpend,
  formatUsd,
  type BudgetAlert,
  type ScopeGroup,
  type SpendAmount,
} from "../../modules/useCockpitProjectScope/index";
import type { BudgetNumbers, SettingsRecord } from "./settings-record";

export interface BudgetAlertInput {
  appMode: string;
  numbers: BudgetNumbers;
  cycleSpend: SpendAmount;
  settings: SettingsRecord;
  stats: unknown;
}

function assistantSentence(settings: SettingsRecord): string {
  const include = settings.assistant_include_in_monitored_stats === true;
  const enforce = settings.assistant_enforce_monitored_limits === true;
  if (include && enforce) return " Assistant cloud queries are also blocked because assistant monitored-limit enforcement is on.";
  if (enforce) {
    return " Assistant monitored-limit enforcement is currently requested but inactive because assistant counting in monitored stats is off.";
  }
  return " Vexa Assistant stays on a separate control-plane lane and remains outside monitored-limit blocking unless you enable assistant enforcement.";
}

export function scopedMoney(amount: number): string {
  if (amount < 0.01) return `$${amount.toPrecision(2)}`;
  if (amount < 1) return `$${amount.toFixed(4)}`;
  return `$${amount.toFixed(2)}`;
}

// Model ids as providers spell them vary by prefix, release tags and dates;
// the demo measure compares them in this reduced form.
export function normalizeModelId(id: string): string {
  let text = id.trim().toLowerCase();
  text = text.replace(/^models\//, "");
  text = text.replace(/-preview(?:-\d+){0,2}$/, "");
  text = text.replace(/-(?:latest|stable|exp)(?:-?\d+)?$/, "");
  text = text.replace(/-\d{4,8}(?:-\d{2,4})?$/, "");
  text = text.replace(/\.(\d)/g, "-$1");
  text = text.replace(/[\s_]+/g, "-");
  text = text.replace(/-+/g, "-").replace(/^-+|-+$/g, "");
  return text;
}

function demoScopeSpend(stats: unknown, group: ScopeGroup, key: string): SpendAmount | null {
  const providers = asObject(asObject(stats).providers);
  if (group === "providers") {
    const cost = numericOrNull(asObject(providers[key]).cost);
    return cost === null ? null : { amount: cost, partial: false };
  }
  const wanted = normalizeModelId(key);
  let total: number | null = null;
  for (const provider of Object.values(providers)) {
    for (const [name, model] of Object.entries(asObject(asObject(provider).models))) {
      if (name !== key && normalizeModelId(name) !== wanted) continue;
      const cost = numericOrNull(asObject(model).cost);
      if (cost !== null) total = (total ?? 0) + cost;
    }
  }
  return total === null ? null : { amount: total, partial: false };
}

export function currentBudgetAlert(input: BudgetAlertInput): BudgetAlert | null {
  const { numbers, cycleSpend, settings } = input;
  if (!numbers.enforcement) return null;
  const live = input.appMode === "live";
  const level = enforcedLevel({ enforcement: numbers.enforcement, limit: numbers.enforcedLimit, warning: numbers.enforcedWarning }, cycleSpend);
  const spend = formatUsd(cycleSpend.amount);
  const limit = numbers.enforcedLimit.toFixed(4);
  let alert: BudgetAlert | null = null;
  if (level === "limit") {
    alert = {
      level: "limit",
      title: "Global enforced block active",
      dismissible: false,
      message: live
        ? `Current Vexa month spend reached ${spend} of the $${limit} enforced limit. The kill switch is held active - all outbound API proxy traffic is blocked.${assistantSentence(settings)}`
        : `Demo spend is at ${spend} of $${limit}. This shows the enforced block state without affecting live traffic.`,
    };
  } else if (level === "warning") {
    const warning = numbers.enforcedWarning.toFixed(4);
    alert = {
      level: "warning",
      title: "Warning threshold reached",
      dismissible: true,
      message: live
        ? `Current Vexa month spend is at ${spend} of $${limit}. Warning at $${warning}.`
        : `Demo spend is at ${spend} of $${limit}. Warning at $${warning}.`,
    };
  }
  const measure = (group: ScopeGroup, key: string) => (live ? enforcedScopeSpend(input.stats, group, key) : demoScopeSpend(input.stats, group, key));
  return budgetAlerts(settings.enforced_limits_v1, measure, scopedMoney, alert, live ? "(rolling 30 days, as the proxy enforces it)" : "");
}

export interface AutoKillInput {
  appMode: string;
  killSwitchActive: boolean;
  enforcedLimit: number;
  cycleSpend: SpendAmount;
  alert: BudgetAlert | null;
}

// Whether the page must engage the kill switch itself: live spend known to
// have reached the enforced limit, or a scoped limit reached.
export function shouldEngageKillSwitch(input: AutoKillInput): boolean {
  if (input.appMode !== "live" || input.killSwitchActive) return false;
  const amount = input.cycleSpend.amount;
  if (input.enforcedLimit > 0 && amount !== null && amount >= input.enforcedLimit) return true;
  return input.alert?.level === "limit" && Boolean(input.alert.scope);
}
