// The cockpit display-preference record: which readout cells and signal
// effects each cockpit surface shows and how the surfaces look. Every caller
// that stores or compares a record goes through normalizeCockpitDisplayPrefs,
// so the shell's file and the local mirror always hold the canonical form.
import { asObject, type JsonObject as Json } from "../../../runtime/json";

export type CockpitSurface = "strip" | "hud" | "mini" | "full";

export const COCKPIT_DISPLAY_STORAGE_KEY = "vexa_cockpit_display_v1";

// Boolean switches in their canonical order, with their defaults.
export const DISPLAY_SWITCH_DEFAULTS = Object.freeze({
  showSpend: true,
  showVelocity: true,
  showRPM: true,
  showTPM: true,
  showDefcon: true,
  showSyncStatus: false,
  showCurrentModel: true,
  showSourceBadge: true,
  showRequests: true,
  showRunway: true,
  showFrontierStatus: true,
  showLatency: false,
  showNotifications: false,
  showApiActiveModel: true,
  showFrontierActiveModel: true,
  showBudgetGauge: false,
  showDailySpend: false,
  showTokensTotal: false,
  showContextGauge: false,
  showKillSwitch: false,
  showProviderCount: false,
  showProjectCount: false,
  showProjectSpend: false,
  enableSignalGlow: true,
  enableNotificationSignal: true,
  enablePingLight: true,
  splitSignalSources: true,
  enablePrismPulseRail: true,
  enablePrismPulseRailOnly: false,
  enableMiniPrismPulseRail: false,
  enableMiniPrismPulseRailOnly: false,
  showAgentTrackerFull: false,
  showAgentTrackerHalo: false,
  showAgentTrackerGhost: false,
  horizonFullLaidBack: true,
});

export type DisplaySwitchKey = keyof typeof DISPLAY_SWITCH_DEFAULTS;

export const VISUAL_FORMS = Object.freeze({
  stripVisualForm: ["default"],
  hudVisualForm: ["default"],
  miniVisualForm: ["default", "aperture", "vector", "horizon", "prism"],
  fullVisualForm: ["default", "aperture", "vector", "horizon", "prism"],
} as const);

export type VisualFormKey = keyof typeof VISUAL_FORMS;
export const VISUAL_FORM_KEYS = Object.keys(VISUAL_FORMS) as VisualFormKey[];

export const FRONTIER_DISPLAY_KEYS = ["frontierInteractionModeDisplay", "showFrontierFastIndicator"] as const;
export type FrontierInteractionModeDisplay = "smart" | "always" | "off";

export const APPEARANCE_KEYS = [
  "cockpitAppearanceBackground",
  "cockpitMiniShellMaterial",
  "cockpitFullShellMaterial",
  "cockpitAppearanceBorder",
  "cockpitDetachedBlurPolicy",
  "cockpitFocusMode",
  "cockpitFocusModeIncludesMini",
  "cockpitFocusModeIncludesFull",
  "cockpitFocusGlow",
] as const;

export type AppearanceBackground = "default" | "liquid_glass" | "transparent";
export type MiniShellMaterial = "solid" | "clear-glass" | "frosted-glass" | "crystal-lens";
export type FullShellMaterial = "solid" | "frosted-glass" | "crystal-lens";
export type AppearanceBorder = "off" | "subtle" | "accent" | "glow_edge";
export type DetachedBlurPolicy = "dynamic" | "frosted" | "clear";

export interface CockpitAppearance {
  cockpitAppearanceBackground: AppearanceBackground;
  cockpitMiniShellMaterial: MiniShellMaterial;
  cockpitFullShellMaterial: FullShellMaterial;
  cockpitAppearanceBorder: AppearanceBorder;
  cockpitDetachedBlurPolicy: DetachedBlurPolicy;
  cockpitFocusMode: boolean;
  cockpitFocusModeIncludesMini: boolean;
  cockpitFocusModeIncludesFull: boolean;
  cockpitFocusGlow: boolean;
}

export type CockpitDisplayPrefs = { [K in DisplaySwitchKey]: boolean } & {
  frontierInteractionModeDisplay: FrontierInteractionModeDisplay;
  showFrontierFastIndicator: boolean;
} & { [K in VisualFormKey]: string } & CockpitAppearance & {
    // Per-surface overrides such as `showRPM__mini`.
    [override: `show${string}__${CockpitSurface}`]: boolean;
  };

const OVERRIDE_KEY = /^show[A-Za-z0-9]+__(strip|hud|mini|full)$/;

export function isSurfaceOverrideKey(key: string): boolean {
  return OVERRIDE_KEY.test(key);
}

// Appearance texts compare after trimming, lower-casing and folding blanks
// and hyphens into single underscores ("Liquid Glass" = "liquid_glass").
function underscored(value: unknown): string {
  return typeof value === "string"
    ? value
        .trim()
        .toLowerCase()
        .replace(/[\s-]+/g, "_")
    : "";
}

function oneOf<T extends string>(value: string, allowed: readonly T[], fallback: T): T {
  return (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

const MINI_MATERIALS: readonly MiniShellMaterial[] = ["solid", "clear-glass", "frosted-glass", "crystal-lens"];
const FULL_MATERIALS: readonly FullShellMaterial[] = ["solid", "frosted-glass", "crystal-lens"];

const MINI_ALIASES: Record<string, MiniShellMaterial> = {
  default: "solid",
  dynamic: "solid",
  liquid_glass: "crystal-lens",
  liquid_glass_shell: "crystal-lens",
  crystal: "crystal-lens",
  transparent: "clear-glass",
  clear: "clear-glass",
  clear_shell: "clear-glass",
  always_clear: "clear-glass",
  frosted: "frosted-glass",
  always_blur: "frosted-glass",
};

const FULL_ALIASES: Record<string, FullShellMaterial> = {
  ...MINI_ALIASES,
  liquid_glass: "crystal-lens",
  liquid_glass_shell: "crystal-lens",
  crystal: "crystal-lens",
  transparent: "frosted-glass",
  clear: "frosted-glass",
  clear_shell: "frosted-glass",
  always_clear: "frosted-glass",
  clear_glass: "frosted-glass",
} as Record<string, FullShellMaterial>;

function material<T extends string>(raw: unknown, aliases: Record<string, string>, allowed: readonly T[], derived: T): T {
  if (typeof raw !== "string" || raw.trim() === "") return derived;
  const key = underscored(raw);
  const name = Object.prototype.hasOwnProperty.call(aliases, key) ? aliases[key] : key.replace(/_/g, "-");
  return oneOf(name, allowed, allowed[0]);
}

export function normalizeCockpitAppearance(input: unknown): CockpitAppearance {
  const src = asObject(input);
  const background = oneOf<AppearanceBackground>(underscored(src.cockpitAppearanceBackground), ["default", "liquid_glass", "transparent"], "default");
  const blurText = underscored(src.cockpitDetachedBlurPolicy);
  const readability = oneOf<DetachedBlurPolicy>(
    blurText === "always_blur" ? "frosted" : blurText === "always_clear" ? "clear" : blurText,
    ["dynamic", "frosted", "clear"],
    "dynamic",
  );
  const miniDerived: MiniShellMaterial =
    background === "liquid_glass"
      ? "crystal-lens"
      : background === "transparent" || readability === "clear"
        ? "clear-glass"
        : readability === "frosted"
          ? "frosted-glass"
          : "solid";
  const fullDerived: FullShellMaterial =
    background === "liquid_glass"
      ? "crystal-lens"
      : background === "transparent" || readability === "clear" || readability === "frosted"
        ? "frosted-glass"
        : "solid";
  const flag = (key: string) => (typeof src[key] === "boolean" ? (src[key] as boolean) : false);
  return {
    cockpitAppearanceBackground: background,
    cockpitMiniShellMaterial: material(src.cockpitMiniShellMaterial, MINI_ALIASES, MINI_MATERIALS, miniDerived),
    cockpitFullShellMaterial: material(src.cockpitFullShellMaterial, FULL_ALIASES, FULL_MATERIALS, fullDerived),
    cockpitAppearanceBorder: oneOf<AppearanceBorder>(underscored(src.cockpitAppearanceBorder), ["off", "subtle", "accent", "glow_edge"], "subtle"),
    cockpitDetachedBlurPolicy: readability,
    cockpitFocusMode: flag("cockpitFocusMode"),
    cockpitFocusModeIncludesMini: flag("cockpitFocusModeIncludesMini"),
    cockpitFocusModeIncludesFull: flag("cockpitFocusModeIncludesFull"),
    cockpitFocusGlow: flag("cockpitFocusGlow"),
  };
}

function visualForm(raw: unknown, allowed: readonly string[]): string {
  if (typeof raw !== "string") return "default";
  const text = raw.trim().toLowerCase();
  return allowed.includes(text) ? text : "default";
}

export function normalizeCockpitDisplayPrefs(input: unknown): CockpitDisplayPrefs {
  const src = asObject(input);
  const out: Json = {};
  for (const [key, fallback] of Object.entries(DISPLAY_SWITCH_DEFAULTS)) {
    out[key] = typeof src[key] === "boolean" ? src[key] : fallback;
  }
  // Older records had one RPM switch for the velocity readout too.
  if (typeof src.showVelocity !== "boolean" && typeof src.showRPM === "boolean") out.showVelocity = src.showRPM;
  const modeText = typeof src.frontierInteractionModeDisplay === "string" ? src.frontierInteractionModeDisplay.trim().toLowerCase() : "";
  out.frontierInteractionModeDisplay = oneOf<FrontierInteractionModeDisplay>(modeText, ["smart", "always", "off"], "smart");
  out.showFrontierFastIndicator = typeof src.showFrontierFastIndicator === "boolean" ? src.showFrontierFastIndicator : true;
  for (const key of VISUAL_FORM_KEYS) out[key] = visualForm(src[key], VISUAL_FORMS[key]);
  Object.assign(out, normalizeCockpitAppearance(src));
  for (const [key, value] of Object.entries(src)) {
    if (typeof value === "boolean" && isSurfaceOverrideKey(key)) out[key] = value;
  }
  return out as unknown as CockpitDisplayPrefs;
}

export const DEFAULT_COCKPIT_DISPLAY_PREFS: Readonly<CockpitDisplayPrefs> = Object.freeze(normalizeCockpitDisplayPrefs({}));

export function cockpitDisplayPrefsEqual(a: unknown, b: unknown): boolean {
  const left = normalizeCockpitDisplayPrefs(a) as unknown as Json;
  const right = normalizeCockpitDisplayPrefs(b) as unknown as Json;
  const keys = new Set([...Object.keys(left), ...Object.keys(right)]);
  for (const key of keys) if (left[key] !== right[key]) return false;
  return true;
}

export type CellSelectionSource = "surface" | "default" | "legacy";

export interface CellSelection {
  shown: boolean;
  source: CellSelectionSource;
}

// Whether a cell shows on one surface. `prefKey` is the cell's global key
// (e.g. "showRPM"); `catalogueDefault` the cell's default on that surface.
// A global key left at its default lets each surface follow its own default;
// a global key moved away from it decides everywhere; per-surface choices
// are made only through override keys.
export function cellSelection(prefs: CockpitDisplayPrefs, prefKey: string, surface: CockpitSurface, catalogueDefault: boolean): CellSelection {
  const record = prefs as unknown as Json;
  const override = record[`${prefKey}__${surface}`];
  if (typeof override === "boolean") return { shown: override, source: "surface" };
  const global = record[prefKey];
  if (typeof global !== "boolean") return { shown: catalogueDefault, source: "default" };
  const tableDefault = (DISPLAY_SWITCH_DEFAULTS as Record<string, boolean>)[prefKey];
  if (global === true && tableDefault === true) return { shown: catalogueDefault, source: "default" };
  return { shown: global, source: "legacy" };
}
