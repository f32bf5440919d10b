import { describe, expect, it } from "vitest";
import { DEFAULT_COCKPIT_DISPLAY_PREFS, DISPLAY_SWITCH_DEFAULTS, cellSelection, cockpitDisplayPrefsEqual, normalizeCockpitDisplayPrefs } from "./prefs-record";

const CANONICAL_KEYS = [
  ...Object.keys(DISPLAY_SWITCH_DEFAULTS).filter((k) => k !== "horizonFullLaidBack"),
  "horizonFullLaidBack",
  "frontierInteractionModeDisplay",
  "showFrontierFastIndicator",
  "stripVisualForm",
  "hudVisualForm",
  "miniVisualForm",
  "fullVisualForm",
  "cockpitAppearanceBackground",
  "cockpitMiniShellMaterial",
  "cockpitFullShellMaterial",
  "cockpitAppearanceBorder",
  "cockpitDetachedBlurPolicy",
  "cockpitFocusMode",
  "cockpitFocusModeIncludesMini",
  "cockpitFocusModeIncludesFull",
  "cockpitFocusGlow",
];

describe("normalizeCockpitDisplayPrefs", () => {
  it.each([null, 7, "text", [true], undefined])("reads %j as an empty record: the 50 defaults in order", (input) => {
    const prefs = normalizeCockpitDisplayPrefs(input);
    expect(Object.keys(prefs)).toEqual(CANONICAL_KEYS);
    expect(Object.keys(prefs)).toHaveLength(50);
    expect(prefs).toEqual(DEFAULT_COCKPIT_DISPLAY_PREFS);
  });

  it("holds the default of every key", () => {
    expect(DEFAULT_COCKPIT_DISPLAY_PREFS).toMatchObject({
      ...DISPLAY_SWITCH_DEFAULTS,
      frontierInteractionModeDisplay: "smart",
      showFrontierFastIndicator: true,
      stripVisualForm: "default",
      hudVisualForm: "default",
      miniVisualForm: "default",
      fullVisualForm: "default",
      cockpitAppearanceBackground: "default",
      cockpitMiniShellMaterial: "solid",
      cockpitFullShellMaterial: "solid",
      cockpitAppearanceBorder: "subtle",
      cockpitDetachedBlurPolicy: "dynamic",
      cockpitFocusMode: false,
      cockpitFocusModeIncludesMini: false,
      cockpitFocusModeIncludesFull: false,
      cockpitFocusGlow: false,
    });
  });

  it.each(Object.keys(DISPLAY_SWITCH_DEFAULTS))("takes a boolean %s and ignores any other type", (key) => {
    const flipped = !(DISPLAY_SWITCH_DEFAULTS as Record<string, boolean>)[key];
    expect((normalizeCockpitDisplayPrefs({ [key]: flipped }) as unknown as Record<string, unknown>)[key]).toBe(flipped);
    expect((normalizeCockpitDisplayPrefs({ [key]: String(flipped) }) as unknown as Record<string, unknown>)[key]).toBe(!flipped);
  });

  it.each([
    ["velocity follows an old RPM switch", { showRPM: false }, { showVelocity: false, showRPM: false }],
    ["an explicit velocity wins over RPM", { showRPM: false, showVelocity: true }, { showVelocity: true, showRPM: false }],
    ["a text yes is not a boolean", { showSpend: "yes" }, { showSpend: true }],
    ["interaction display is trimmed and lower-cased", { frontierInteractionModeDisplay: " ALWAYS " }, { frontierInteractionModeDisplay: "always" }],
    ["unknown interaction display", { frontierInteractionModeDisplay: "sometimes" }, { frontierInteractionModeDisplay: "smart" }],
    ["fast indicator off", { showFrontierFastIndicator: false }, { showFrontierFastIndicator: false }],
    ["mini form in capitals", { miniVisualForm: "PRISM" }, { miniVisualForm: "prism" }],
    ["strip offers only the default form", { stripVisualForm: "prism" }, { stripVisualForm: "default" }],
    ["hud offers only the default form", { hudVisualForm: "vector" }, { hudVisualForm: "default" }],
    ["full form", { fullVisualForm: "horizon" }, { fullVisualForm: "horizon" }],
    ["non-text form", { fullVisualForm: 3 }, { fullVisualForm: "default" }],
    [
      "liquid glass background derives crystal lens shells",
      { cockpitAppearanceBackground: "Liquid Glass" },
      { cockpitAppearanceBackground: "liquid_glass", cockpitMiniShellMaterial: "crystal-lens", cockpitFullShellMaterial: "crystal-lens" },
    ],
    [
      "always-clear readability",
      { cockpitDetachedBlurPolicy: "always-clear" },
      { cockpitDetachedBlurPolicy: "clear", cockpitMiniShellMaterial: "clear-glass", cockpitFullShellMaterial: "frosted-glass" },
    ],
    [
      "always blur readability",
      { cockpitDetachedBlurPolicy: "always_blur" },
      { cockpitDetachedBlurPolicy: "frosted", cockpitMiniShellMaterial: "frosted-glass", cockpitFullShellMaterial: "frosted-glass" },
    ],
    [
      "transparent background",
      { cockpitAppearanceBackground: "transparent" },
      { cockpitMiniShellMaterial: "clear-glass", cockpitFullShellMaterial: "frosted-glass" },
    ],
    ["full has no clear glass", { cockpitFullShellMaterial: "clear-glass" }, { cockpitFullShellMaterial: "frosted-glass" }],
    ["mini clear glass by hyphenation", { cockpitMiniShellMaterial: "clear_glass" }, { cockpitMiniShellMaterial: "clear-glass" }],
    ["material alias crystal", { cockpitMiniShellMaterial: "Crystal" }, { cockpitMiniShellMaterial: "crystal-lens" }],
    ["unknown material text", { cockpitMiniShellMaterial: "velvet", cockpitAppearanceBackground: "liquid_glass" }, { cockpitMiniShellMaterial: "solid" }],
    ["blank material is derived", { cockpitFullShellMaterial: "  ", cockpitDetachedBlurPolicy: "frosted" }, { cockpitFullShellMaterial: "frosted-glass" }],
    ["border glow edge", { cockpitAppearanceBorder: "Glow-Edge" }, { cockpitAppearanceBorder: "glow_edge" }],
    ["unknown border", { cockpitAppearanceBorder: "thick" }, { cockpitAppearanceBorder: "subtle" }],
    ["focus flags need booleans", { cockpitFocusMode: "true", cockpitFocusGlow: true }, { cockpitFocusMode: false, cockpitFocusGlow: true }],
  ])("%s", (_name, input, expected) => {
    expect(normalizeCockpitDisplayPrefs(input)).toMatchObject(expected);
  });

  it("keeps boolean per-surface overrides and drops every other extra key", () => {
    const prefs = normalizeCockpitDisplayPrefs({
      showRPM__mini: false,
      showLatestCallCost__full: true,
      showSpend__mini: "false",
      showSpend__: true,
      showSpend__desk: true,
      foo: true,
      showLatestCallCost: true,
      showBudgetStatus: false,
    }) as unknown as Record<string, unknown>;
    expect(Object.keys(prefs).slice(50)).toEqual(["showRPM__mini", "showLatestCallCost__full"]);
    expect(prefs.showRPM__mini).toBe(false);
    expect("showLatestCallCost" in prefs).toBe(false);
    expect("showBudgetStatus" in prefs).toBe(false);
  });
});

describe("cockpitDisplayPrefsEqual", () => {
  it.each([
    [{}, { showSpend: true }, true],
    [{}, { showSpend: false }, false],
    [{ showRPM__mini: true }, {}, false],
    [{ miniVisualForm: "PRISM" }, { miniVisualForm: "prism" }, true],
  ])("%j vs %j -> %s", (a, b, equal) => {
    expect(cockpitDisplayPrefsEqual(a, b)).toBe(equal);
  });
});

describe("cellSelection", () => {
  const prefs = (input: Record<string, unknown>) => normalizeCockpitDisplayPrefs(input);
  it.each([
    ["override shows latency on full only", { showRPM: true, showLatency__full: true }, "showLatency", "full", false, { shown: true, source: "surface" }],
    ["latency off hides it elsewhere", { showLatency__full: true }, "showLatency", "mini", true, { shown: false, source: "legacy" }],
    ["latency on against its default shows everywhere", { showLatency: true }, "showLatency", "hud", false, { shown: true, source: "legacy" }],
    ["runway at its default follows the surface: full", {}, "showRunway", "full", true, { shown: true, source: "default" }],
    ["runway at its default follows the surface: hud", {}, "showRunway", "hud", false, { shown: false, source: "default" }],
    ["runway off hides it everywhere", { showRunway: false }, "showRunway", "full", true, { shown: false, source: "legacy" }],
    ["override-only cell uses the catalogue", {}, "showLatestCallCost", "mini", true, { shown: true, source: "default" }],
  ] as const)("%s", (_name, input, key, surface, catalogueDefault, expected) => {
    expect(cellSelection(prefs(input), key, surface, catalogueDefault)).toEqual(expected);
  });
});
