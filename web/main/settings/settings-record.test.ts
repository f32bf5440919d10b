import { describe, expect, it } from "vitest";
import { applyDemoSetting, budgetNumbers, killSwitchSummary, normalizeSettings } from "./settings-record";
import { currentBudgetAlert, normalizeModelId, scopedMoney, shouldEngageKillSwitch } from "./budget-alert";

describe("settings normalisation", () => {
  it.each([
    ["the legacy 50/40 pair", { budget_limit: 50, warning_limit: 40 }, false],
    ["a chosen 60/40 pair", { budget_limit: 60, warning_limit: 40 }, true],
    ["a zero pair", { budget_limit: 0, warning_limit: 0 }, false],
    ["no limits at all", {}, false],
    ["the text yes", { budget_enforcement_enabled: " Yes " }, true],
    ["the text off", { budget_enforcement_enabled: "off", budget_limit: 60 }, false],
    ["a boolean false beside limits", { budget_enforcement_enabled: false, budget_limit: 60 }, false],
    ["a number flag beside the legacy pair", { budget_enforcement_enabled: 1, budget_limit: 50, warning_limit: 40 }, false],
  ])("reads enforcement for %s as %s", (_name, given, expected) => {
    expect(normalizeSettings(given).budget_enforcement_enabled).toBe(expected);
  });

  it("fills defaults and keeps every key the backend sent", () => {
    const settings = normalizeSettings({ extra_key: "kept", ghost_handoff_prompt_template: 7, background_recording: { api_enabled: false } });
    expect(settings).toMatchObject({
      extra_key: "kept",
      budget_limit: 0,
      warning_limit: 0,
      kill_switch_active: false,
      ghost_handoff_prompt_template: "",
      assistant_include_in_monitored_stats: true,
      assistant_enforce_monitored_limits: false,
      background_recording: { enabled: true, frontier_enabled: true, api_enabled: false },
      background_monitoring: false,
    });
    expect(settings.warning_notifications.master_enabled).toBe(true);
  });

  it.each([
    [true, true],
    ["true", true],
    ["yes", false],
    [1, false],
  ])("reads background monitoring %j as %s", (value, expected) => {
    expect(normalizeSettings({ background_monitoring: value }).background_monitoring).toBe(expected);
  });

  it("counts scoped kill switches that are on", () => {
    const settings = normalizeSettings({
      kill_switch_active: true,
      provider_killswitches: { openai: true, google: false },
      model_killswitches: { "gpt-5": true, o3: true },
      project_killswitches: "broken",
    });
    expect(killSwitchSummary(settings)).toEqual({ globalActive: true, providerCount: 1, modelCount: 2, projectCount: 0, scopedActive: 3 });
  });

  it.each([
    ["a warning above the budget", { budget_limit: 10, warning_limit: 15, budget_enforcement_enabled: true }, 10, 10, 10, 10],
    ["a warning without a budget", { budget_limit: 0, warning_limit: 5, budget_enforcement_enabled: true }, 0, 5, 0, 5],
    ["negative values", { budget_limit: -3, warning_limit: -1, budget_enforcement_enabled: true }, 0, 0, 0, 0],
    ["enforcement off", { budget_limit: 10, warning_limit: 8, budget_enforcement_enabled: false }, 10, 8, 0, 0],
  ])("budget numbers with %s", (_name, given, budget, warning, enforcedLimit, enforcedWarning) => {
    expect(budgetNumbers(normalizeSettings(given))).toMatchObject({ configuredBudget: budget, configuredWarning: warning, enforcedLimit, enforcedWarning });
  });
});

describe("demo-mode setting writes", () => {
  it("keeps only masked keys and removes cleared ones", () => {
    const start = normalizeSettings({ api_keys_masked: { google: "AIza...abcd" } });
    const next = applyDemoSetting(start, "api_keys", { openai: "  sk-proj-1234567890wxyz ", google: "" });
    expect(next.api_keys_masked).toEqual({ openai: "sk-p...wxyz" });
    expect(next).not.toHaveProperty("api_keys");
  });

  it("drops a project left without keys", () => {
    const start = normalizeSettings({ project_api_keys_masked: { alpha: { openai: "sk-a...aaaa" } } });
    const next = applyDemoSetting(start, "project_api_keys", { alpha: { openai: "" }, beta: { anthropic: "sk-ant-0000111122223333" } });
    expect(next.project_api_keys_masked).toEqual({ beta: { anthropic: "sk-a...3333" } });
  });

  it("sets any other key as given and normalises", () => {
    expect(applyDemoSetting(normalizeSettings({}), "budget_enforcement_enabled", "on").budget_enforcement_enabled).toBe(true);
  });
});

const enforced = (over: Record<string, unknown> = {}) => normalizeSettings({ budget_limit: 10, warning_limit: 8, budget_enforcement_enabled: true, ...over });

function alertFor(appMode: string, amount: number | null, partial = false, settings = enforced(), stats: unknown = {}) {
  return currentBudgetAlert({ appMode, numbers: budgetNumbers(settings), cycleSpend: { amount, partial }, settings, stats });
}

describe("current budget alert", () => {
  it("raises the live limit with the assistant sentence chosen by its flags", () => {
    expect(alertFor("live", 12)).toEqual({
      level: "limit",
      title: "Global enforced block active",
      dismissible: false,
      message:
        "Current Vexa month spend reached $12.00 of the $10.0000 enforced limit. The kill switch is held active - all outbound API proxy traffic is blocked. Vexa Assistant stays on a separate control-plane lane and remains outside monitored-limit blocking unless you enable assistant enforcement.",
    });
    const both = enforced({ assistant_enforce_monitored_limits: true });
    expect(alertFor("live", 12, false, both)?.message).toContain(" Assistant cloud queries are also blocked");
    const enforceOnly = enforced({ assistant_enforce_monitored_limits: true, assistant_include_in_monitored_stats: false });
    expect(alertFor("live", 12, false, enforceOnly)?.message).toContain("requested but inactive");
  });

  it.each([
    ["live", "Current Vexa month spend is at $8.50 of $10.0000. Warning at $8.0000."],
    ["sandbox", "Demo spend is at $8.50 of $10.0000. Warning at $8.0000."],
  ])("raises a dismissible %s warning", (mode, message) => {
    expect(alertFor(mode, 8.5)).toEqual({ level: "warning", title: "Warning threshold reached", dismissible: true, message });
  });

  it.each([
    ["a partial spend below the warning", 7, true],
    ["an unknown spend", null, false],
    ["a spend below the warning", 7.99, false],
  ])("raises nothing for %s", (_name, amount, partial) => {
    expect(alertFor("live", amount, partial)).toBeNull();
  });

  it("raises nothing with enforcement off, whatever the spend", () => {
    expect(alertFor("live", 1000, false, enforced({ budget_enforcement_enabled: false }))).toBeNull();
  });

  const scoped = {
    providers: { openai: { budget: { monthly: { enabled: true, limit: 5, warning: 4 } } } },
    models: { "gemini-2.5-pro": { budget: { monthly: { enabled: true, limit: 1 } } } },
  };

  it("lets a live scoped limit replace a global warning, measured over the proxy's window", () => {
    const stats = { enforced_scope_spend: { providers: { openai: { spend_usd: 6 } } } };
    const alert = alertFor("live", 8.5, false, enforced({ enforced_limits_v1: scoped }), stats);
    expect(alert).toMatchObject({ level: "limit", scope: "openai", dismissible: false });
    expect(alert?.message).toBe("openai spend is at $6.00 of $5.00. (rolling 30 days, as the proxy enforces it)");
  });

  it("measures a demo model by the costs of every model that normalises the same", () => {
    const stats = {
      providers: {
        google: { cost: 0.2, models: { "Gemini-2.5-Pro-Preview-05-06": { cost: 0.7 }, "gemini-2.5-flash": { cost: 9 } } },
        together: { models: { "models/gemini_2.5_pro": { cost: 0.4 } } },
      },
    };
    const alert = alertFor("showcase", 0, false, enforced({ enforced_limits_v1: scoped }), stats);
    expect(alert).toMatchObject({ level: "limit", scope: "gemini-2.5-pro" });
    expect(alert?.message).toBe("gemini-2.5-pro spend is at $1.10 of $1.00.");
  });

  it.each([
    ["models/gemini-2.5-pro-preview-05-06", "gemini-2-5-pro"],
    ["Claude Sonnet 4.6", "claude-sonnet-4-6"],
    ["gpt-4o-20240806", "gpt-4o"],
    ["o3-2025-04", "o3"],
    ["gemini-exp-1206", "gemini"],
    ["grok-4.20-latest", "grok-4-20"],
    ["claude-3-5-sonnet-20241022", "claude-3-5-sonnet"],
    ["__odd__name--", "odd-name"],
  ])("normalises the model id %s to %s", (id, expected) => {
    expect(normalizeModelId(id)).toBe(expected);
  });

  it.each([
    [0.004, "$0.0040"],
    [0.5, "$0.5000"],
    [12.345, "$12.35"],
  ])("writes scoped money %s as %s", (amount, text) => {
    expect(scopedMoney(amount)).toBe(text);
  });
});

describe("automatic kill switch", () => {
  const base = { appMode: "live", killSwitchActive: false, enforcedLimit: 10, cycleSpend: { amount: 10, partial: true }, alert: null };
  it.each([
    ["a live spend at the limit, partial or not", {}, true],
    ["an already active kill switch", { killSwitchActive: true }, false],
    ["a demo mode", { appMode: "sandbox" }, false],
    ["an unknown spend", { cycleSpend: { amount: null, partial: false } }, false],
    ["enforcement off", { enforcedLimit: 0 }, false],
    [
      "a scoped limit",
      { cycleSpend: { amount: 1, partial: false }, alert: { level: "limit" as const, title: "", message: "", dismissible: false, scope: "openai" } },
      true,
    ],
  ])("engages for %s: %s", (_name, over, expected) => {
    expect(shouldEngageKillSwitch({ ...base, ...over })).toBe(expected);
  });
});
