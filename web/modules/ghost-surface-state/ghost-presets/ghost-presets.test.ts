import { describe, expect, it } from "vitest";
import {
  applyGhostPreset,
  applyStoredGhostPrefs,
  BALANCED_LINES,
  ghostPrefsPayload,
  migrateGhostLines,
  nextGaugeMode,
  nextGhostPreset,
  presetAriaLabel,
  presetTitle,
  shouldQuietGhost,
  toggleGhostLine,
} from "../index";

describe("presets", () => {
  it.each([
    ["balanced", "api"],
    ["api", "context"],
    ["context", "agent"],
    ["agent", "balanced"],
    ["dev", "balanced"],
    ["nonsense", "api"],
  ])("cycles %s to %s", (from, to) => {
    expect(nextGhostPreset(from)).toBe(to);
  });

  it.each([
    ["context", "off", "contextPressure", ["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"]],
    ["api", "off", "off", ["spend", "today", "apiModel", "rpm", "latency"]],
    ["dev", "off", "contextPressure", ["ctxIdentity", "ctxSignal", "ctxScore", "ctxReason", "ctxState"]],
    ["agent", "globalBudgetUsed", "globalBudgetUsed", null],
    ["whatever", "off", "off", [...BALANCED_LINES]],
  ])("applies %s with the gauge %s", (preset, gauge, gaugeMode, lines) => {
    const result = applyGhostPreset({ preset, currentGaugeMode: gauge as never });
    expect(result.gaugeMode).toBe(gaugeMode);
    expect(result.lines === null ? null : [...result.lines]).toEqual(lines);
    expect(result.scope).toBe("overview");
  });

  it("keeps a manually chosen project scope", () => {
    expect(applyGhostPreset({ preset: "api", currentGaugeMode: "off", preserveProjectScope: true }).scope).toBe("project");
  });

  it("titles the presets", () => {
    expect(presetTitle("balanced")).toBe("Preset: BALANCED — Spend, today, remaining, active source + model, context pressure. Click to cycle presets.");
    expect(presetTitle("dev")).toBe("Preset: DEV — Dev internals: identity, signal, score, reason, raw state. Click to return to Balanced.");
    expect(presetAriaLabel("agent")).toBe("AGENT display. Press Enter or Space to show BALANCED.");
  });

  it.each([
    ["off", "contextPressure"],
    ["contextPressure", "globalBudgetUsed"],
    ["globalBudgetUsed", "projectBudgetUsed"],
    ["projectBudgetUsed", "off"],
    ["bogus", "contextPressure"],
  ])("cycles the gauge %s to %s", (from, to) => {
    expect(nextGaugeMode(from)).toBe(to);
  });
});

describe("metric lines", () => {
  it("refuses to remove the last line and to add a sixth", () => {
    expect(toggleGhostLine(["spend"], "spend")).toEqual({ lines: ["spend"], changed: false });
    expect(toggleGhostLine([...BALANCED_LINES], "rpm")).toEqual({ lines: [...BALANCED_LINES], changed: false });
    expect(toggleGhostLine(["spend", "today"], "spend")).toEqual({ lines: ["today"], changed: true });
    expect(toggleGhostLine(["spend"], "rpm")).toEqual({ lines: ["spend", "rpm"], changed: true });
  });

  it.each([
    [["spend", "today", "budget", "defcon", "ctxPressure"], [...BALANCED_LINES]],
    [
      ["rpm", "today", "budget", "defcon", "ctxPressure", "latency"],
      ["rpm", "today", "budget", "defcon", "ctxPressure"],
    ],
    ["spend", []],
  ])("migrates the stored list %j", (stored, lines) => {
    expect(migrateGhostLines(stored)).toEqual(lines);
  });
});

describe("stored preferences", () => {
  it("keeps the lines, preset and profile of another mode but not its scope", () => {
    const state = applyStoredGhostPrefs(
      {
        scopeAppMode: "showcase",
        scope: "project",
        projectScopeMode: "manual",
        projectName: "Alpha",
        preset: "api",
        handoffThresholdProfile: "aggressive",
        overviewLines: ["rpm", "spend"],
      },
      "live",
    );
    expect(state).toMatchObject({
      scope: "overview",
      projectScopeMode: "auto",
      projectName: null,
      preset: "api",
      handoffThresholdProfile: "aggressive",
      overviewLines: ["rpm", "spend"],
    });
  });

  it.each([
    [{ projectName: "Alpha" }, "manual", "Alpha"],
    [{ projectName: "" }, "all", null],
    [{}, "auto", null],
    [{ projectName: "Alpha", projectScopeMode: "none" }, "none", "Alpha"],
  ])("reads the project mode of %j as %s", (stored, mode, name) => {
    const state = applyStoredGhostPrefs({ scopeAppMode: "live", ...stored }, "live");
    expect(state.projectScopeMode).toBe(mode);
    expect(state.projectName).toBe(name);
  });

  it("takes the switches only in their non-default direction and the older visibleLines", () => {
    const state = applyStoredGhostPrefs(
      { showProfileBadge: "no", quietGhost: true, compactGhost: 1, ornamentalMotion: false, visibleLines: ["rpm"], gaugeMode: "sideways" },
      "live",
    );
    expect(state).toMatchObject({
      showProfileBadge: true,
      quietGhost: true,
      compactGhost: false,
      ornamentalMotion: false,
      overviewLines: ["rpm"],
      gaugeMode: "contextPressure",
    });
  });

  it("saves all thirteen keys in order with the current mode", () => {
    const payload = ghostPrefsPayload(applyStoredGhostPrefs(null, "live"), "sandbox");
    expect(Object.keys(payload)).toEqual([
      "scope",
      "preset",
      "gaugeMode",
      "handoffThresholdProfile",
      "showProfileBadge",
      "quietGhost",
      "compactGhost",
      "projectScopeMode",
      "projectName",
      "scopeAppMode",
      "ornamentalMotion",
      "overviewLines",
      "projectLines",
    ]);
    expect(payload.scopeAppMode).toBe("sandbox");
  });
});

describe("quiet ghost", () => {
  const calm = {
    quietMode: true,
    hovered: false,
    menuOpen: false,
    quickActionsOpen: false,
    healthViewOpen: false,
    riskState: "OK",
    riskEscalated: false,
    feedbackVisible: false,
  };
  it.each([
    ["calm", {}, true],
    ["off", { quietMode: false }, false],
    ["hovered", { hovered: true }, false],
    ["menu open", { menuOpen: true }, false],
    ["feedback showing", { feedbackVisible: true }, false],
    ["WATCH", { riskState: "WATCH" }, false],
    ["HANDOFF NOW", { riskState: "HANDOFF_NOW" }, false],
    ["UNKNOWN", { riskState: "UNKNOWN" }, true],
  ])("fades when %s: %s", (_what, change, quiet) => {
    expect(shouldQuietGhost({ ...calm, ...change })).toBe(quiet);
  });
});
