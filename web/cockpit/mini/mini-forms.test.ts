import { describe, expect, it } from "vitest";
import { resolveProjectScopeView } from "../../modules/useCockpitProjectScope/project-scope/index";
import { globalSpendDisplay, scopeChip, type CellValue } from "../../modules/cockpit-surface-capabilities/index";
import { buildContextGaugeReading } from "../../modules/ghost-surface-state/index";
import {
  apertureDial,
  apertureLanes,
  apertureWidth,
  arcPath,
  callCostText,
  contextLine,
  horizonBudgetGauge,
  horizonContextGauge,
  horizonWidth,
  miniHero,
  prismMetrics,
  prismRail,
  prismWidth,
  railMode,
  readableValue,
  utilityLane,
  vectorHeroFont,
  vectorWidth,
} from "./mini-forms";

const cell = (id: string, value: string, extra: Partial<CellValue> = {}): CellValue => ({ id, label: id.toUpperCase(), value, tone: "#E2E8F0", ...extra });
const PROJECTS = { Atlas: { name: "Atlas", spend: 12.5, spend_verified: true }, Beacon: { name: "Beacon" } };
const globalView = resolveProjectScopeView(PROJECTS, { mode: "global" }, "live");
const projectView = resolveProjectScopeView(PROJECTS, { mode: "project", projectName: "Atlas" }, "showcase");
const allView = resolveProjectScopeView(PROJECTS, { mode: "all" }, "live");
const noProjects = resolveProjectScopeView({}, { mode: "global" }, "live");

function hero(view = noProjects, badgeActive = false, total: number | null = 42) {
  const global = globalSpendDisplay(total, view);
  return miniHero({
    view,
    badgeActive,
    chip: scopeChip(view, { globalIsEverything: global.includesProjectTotals }),
    global,
    totalSpend: total,
    spendTone: "#E2E8F0",
  });
}

describe("mini form widths", () => {
  it.each([
    ["a 13-character hero", "$1,234,567.89", 398],
    ["a short hero", "$4.20", 380],
    ["a very long hero", "x".repeat(40), 420],
  ])("sizes the vector form for %s", (_name, value, width) => {
    expect(vectorWidth(value)).toBe(width);
  });

  it.each([
    [{ readouts: 3, modelShown: true, policyChip: true }, 746],
    [{ readouts: 5, modelShown: true, policyChip: true }, 746],
    [{ readouts: 0, modelShown: false, policyChip: false }, 430],
  ])("sizes the horizon form for %j", (input, width) => {
    expect(horizonWidth(input)).toBe(width);
  });

  it.each([
    [
      "the plain lens",
      { modelShown: false, activityLane: false, policyChip: false, scopeLabel: "GLOBAL", heroValue: "$4.20", financialValue: "$4.20", contextState: "DEMO" },
      696,
    ],
    [
      "model, activity and chip",
      { modelShown: true, activityLane: true, policyChip: true, scopeLabel: "GLOBAL", heroValue: "$4.20", financialValue: "$4.20", contextState: "DEMO" },
      800,
    ],
    [
      "long texts",
      {
        modelShown: false,
        activityLane: false,
        policyChip: false,
        scopeLabel: "x".repeat(20),
        heroValue: "x".repeat(12),
        financialValue: "x".repeat(9),
        contextState: "HANDOFF SOON",
      },
      696 + 20 + 15 + 21 + 18,
    ],
  ])("sizes the aperture form for %s", (_name, input, width) => {
    expect(apertureWidth(input)).toBe(width);
  });

  it("sizes the prism form from its hero, metrics, model and chip", () => {
    // hero max(18 + 8.8 x 6 -> 72 floor, 18 + 4.6 x 6 -> 54 floor) + 26 = 98; one metric
    // max(8 + 4.2 x 3 -> 32 floor, 8 + 6.2 x 2 -> 36 floor) = 36; model 64 floor; chip 12 + 5.6 x 4 -> 38 floor.
    const width = prismWidth({
      heroValue: "$42.00",
      compact: false,
      scopeLabel: "GLOBAL",
      metrics: [{ label: "RPM", value: "12" }],
      modelLabels: ["GPT"],
      policyLabel: "Warn",
    });
    expect(width).toBe(98 + 36 + 18 + 38 + 10 + 64 + 10 + 28 + 14);
    expect(prismWidth({ heroValue: "", compact: false, scopeLabel: "", metrics: [], modelLabels: [], policyLabel: null })).toBe(190);
  });

  it.each([
    ["$4.20", false, false, true, 24],
    ["$12,345.67", false, false, true, 22],
    ["$12,345.6789", false, false, false, 31],
    ["NO PROJECT", true, false, false, 20],
    ["LIVE N/A", false, true, true, 22],
  ])("gives the vector hero %s a font size", (value, waiting, compact, withContext, size) => {
    expect(vectorHeroFont(value, waiting, compact, withContext)).toBe(size);
  });
});

describe("mini hero", () => {
  it("shows the global spend under the scope label outside any project view", () => {
    expect(hero()).toMatchObject({ scopeLabel: "GLOBAL", value: "$42.00", tone: "#E2E8F0", waiting: false });
    // Projects without verified aggregate spend: the visible total is Vexa's own.
    expect(hero(globalView).scopeLabel).toBe("VEXA TOTAL");
  });

  it("names the selected project and its verified spend", () => {
    const h = hero(projectView, true);
    expect(h.scopeLabel).toBe("ATLAS");
    expect(h.spendCellId).toBe("ProjectSpend");
  });

  it("waits for a project in a project view without one", () => {
    const none = resolveProjectScopeView(PROJECTS, { mode: "project", projectName: "Gone" }, "live");
    expect(hero(none, true)).toMatchObject({ scopeLabel: "PROJECT VIEW", value: "NO PROJECT", waiting: true });
  });

  it("keeps an unknown total unknown", () => {
    expect(hero(globalView, false, null).value).toBe("--");
  });
});

describe("vector utility lane and context line", () => {
  const base = { killSwitchActive: false, alertLevel: null, badgeActive: false, view: globalView, totalRequests: null, live: true, modeLabel: "LIVE" } as const;
  it.each([
    ["a kill switch", { killSwitchActive: true, totalRequests: 5 }, "KILL ACTIVE", "CALLS"],
    ["a budget limit", { alertLevel: "limit" as const }, "BUDGET LIMIT", "Awaiting data"],
    ["a warning in showcase", { alertLevel: "warning" as const, live: false, modeLabel: "SHOWCASE" }, "BUDGET WARNING", "SHOWCASE"],
    [
      "a project view without a project",
      { badgeActive: true, view: resolveProjectScopeView(PROJECTS, { mode: "project", projectName: "Gone" }, "live") },
      null,
      "Select project",
    ],
    ["no requests yet", { totalRequests: 0 }, null, "Awaiting data"],
  ])("reads %s", (_name, change, status, label) => {
    const lane = utilityLane({ ...base, ...change });
    expect(lane.status?.label ?? null).toBe(status);
    expect(lane.label).toBe(label);
  });

  it.each([
    [0.5, "$0.50"],
    [0.0042, "$0.0042"],
    [0.00042, "$0.000420"],
    [0, "$0.00"],
  ])("writes a call cost of %d as %s", (cost, text) => {
    expect(callCostText(cost)).toBe(text);
  });

  it.each([
    [
      "cost, model and the routed project",
      { latestCallCost: 0.031, models: [cell("CurrentModel", "GPT-5")], demo: true, view: projectView, latestProjectName: "Atlas", projectCount: 2 },
      "LAST $0.03 · GPT-5 · routed here",
      "rgba(255,255,255,0.52)",
    ],
    [
      "all projects with a latest one",
      { latestCallCost: null, models: [cell("CurrentModel", "Detecting...")], demo: false, view: allView, latestProjectName: "Beacon", projectCount: 2 },
      "2 proj · Beacon",
      "rgba(255,255,255,0.36)",
    ],
    [
      "one project",
      {
        latestCallCost: null,
        models: [],
        demo: false,
        view: resolveProjectScopeView({ Atlas: {} }, { mode: "all" }, "live"),
        latestProjectName: null,
        projectCount: 1,
      },
      "1 project",
      "rgba(255,255,255,0.36)",
    ],
    [
      "a model alone",
      {
        latestCallCost: 0,
        models: [cell("ApiActiveModel", "--"), cell("FrontierActiveModel", "Claude Opus", { tone: "#67E8F9" })],
        demo: false,
        view: globalView,
        latestProjectName: null,
        projectCount: 0,
      },
      "Claude Opus",
      "#67E8F9",
    ],
  ])("joins %s", (_name, input, text, tone) => {
    expect(contextLine(input)).toEqual({ text, tone });
  });

  it("has no context line without any part", () => {
    expect(contextLine({ latestCallCost: null, models: [], demo: false, view: globalView, latestProjectName: null, projectCount: 0 })).toBeNull();
  });
});

describe("aperture lanes and dial", () => {
  it("puts the project spend in the financial lane and requests in the activity lane", () => {
    const lanes = apertureLanes([cell("Defcon", "D3", { defconLevel: 3 }), cell("Requests", "42"), cell("ProjectSpend", "$12.50"), cell("Spend", "$40.00")]);
    expect(lanes.hero).toMatchObject({ label: "PROJECT", subLabel: "SPEND / PROJECT" });
    expect(lanes.second).toMatchObject({ label: "REQUESTS", subLabel: "REQUESTS / TOTAL" });
  });

  it("falls back to the DEFCON level when no activity cell exists", () => {
    const lanes = apertureLanes([cell("Spend", "$40.00"), cell("Defcon", "D2", { defconLevel: 2 })]);
    expect(lanes.hero).toMatchObject({ label: "SPEND", subLabel: "SPEND / CYCLE" });
    expect(lanes.second).toMatchObject({ label: "DEFCON", subLabel: "DEFCON / ELEVATED" });
  });

  it("gates the dial in the demo modes and admits when nothing is known", () => {
    expect(apertureDial(true, null)).toMatchObject({ short: "SIM", detail: "context gated", dimmed: true });
    expect(apertureDial(false, null)).toMatchObject({ state: "UNKNOWN", short: "UNK", detail: "unavailable" });
  });

  it("reads a live pressure signal and never claims exact remaining context", () => {
    const reading = buildContextGaugeReading({
      pressure: { has_signal: true, confidence: "observed", observed_fill_ratio: 0.64, provider: "openai", model: "gpt-5" },
    });
    const dial = apertureDial(false, reading);
    expect(dial.label).toBe("CONTEXT");
    expect(dial.title.endsWith("Does not claim exact live remaining context.")).toBe(true);
  });
});

describe("horizon gauges", () => {
  const budget = { live: true, enforcement: true, limit: 100, monthSpend: 80, monthSpendPartial: false, alertLevel: null, spendTone: "#E2E8F0" } as const;
  it.each([
    ["an enforced budget", {}, "80%", "#E2E8F0"],
    ["a partial month", { monthSpendPartial: true }, "≥80%", "#E2E8F0"],
    ["a warning", { alertLevel: "warning" as const }, "80%", "#FCD34D"],
    ["a limit", { alertLevel: "limit" as const, monthSpend: 120 }, "120%", "#FCA5A5"],
    ["enforcement off", { enforcement: false }, "--", "rgba(255,255,255,0.34)"],
    ["an unknown month", { monthSpend: null }, "--", "rgba(255,255,255,0.34)"],
  ])("reads the budget gauge for %s", (_name, change, value, tone) => {
    const gauge = horizonBudgetGauge({ ...budget, ...change });
    expect([gauge.value, gauge.tone]).toEqual([value, tone]);
  });

  it("gates the context gauge in the demo modes and shows UNAV without evidence", () => {
    expect(horizonContextGauge(true, "#C4B5FD", null)).toMatchObject({ value: "SIM", tone: "#C4B5FD", ratio: null });
    expect(horizonContextGauge(false, "#6EE7B7", null)).toMatchObject({ value: "UNAV", ratio: null });
  });

  it("draws no value arc shorter than a tenth of a pixel", () => {
    expect(arcPath(19, 16, 0)).toBeNull();
    expect(arcPath(19, 16, 0.5)).not.toBeNull();
  });
});

describe("prism pulse rail", () => {
  it.each([
    [{ enableMiniPrismPulseRailOnly: true, enableMiniPrismPulseRail: true }, "prism", "rail-only"],
    [{ enableMiniPrismPulseRail: true }, "prism", "rail"],
    [{}, "prism", "off"],
    [{ enableMiniPrismPulseRailOnly: true }, "horizon", "off"],
  ])("takes the rail mode of %j in the %s form", (prefs, form, mode) => {
    expect(railMode(prefs, form)).toBe(mode);
  });

  it.each([
    ["$4.20", true],
    ["D3", true],
    ["--", false],
    ["N/A", false],
    ["Detecting...", false],
    ["- . -", false],
    ["", false],
  ])("counts %j as readable: %s", (value, readable) => {
    expect(readableValue(value)).toBe(readable);
  });

  it("takes the policy, the spend and readable metrics, at most four and no duplicates", () => {
    const h = hero();
    const rail = prismRail({
      policyLabel: "Warning",
      hero: h,
      metrics: [cell("Defcon", "--", { defconLevel: 3 }), cell("RPM", "--"), cell("Requests", "42"), cell("TPM", "9k"), cell("Requests", "42")],
      modeLabel: "showcase",
      live: false,
    });
    expect(rail.steps.map((s) => s.id)).toEqual(["POLICY", "SPEND", "Defcon", "Requests"]);
    expect(rail.modeLabel).toBe("SHOWCASE");
    expect(rail.quarantined).toBe(true);
    expect(rail.playbackKey).toBe("SHOWCASE|POLICY=Warning|SPEND=$42.00|Defcon=3|Requests=42");
  });

  it("has nothing to play when nothing is readable", () => {
    const rail = prismRail({ policyLabel: null, hero: { ...hero(), waiting: true }, metrics: [cell("RPM", "--")], modeLabel: "LIVE", live: true });
    expect(rail.steps).toEqual([]);
    expect(rail.playbackKey).toBe("");
  });

  it("leaves out a metric that repeats the hero's spend", () => {
    const h = hero();
    expect(prismMetrics([cell("Spend", "$42.00"), cell("DailySpend", "$3.00"), cell("RPM", "2")], h).map((c) => c.id)).toEqual(["DailySpend", "RPM"]);
  });
});
