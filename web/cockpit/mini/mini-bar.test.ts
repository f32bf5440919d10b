import { describe, expect, it } from "vitest";
import { defaultFormWidth, enforcedAlertLevel, miniDemoSnapshot, miniLanes, miniSyncAge, needsResize, policyChip, spendTone } from "./mini-bar";
import { normalizeCockpitDisplayPrefs } from "../../modules/useCockpitProjectScope/display-prefs/index";
import { SURFACE_RULES, projectSurfaceCells } from "../../modules/cockpit-surface-capabilities/index";

describe("mini bar", () => {
  it.each([
    ["the worked example", { scopeText: "x".repeat(20), modelShown: true, spendLanes: 1, metricLanes: 2, alertBanner: false, policyChip: false }, 604],
    ["an empty bar", { scopeText: "", modelShown: false, spendLanes: 0, metricLanes: 0, alertBanner: false, policyChip: false }, 300],
    ["a short scope chip", { scopeText: "GLOBAL", modelShown: false, spendLanes: 2, metricLanes: 1, alertBanner: false, policyChip: true }, 457],
    ["everything at once", { scopeText: "x".repeat(60), modelShown: true, spendLanes: 3, metricLanes: 3, alertBanner: true, policyChip: true }, 800],
  ])("sizes the default form for %s", (_name, input, width) => {
    expect(defaultFormWidth(input)).toBe(width);
  });

  it.each([
    [{ killSwitchActive: true, budgetEnforcementEnabled: true, currentBudgetAlert: { level: "warning" } }, "Guarded / Warning", "#FCA5A5"],
    [{ budgetEnforcementEnabled: true, currentBudgetAlert: { level: "warning", scope: "openai" } }, "Warning", "#FCD34D"],
    [{ budgetEnforcementEnabled: true, currentBudgetAlert: { level: "limit" } }, "Limit", "#FCA5A5"],
    [{ killSwitchActive: true }, "Guarded", "#FCA5A5"],
  ])("builds the policy chip of %j", (snapshot, label, tone) => {
    expect(policyChip(snapshot)).toMatchObject({ label, tone });
  });

  it("raises no budget alert while enforcement is off", () => {
    const snapshot = { budgetEnforcementEnabled: false, currentBudgetAlert: { level: "limit" } };
    expect(enforcedAlertLevel(snapshot)).toBeNull();
    expect(policyChip(snapshot)).toBeNull();
  });

  it("names the scope of a budget alert, defaulting to the global budget", () => {
    expect(policyChip({ budgetEnforcementEnabled: true, currentBudgetAlert: { level: "limit" } })?.title).toBe("Budget limit reached for global/system budget");
  });

  it("takes the explicit model cells over the shared one and labels the spend lanes", () => {
    const cell = (id: string) => ({ id, label: id, value: "v", tone: "t" });
    const lanes = miniLanes([cell("CurrentModel"), cell("ApiActiveModel"), cell("Spend"), cell("ProjectSpend"), cell("Defcon")], true);
    expect(lanes.models.map((c) => c.id)).toEqual(["ApiActiveModel"]);
    expect(lanes.spend.map((c) => c.label)).toEqual(["CYCLE", "ALL PROJECTS"]);
    expect(lanes.metrics.map((c) => c.id)).toEqual(["Defcon"]);
    expect(miniLanes([cell("CurrentModel")], false).models.map((c) => c.id)).toEqual(["CurrentModel"]);
  });

  it.each([
    [500, null, true],
    [501, 500, false],
    [502, 500, true],
  ])("asks for width %d after %s: %s", (wanted, last, expected) => {
    expect(needsResize(wanted, last)).toBe(expected);
  });

  it.each([
    [null, true, "rgba(255,255,255,0.5)"],
    [{ budgetEnforcementEnabled: true, budgetLimit: 100, budgetSpend: 100 }, true, "#F87171"],
    [{ budgetEnforcementEnabled: false, budgetLimit: 100, budgetSpend: 100 }, true, "#E2E8F0"],
    [{ killSwitchActive: true }, true, "#F87171"],
    [{}, false, "#C4B5FD"],
  ])("tones the spend of %j", (snapshot, live, tone) => {
    expect(spendTone(snapshot, live, "#C4B5FD")).toBe(tone);
  });
});

describe("mini default form lanes", () => {
  const rendered = (overrides: Record<string, unknown>) =>
    projectSurfaceCells("mini", normalizeCockpitDisplayPrefs(overrides), SURFACE_RULES, { visualFormId: "default" }).rendered.map((e) => e.id);

  it.each([
    ["Requests alone", { showRequests__mini: true }, ["CurrentModel", "Spend", "Requests"]],
    ["Requests after DEFCON", { showDefcon__mini: true, showRequests__mini: true }, ["CurrentModel", "Spend", "Defcon", "Requests"]],
    [
      "a fourth metric lane",
      { showDefcon__mini: true, showRPM__mini: true, showTPM__mini: true, showRequests__mini: true },
      ["CurrentModel", "Spend", "Defcon", "RPM"],
    ],
    [
      "explicit models in place of the shared one",
      { showCurrentModel__mini: false, showApiActiveModel__mini: true, showRequests__mini: true },
      ["Spend", "Requests", "ApiActiveModel"],
    ],
  ])("draws %s", (_name, overrides, ids) => {
    expect(rendered(overrides)).toEqual(ids);
  });
});

describe("mini sync and demo snapshot", () => {
  it.each([
    [0, 5_000, "--"],
    [1_000, 5_400, "4s"],
    [1_000, 181_000, "3m"],
  ])("reads a sync at %d seen at %d as %s", (last, now, text) => {
    expect(miniSyncAge(last, now)).toBe(text);
  });

  it("marks the demo snapshot synced at its build, with no sync error and no delivery posture", () => {
    const snap = miniDemoSnapshot({ isLive: false, isDemo: true, totalSpend: 12, notificationSummary: { label: "DEMO MODE" } }, 42);
    expect(snap).toMatchObject({ isLive: false, isDemo: true, totalSpend: 12, lastSyncMs: 42, syncError: null, notificationSummary: null });
  });
});
