import { describe, expect, it } from "vitest";
import { resolveProjectScopeView } from "../../useCockpitProjectScope/project-scope/index";
import { resolveGhostScope } from "../../vexa-doctor-snapshot/index";
import { buildGhostView, ghostGaugeReading, ghostWindowSize, latencyText, rpmText, type GhostViewInput } from "../index";

const NOW = Date.parse("2026-01-02T12:00:00Z");

const gauge = {
  mode: "live",
  state: "SELECTED",
  posture: "HEALTHY",
  monitored_page: {
    provider: "chatgpt",
    url_host: "chatgpt.com",
    url_path_head: "/c/abc",
    conversation_id: "abc",
    selected_page_id: "p1",
    title_trunc: "Trip plan",
    identity_confidence: 1,
    signal_confidence: 1,
    updated_ts: NOW - 3000,
    score: 92.4,
    runner_up_score: 20.6,
  },
};
const lowerBound62 = {
  page_id: "p1",
  confidence: "observed",
  provider: "openai",
  model: "gpt-5.3",
  conversationId: "abc",
  estimatedTokens: 79_360,
  size_evidence: { evidence_source: "dom_visible_lower_bound", evidence_confidence: "partial_lower_bound" },
};
const projects = { Alpha: { active: true, spent: 12, limit: 20, providers: { openai: { requests: 7, cost: 12 } } } };

function view(
  data: Record<string, unknown>,
  extra: Partial<GhostViewInput> = {},
  scopeArgs: { ghostScope?: string; ghostProjectMode?: string; ghostProjectName?: string } = {},
) {
  const appMode = "showcase";
  const scope = resolveGhostScope({ appMode, ghostScope: "overview", ghostProjectMode: "auto", projects, ...scopeArgs });
  const projectView = resolveProjectScopeView(
    projects,
    scope.kind === "project" ? { mode: "project", projectName: scope.effectiveProjectName } : { mode: "all" },
    appMode,
  );
  return buildGhostView({
    data: { projects, ...data },
    appMode,
    scope,
    projectView,
    preset: "balanced",
    lines: ["spend", "today", "budget", "sharedModel", "ctxPressure"],
    gaugeMode: "contextPressure",
    profile: "balanced",
    pressureMemory: null,
    contextFloor: null,
    groundedModel: null,
    contextExpanded: false,
    displayPrefs: {},
    nowMs: NOW,
    ...extra,
  });
}
const lineOf = (v: ReturnType<typeof view>, kind: string) => v.lines.find((l) => l.kind === kind)!;

describe("ghost lines", () => {
  it("reads UNKNOWN · UNKNOWN without a monitored page, with a dimmed gauge", () => {
    const v = view({ contextGauge: null });
    expect(lineOf(v, "ctxPressure").display).toBe("UNKNOWN · UNKNOWN");
    expect(v.gauge.dimmed).toBe(true);
    expect(v.tracking.display).toBe("UNAVAILABLE · UNKNOWN (UNKNOWN)");
  });

  it("gives a failed showcase status request as the CONTEXT reason, as its WHY line does", () => {
    // The demo data carries the active browser model but no pressure reading.
    const failed = {
      contextGauge: null,
      contextGaugeSyncError: "background status 500",
      frontierContextPressure: null,
      frontierActiveModel: { status: "active", provider: "anthropic", model: "claude-sonnet-4" },
    };
    const v = view(failed, { lines: ["ctxPressure", "ctxReason"] });
    expect(lineOf(v, "ctxPressure").title).toContain("Reason: Context status request failed: background status 500.");
    expect(lineOf(v, "ctxPressure").title).not.toContain("context pressure is available");
    expect(v.gauge.title).toContain("Reason: Context status request failed: background status 500.");
    expect(lineOf(v, "ctxReason").display).toContain("background status 500");
  });

  it("reads a 62% lower bound as HANDOFF SOON ≥62%", () => {
    const v = view({ contextGauge: gauge, frontierContextPressure: lowerBound62 });
    const context = lineOf(v, "ctxPressure");
    expect(context.display).toBe("HANDOFF SOON ≥62%");
    expect(context.color).toBe("#FCD34D");
    expect(context.title.startsWith("Evidence: source-limited. Operational handoff guidance: HANDOFF SOON.")).toBe(true);
    expect(v.gauge.ratio).toBeCloseTo(0.62);
  });

  it("expands the CONTEXT line after a page change", () => {
    const v = view({ contextGauge: gauge, frontierContextPressure: lowerBound62 }, { contextExpanded: true });
    expect(lineOf(v, "ctxPressure").display).toBe("HANDOFF SOON ≥62% · SELECTED · Trip plan · chatgpt.com · VISIBLE DOM LOWER BOUND");
  });

  it("shows the context readout lines in the Context preset", () => {
    const v = view(
      { contextGauge: gauge, frontierContextPressure: lowerBound62 },
      { preset: "context", lines: ["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"] },
    );
    expect(v.lines.map((l) => l.label)).toEqual(["CONTEXT", "PAGE", "USE", "READY", "EVIDENCE"]);
    expect(v.lines.map((l) => l.display)).toEqual(["LIVE · ChatGPT", "Trip plan · /c/abc", "≥62% observed", "HANDOFF SOON", "Fresh 3s · High"]);
  });

  it.each([
    [0.4, "0.4"],
    [12.6, "13"],
    [0, "0"],
  ])("writes RPM %s as %s", (rpm, text) => {
    expect(rpmText(rpm)).toBe(text);
  });

  it.each([
    [950, "950ms"],
    [1250, "1.3s"],
    [0, "—"],
  ])("writes latency %s as %s", (ms, text) => {
    expect(latencyText(ms)).toBe(text);
  });

  it("reads the mode-wide lines as unavailable in a project scope", () => {
    const v = view(
      { liveRPM: 3, liveLatency: 400 },
      { lines: ["rpm", "latency", "spend", "requests", "today"] },
      { ghostScope: "project", ghostProjectMode: "manual", ghostProjectName: "Alpha" },
    );
    const mode = "Mode-wide metric: it is not tracked per project, so a project or No Project scope shows it as unavailable.";
    expect(lineOf(v, "rpm")).toMatchObject({ display: "—", title: mode });
    expect(lineOf(v, "latency")).toMatchObject({ display: "—", title: mode });
    expect(lineOf(v, "spend").display).toBe("$12.00");
    expect(lineOf(v, "requests").display).toBe("7");
    expect(lineOf(v, "today").title).toBe("Today's spend is recorded mode-wide only, not per project. Overview shows the mode-wide TODAY.");
  });

  it.each([
    [false, 100, 85, "OFF"],
    [true, 100, 85, "$15.00"],
    [true, 0, 85, "OFF"],
    [true, 100, null, "—"],
  ])("shows the remaining budget (enforced %s, limit %s, spent %s) as %s", (enforced, limit, spent, display) => {
    const v = view({ budgetEnforcementEnabled: enforced, budgetLimit: limit, budgetSpend: spent }, { lines: ["budget"] });
    expect(lineOf(v, "budget").display).toBe(display);
  });

  it("colours a nearly used budget amber", () => {
    const v = view({ budgetEnforcementEnabled: true, budgetLimit: 100, budgetSpend: 85 }, { lines: ["budget"] });
    expect(lineOf(v, "budget").color).toBe("#FCD34D");
  });

  it("drops unknown line kinds and shows no lines in the Agent preset", () => {
    expect(view({}, { lines: ["spend", "bogus", "today"] }).lines.map((l) => l.kind)).toEqual(["spend", "today"]);
    expect(view({}, { preset: "agent" }).lines).toEqual([]);
  });
});

describe("ghost gauge", () => {
  const visual = view({}).visual;
  it.each([
    [0.9, "#F87171", "Monthly budget used 90%. Red: ratio is above 85%."],
    [0.7, "#FCD34D", "Monthly budget used 70%. Amber: ratio is between 60% and 85%."],
    [0.2, "#6EE7B7", "Monthly budget used 20%. Green: ratio is below 60%."],
  ])("colours a budget share of %s", (share, color, title) => {
    const reading = ghostGaugeReading({
      mode: "globalBudgetUsed",
      visual,
      data: { budgetEnforcementEnabled: true, budgetLimit: 100, budgetSpend: share * 100 },
      projectScoped: false,
      projectView: null,
    });
    expect(reading).toMatchObject({ color, title, ratio: share });
  });

  it("reads the budget share as unavailable without enforcement", () => {
    const reading = ghostGaugeReading({ mode: "globalBudgetUsed", visual, data: { budgetEnforcementEnabled: false }, projectScoped: false, projectView: null });
    expect(reading.title).toBe("Monthly budget used unavailable. Neutral: no reliable ratio is available.");
  });

  it("is hidden when off", () => {
    expect(ghostGaugeReading({ mode: "off", visual, data: {}, projectScoped: false, projectView: null })).toMatchObject({ hidden: true, title: "Gauge off" });
  });
});

describe("window size", () => {
  it.each([
    [false, false, 0, 260, 180],
    [true, false, 0, 204, 136],
    [false, true, 2, 260, 280],
    [true, true, 2, 204, 220],
    [false, true, 0, 260, 228],
  ])("compact %s, tracker %s with %s rows is %s x %s", (compact, trackerShown, trackerRows, width, height) => {
    expect(ghostWindowSize({ compact, trackerShown, trackerRows })).toEqual({ width, height });
  });
});
