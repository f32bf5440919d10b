import { describe, expect, it } from "vitest";
import {
  budgetAlerts,
  budgetBlocked,
  budgetCycleSpend,
  budgetRunway,
  enforcedLevel,
  enforcedScopeSpend,
  percentUsedText,
  remainingText,
  scopeCycleSpend,
  shareUsed,
  thresholdReached,
  type BudgetAlert,
} from "./budget-cycle";
import { formatUsd } from "./spend-format";

const known = (amount: number) => ({ amount, partial: false });
const partial = (amount: number) => ({ amount, partial: true });
const unknown = { amount: null, partial: false };

describe("cycle spend", () => {
  it.each([
    ["no cycle record", {}, unknown],
    ["a negative spend", { vexa_budget_cycle: { spend_usd: -1 } }, unknown],
    ["no row counts", { vexa_budget_cycle: { spend_usd: 12 } }, known(12)],
    ["3 unknown and 0 known rows", { vexa_budget_cycle: { spend_usd: 0, spend_known_rows: 0, spend_unknown_rows: 3 } }, unknown],
    ["3 unknown and 5 known rows", { vexa_budget_cycle: { spend_usd: 4, spend_known_rows: 5, spend_unknown_rows: 3 } }, partial(4)],
    ["only known rows", { vexa_budget_cycle: { spend_usd: 4, spend_known_rows: 5, spend_unknown_rows: 0 } }, known(4)],
  ])("%s", (_case, stats, expected) => {
    expect(budgetCycleSpend(stats)).toEqual(expected);
  });

  it("reads a scope record by its own row keys", () => {
    expect(scopeCycleSpend({ spend_usd: 2, known_cost_rows: 1, unknown_cost_rows: 1 })).toEqual(partial(2));
    expect(enforcedScopeSpend({ enforced_scope_spend: { models: { m: { spend_usd: 1 } } } }, "models", "m")).toEqual(known(1));
    expect(enforcedScopeSpend({}, "providers", "openai")).toEqual(unknown);
  });
});

describe("thresholds", () => {
  it.each([
    ["a non-positive threshold", known(50), 0, false],
    ["an unknown spend", unknown, 100, null],
    ["a spend at the threshold", known(100), 100, true],
    ["a partial spend over it", partial(120), 100, true],
    ["a partial spend below it", partial(80), 100, null],
    ["a known spend below it", known(80), 100, false],
  ])("%s", (_case, spend, threshold, expected) => {
    expect(thresholdReached(spend, threshold)).toBe(expected);
  });

  it.each([
    [partial(80), 100, 0.8, "≥80.0%"],
    [known(80), 100, 0.8, "80.0%"],
    [partial(150), 100, 1, "100.0%"],
    [known(10), 0, null, "--"],
    [unknown, 100, null, "--"],
  ])("share of %j against %s", (spend, limit, share, text) => {
    expect(shareUsed(spend, limit)).toBe(share);
    expect(percentUsedText(spend, limit)).toBe(text);
  });

  it.each([
    [known(30), 100, "$70.00"],
    [partial(30), 100, "≤$70.00"],
    [partial(130), 100, "$0.00"],
    [unknown, 100, "--"],
  ])("remaining of %j against %s reads %s", (spend, limit, expected) => {
    expect(remainingText(spend, limit)).toBe(expected);
  });
});

describe("runway", () => {
  it.each([
    ["no limit", known(10), 0, known(5), "--"],
    ["nothing remaining", known(100), 100, known(5), "0d"],
    ["an unknown daily spend", known(50), 100, unknown, "--"],
    ["no daily spend", known(50), 100, known(0), "STABLE"],
    ["a partial zero daily spend", known(50), 100, partial(0), "--"],
    ["a partial daily spend", known(50), 100, partial(20), "≤2.5d"],
    ["a ceiling remainder", partial(50), 100, known(20), "≤2.5d"],
    ["ten days or more", known(0), 100, known(5), "20d"],
  ])("with %s reads %s", (_case, spend, limit, daily, expected) => {
    expect(budgetRunway(spend, limit, daily).text).toBe(expected);
  });
});

describe("enforced level and blocking", () => {
  it.each([
    [{ enforcement: false, limit: 100, warning: 50 }, known(200), null],
    [{ enforcement: true, limit: 0, warning: 50 }, known(200), null],
    [{ enforcement: true, limit: 100, warning: 50 }, known(100), "limit"],
    [{ enforcement: true, limit: 100, warning: 50 }, known(60), "warning"],
    [{ enforcement: true, limit: 100, warning: 0 }, known(60), null],
    [{ enforcement: true, limit: 100, warning: 50 }, partial(40), null],
  ])("%j at %j is %s", (budget, spend, expected) => {
    expect(enforcedLevel(budget, spend)).toBe(expected);
  });

  const base = { appMode: "live", killSwitchActive: false, enforcedLimit: 100, cycleSpend: known(100), scopedLimitReached: false };
  it.each([
    ["the limit reached in live mode", base, true],
    ["a demo mode", { ...base, appMode: "sandbox" }, false],
    ["an active kill switch", { ...base, killSwitchActive: true }, false],
    ["a partial spend below the limit", { ...base, cycleSpend: partial(90) }, false],
    ["a scoped limit reached", { ...base, cycleSpend: known(1), scopedLimitReached: true }, true],
  ])("blocks live traffic for %s: %s", (_case, inputs, expected) => {
    expect(budgetBlocked(inputs)).toBe(expected);
  });
});

describe("provider and model alerts", () => {
  const monthly = (limit: number, warning: number, enabled: unknown = true) => ({ budget: { monthly: { enabled, limit, warning } } });
  const limits = {
    providers: { openai: monthly(100, 80), anthropic: monthly(50, 40, false) },
    models: { "gpt-5-4-mini": monthly(20, 10) },
  };
  const spends: Record<string, ReturnType<typeof known> | typeof unknown> = {
    "providers:openai": known(100),
    "providers:anthropic": known(500),
    "models:gpt-5-4-mini": known(15),
  };
  const measure = (group: string, key: string) => spends[`${group}:${key}`];
  const money = (n: number) => formatUsd(n);

  it("raises the provider's limit over a model's warning", () => {
    expect(budgetAlerts(limits, measure, money, null, "(rolling 30 days, as the proxy enforces it)")).toEqual({
      level: "limit",
      title: "Provider limit reached — openai",
      message: "openai spend is at $100.00 of $100.00. (rolling 30 days, as the proxy enforces it)",
      dismissible: false,
      scope: "openai",
    });
  });

  it("raises a warning only when nothing is set yet", () => {
    const warningOnly = { models: limits.models };
    expect(budgetAlerts(warningOnly, measure, money, null)).toMatchObject({
      level: "warning",
      title: "Model warning — gpt-5-4-mini",
      message: "gpt-5-4-mini spend is at $15.00. Warning at $10.00, limit at $20.00.",
      dismissible: true,
    });
    const current: BudgetAlert = { level: "warning", title: "Warning threshold reached", message: "m", dismissible: true };
    expect(budgetAlerts(warningOnly, measure, money, current)).toBe(current);
  });

  it("keeps an existing limit alert and skips scopes without known spend", () => {
    const current: BudgetAlert = { level: "limit", title: "Global enforced block active", message: "m", dismissible: false };
    expect(budgetAlerts(limits, measure, money, current)).toBe(current);
    expect(budgetAlerts(limits, () => unknown, money, null)).toBeNull();
  });
});
