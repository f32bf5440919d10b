// The five visual forms of the Mini and Full surfaces, the material, border
// and background option lists the settings offer, and the two descriptors
// that turn the display preferences into classes, alphas, radii and style
// variables. Strip and HUD always wear the default form.
import { normalizeCockpitAppearance, type CockpitSurface } from "../useCockpitProjectScope/index";
import type { SignalState } from "./signal-state";
import { asObject } from "../../runtime/json";

export type VisualFormId = "default" | "aperture" | "vector" | "horizon" | "prism";

export interface VisualForm {
  id: VisualFormId;
  label: string;
  summary: string;
  description: string;
  surfaces: readonly CockpitSurface[];
}

export interface OptionRecord {
  id: string;
  label: string;
  summary?: string;
  description: string;
}

export const VISUAL_FORM_LIST: readonly VisualForm[] = Object.freeze([
  {
    id: "default",
    label: "Default",
    summary: "Current cockpit shell",
    description: "Preserves the existing cockpit surface styling and density.",
    surfaces: ["strip", "hud", "mini", "full"],
  },
  {
    id: "aperture",
    label: "Aura",
    summary: "Premium focus lens",
    description: "Curated focus lens for Mini composition and a dimensional Full shell treatment that preserves telemetry hierarchy.",
    surfaces: ["mini", "full"],
  },
  {
    id: "vector",
    label: "Vector",
    summary: "Flagship instrument lens",
    description: "Premium instrument lens for Mini composition and a sharper Full shell treatment with crisp edge emphasis.",
    surfaces: ["mini", "full"],
  },
  {
    id: "horizon",
    label: "Horizon",
    summary: "Cinematic glass-panel HUD",
    description: "Aviation-inspired Mini cluster and a wider Full shell treatment with restrained horizon bands.",
    surfaces: ["mini", "full"],
  },
  {
    id: "prism",
    label: "Prism",
    summary: "Ultra-clean executive display",
    description: "Ultra-clean Mini display and a clearer Full shell treatment with minimal decoration.",
    surfaces: ["mini", "full"],
  },
] as VisualForm[]);

export const BACKGROUND_OPTIONS: readonly OptionRecord[] = Object.freeze([
  { id: "default", label: "Default", summary: "Current shell", description: "Keeps every detached Mini surface on its existing visual baseline." },
  {
    id: "liquid_glass",
    label: "Crystal Lens",
    summary: "Tinted premium lens",
    description: "Adds a darker refractive shell with layered depth for detached Mini surfaces only.",
  },
  {
    id: "transparent",
    label: "Clear Shell",
    summary: "Clean transparent shell",
    description: "Keeps Mini surfaces clearer while retaining a restrained rim, blur, and readable tint.",
  },
]);

export const MINI_MATERIAL_OPTIONS: readonly OptionRecord[] = Object.freeze([
  { id: "solid", label: "Solid", summary: "Stable instrument shell", description: "Keeps detached Mini on the opaque, stable instrument shell." },
  {
    id: "clear-glass",
    label: "Clear Glass",
    summary: "Transparent glass",
    description: "Routes Mini through the previous Default plus Clear readability behavior.",
  },
  {
    id: "frosted-glass",
    label: "Frosted Glass",
    summary: "Readable softened glass",
    description: "Paints an app-owned readable fill without claiming native desktop vibrancy.",
  },
  { id: "crystal-lens", label: "Crystal Lens", summary: "Tinted premium lens", description: "Uses the scoped tinted lens material for detached Mini." },
]);

export const FULL_MATERIAL_OPTIONS: readonly OptionRecord[] = Object.freeze([
  { id: "solid", label: "Solid", summary: "Stable instrument shell", description: "Keeps detached Full on the opaque, stable instrument shell." },
  {
    id: "frosted-glass",
    label: "Frosted Glass",
    summary: "Readable softened glass",
    description: "Uses a stable readable shell for detached Full without exposing transparent clear glass.",
  },
  { id: "crystal-lens", label: "Crystal Lens", summary: "Tinted premium lens", description: "Uses the scoped tinted lens material for detached Full." },
]);

export const BORDER_OPTIONS: readonly OptionRecord[] = Object.freeze([
  { id: "off", label: "Off", description: "Suppresses the Mini material border when a non-default background is active." },
  { id: "subtle", label: "Subtle", description: "Uses a restrained refractive edge." },
  { id: "accent", label: "Accent", description: "Adds a cyan/lavender rim without implying urgency." },
  { id: "glow_edge", label: "Glow Edge", description: "Adds the strongest non-urgent rim treatment for the selected Mini material." },
]);

export function formsForSurface(surface: CockpitSurface): VisualForm[] {
  return VISUAL_FORM_LIST.filter((f) => f.surfaces.includes(surface));
}

const FORM_KEYS: Record<CockpitSurface, string> = { strip: "stripVisualForm", hud: "hudVisualForm", mini: "miniVisualForm", full: "fullVisualForm" };

export function resolveVisualForm(surface: string, prefs: unknown): VisualFormId {
  const known = (["strip", "hud", "mini", "full"] as const).find((s) => s === surface);
  const key = FORM_KEYS[known ?? "mini"];
  const record = asObject(prefs);
  const raw = typeof record[key] === "string" ? (record[key] as string).trim().toLowerCase() : "";
  const offered = formsForSurface(known ?? "mini").find((f) => f.id === raw);
  return offered ? offered.id : "default";
}

export function visualFormRecord(id: string): VisualForm {
  return VISUAL_FORM_LIST.find((f) => f.id === id) ?? VISUAL_FORM_LIST[0];
}

export function surfaceClassOf(form: string): string {
  return form === "aperture" ? "aura" : visualFormRecord(form).id;
}

export interface MiniShellDescriptor {
  form: VisualFormId;
  surfaceClass: string;
  material: string;
  clearGlass: boolean;
  frostedGlass: boolean;
  crystalLens: boolean;
  liquidGlass: boolean;
  background: "liquid_glass" | "default";
  legacyBackground: string;
  transparent: false;
  border: string;
  focused: boolean;
  focusGlow: boolean;
  classNames: string[];
  readability: "frosted" | "clear" | "dynamic";
  scrim: string | null;
  dampenDecoration: boolean;
  alphas: { core: number; mid: number; deep: number };
  borderRadius: number;
}

const MINI_ALPHAS: Record<string, { core: number; mid: number; deep: number }> = {
  "clear-glass": { core: 0.2, mid: 0.14, deep: 0.18 },
  "frosted-glass": { core: 0.36, mid: 0.3, deep: 0.44 },
  "crystal-lens": { core: 0.62, mid: 0.52, deep: 0.7 },
  solid: { core: 0.96, mid: 0.94, deep: 0.97 },
};

const FROSTED_SCRIM = [
  "linear-gradient(180deg, rgba(255,255,255,0.10) 0%, rgba(255,255,255,0) 70%)",
  "radial-gradient(120% 80% at 50% 0%, rgba(191,219,254,0.12) 0%, rgba(191,219,254,0) 62%)",
  "linear-gradient(0deg, rgba(5,8,18,0.42) 0%, rgba(5,8,18,0) 46%)",
].join(", ");

export function miniShellDescriptor(prefs: unknown, formId?: string): MiniShellDescriptor {
  const appearance = normalizeCockpitAppearance(prefs);
  const form = resolveVisualForm("mini", formId === undefined ? prefs : { miniVisualForm: formId });
  const surfaceClass = surfaceClassOf(form);
  const material = appearance.cockpitMiniShellMaterial;
  const clearGlass = material === "clear-glass";
  const frostedGlass = material === "frosted-glass";
  const crystalLens = material === "crystal-lens";
  const focused = appearance.cockpitFocusMode && appearance.cockpitFocusModeIncludesMini;
  const focusGlow = focused && appearance.cockpitFocusGlow;
  const border = appearance.cockpitAppearanceBorder;
  const classNames: string[] = [];
  if (crystalLens || frostedGlass || focusGlow) {
    classNames.push("vexa-mini-material", `vexa-mini-form-${surfaceClass}`);
    if (crystalLens) classNames.push("vexa-mini-bg-liquid");
    if (frostedGlass) classNames.push("vexa-mini-bg-frosted");
    classNames.push(`vexa-mini-border-${border.replace(/_/g, "-")}`);
    if (focusGlow) classNames.push("vexa-mini-focus-glow");
    if (focused) classNames.push("vexa-mini-focus-mode");
  }
  const radius = surfaceClass === "vector" ? 10 : surfaceClass === "horizon" || surfaceClass === "prism" ? 14 : surfaceClass === "aura" ? 999 : 12;
  return {
    form,
    surfaceClass,
    material,
    clearGlass,
    frostedGlass,
    crystalLens,
    liquidGlass: crystalLens,
    background: crystalLens ? "liquid_glass" : "default",
    legacyBackground: appearance.cockpitAppearanceBackground,
    transparent: false,
    border,
    focused,
    focusGlow,
    classNames,
    readability: frostedGlass ? "frosted" : clearGlass ? "clear" : "dynamic",
    scrim: frostedGlass ? FROSTED_SCRIM : null,
    dampenDecoration: clearGlass,
    alphas: MINI_ALPHAS[material] ?? MINI_ALPHAS.solid,
    borderRadius: radius,
  };
}

export function miniShellShadowLayers(descriptor: MiniShellDescriptor): string[] {
  const layers: string[] = [];
  if (descriptor.border === "accent") layers.push("inset 0 0 12px rgba(103,232,249,0.12)", "inset 0 0 7px rgba(167,139,250,0.07)");
  if (descriptor.border === "glow_edge") layers.push("inset 0 0 16px rgba(103,232,249,0.16)", "inset 0 0 9px rgba(167,139,250,0.11)");
  if (descriptor.focusGlow) layers.push("inset 0 0 16px rgba(196,181,253,0.22)", "inset 0 0 9px rgba(226,232,255,0.13)");
  return layers;
}

export interface ModeColours {
  dot?: string;
  accent?: string;
  border?: string;
}

export interface FullShellDescriptor {
  form: VisualFormId;
  surfaceClass: string;
  material: string;
  frostedGlass: boolean;
  crystalLens: boolean;
  liquidGlass: boolean;
  clearGlass: false;
  transparent: false;
  background: "liquid_glass" | "default";
  readability: "frosted" | "dynamic";
  focused: boolean;
  focusGlow: boolean;
  opacity: number;
  coreAlpha: number;
  deepAlpha: number;
  backgroundLayers: string;
  viewportBackground: string;
  boxShadow: string;
  backdropFilter: string;
  borderRadius: number;
  classNames: string[];
  styleVars: Record<string, string>;
}

function alphaOf(color: string, alpha: number): string {
  const hex = /^#([0-9a-f]{6})$/i.exec(color);
  if (!hex) return color;
  const n = Number.parseInt(hex[1], 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${alpha})`;
}

const PLAQUE: Record<string, { bg: string; header: string; border: string; filter: string; headerFilter: string; shadow: string }> = {
  "frosted-glass": {
    bg: "rgba(15,23,42,0.42)",
    header: "rgba(15,23,42,0.34)",
    border: "rgba(226,232,240,0.16)",
    filter: "blur(22px) saturate(1.30) contrast(1.08)",
    headerFilter: "blur(24px) saturate(1.24) contrast(1.06)",
    shadow: "0 8px 22px rgba(2,6,23,0.28)",
  },
  "crystal-lens": {
    bg: "rgba(10,14,28,0.46)",
    header: "rgba(10,14,28,0.38)",
    border: "rgba(165,243,252,0.16)",
    filter: "blur(20px) saturate(1.30) contrast(1.06)",
    headerFilter: "blur(22px) saturate(1.26) contrast(1.05)",
    shadow: "0 8px 24px rgba(2,6,23,0.32)",
  },
  solid: {
    bg: "rgba(12,16,30,0.86)",
    header: "rgba(12,16,30,0.72)",
    border: "rgba(255,255,255,0.08)",
    filter: "blur(16px) saturate(1.18)",
    headerFilter: "blur(18px) saturate(1.18)",
    shadow: "0 6px 18px rgba(2,6,23,0.26)",
  },
};

export function fullShellDescriptor(
  prefs: unknown,
  modeColours: ModeColours = {},
  signal: Pick<SignalState, "api" | "frontier" | "alert" | "notification"> | null = null,
  opacityInput: number = 0.94,
  formId?: string,
): FullShellDescriptor {
  const appearance = normalizeCockpitAppearance(prefs);
  const form = resolveVisualForm("full", formId === undefined ? prefs : { fullVisualForm: formId });
  const surfaceClass = surfaceClassOf(form);
  const material = appearance.cockpitFullShellMaterial;
  const crystal = material === "crystal-lens";
  const frosted = material === "frosted-glass";
  const focused = appearance.cockpitFocusMode && appearance.cockpitFocusModeIncludesFull;
  const focusGlow = focused && appearance.cockpitFocusGlow;
  const opacity = Math.min(1, Math.max(0.42, Number.isFinite(opacityInput) ? opacityInput : 0.94));
  const coreAlpha = crystal ? Math.max(0.34, 0.42 * opacity) : frosted ? Math.max(0.3, 0.38 * opacity) : Math.max(0.88, 0.96 * opacity);
  const deepAlpha = crystal ? Math.max(0.42, 0.5 * opacity) : frosted ? Math.max(0.38, 0.48 * opacity) : Math.max(0.86, 0.94 * opacity);
  const dot = modeColours.dot ?? "#818CF8";
  const accent = modeColours.accent ?? "#A5B4FC";
  const modeBorder = modeColours.border ?? "rgba(129,140,248,0.30)";
  const layer = (l: { visible: boolean; palette: { aura: string; glow: string } } | undefined, key: "aura" | "glow") =>
    l && l.visible ? l.palette[key] : "transparent";
  const apiAura = layer(signal?.api, "aura");
  const frontierAura = layer(signal?.frontier, "aura");
  const alertAura = layer(signal?.alert, "aura");
  const tintAlpha = crystal ? 0.16 : frosted ? 0.12 : 0.08;
  const sheens = crystal
    ? [
        "linear-gradient(135deg, rgba(255,255,255,0.10) 0%, rgba(255,255,255,0) 38%)",
        "linear-gradient(315deg, rgba(165,243,252,0.08) 0%, rgba(165,243,252,0) 42%)",
        "radial-gradient(80% 40% at 50% 0%, rgba(255,255,255,0.08) 0%, rgba(255,255,255,0) 70%)",
        "linear-gradient(180deg, rgba(255,255,255,0.04) 0%, rgba(255,255,255,0) 24%)",
      ]
    : frosted
      ? [
          "linear-gradient(180deg, rgba(255,255,255,0.08) 0%, rgba(255,255,255,0) 60%)",
          "radial-gradient(90% 50% at 50% 0%, rgba(191,219,254,0.10) 0%, rgba(191,219,254,0) 70%)",
          "linear-gradient(0deg, rgba(5,8,18,0.30) 0%, rgba(5,8,18,0) 40%)",
        ]
      : ["linear-gradient(180deg, rgba(255,255,255,0.03) 0%, rgba(255,255,255,0) 30%)"];
  const backgroundLayers = [
    `radial-gradient(60% 70% at 0% 0%, ${apiAura} 0%, transparent 70%)`,
    `radial-gradient(60% 70% at 100% 0%, ${frontierAura} 0%, transparent 70%)`,
    `radial-gradient(70% 60% at 50% 100%, ${alertAura} 0%, transparent 72%)`,
    `linear-gradient(180deg, ${alphaOf(dot, tintAlpha)} 0%, transparent 36%)`,
    `radial-gradient(50% 50% at 100% 100%, ${alphaOf(accent, tintAlpha)} 0%, transparent 70%)`,
    ...sheens,
    `linear-gradient(180deg, rgba(10,14,28,${coreAlpha.toFixed(2)}) 0%, rgba(5,8,18,${deepAlpha.toFixed(2)}) 100%)`,
  ].join(", ");
  const viewportBackground =
    crystal || frosted
      ? `linear-gradient(180deg, rgba(10,14,28,${(coreAlpha * 0.6).toFixed(2)}) 0%, rgba(5,8,18,${(deepAlpha * 0.7).toFixed(2)}) 100%)`
      : `linear-gradient(180deg, ${alphaOf(dot, 0.06)} 0%, rgba(5,8,18,0.96) 40%, rgba(5,8,18,0.98) 100%)`;
  const shadows = [crystal ? "0 16px 36px rgba(0,0,0,0.32)" : frosted ? "0 15px 34px rgba(0,0,0,0.30)" : "0 16px 34px rgba(0,0,0,0.30)"];
  const border = appearance.cockpitAppearanceBorder;
  if (border === "accent") shadows.push("0 0 20px rgba(103,232,249,0.10)");
  if (border === "glow_edge") shadows.push("0 0 26px rgba(103,232,249,0.15)", "0 0 18px rgba(167,139,250,0.10)");
  if (focusGlow) shadows.push("0 0 24px rgba(196,181,253,0.18)", "0 0 16px rgba(226,232,255,0.10)");
  if (signal?.api.visible) shadows.push(`0 0 52px ${signal.api.palette.glow}`);
  if (signal?.frontier.visible) shadows.push(`0 0 52px ${signal.frontier.palette.glow}`);
  if (signal?.alert.visible) shadows.push(`0 0 58px ${signal.alert.palette.glow}`);
  if (signal?.notification.visible) shadows.push(`0 0 36px ${signal.notification.palette.glow}`);
  const classNames = [
    "vexa-full-material",
    `vexa-full-form-${surfaceClass}`,
    crystal ? "vexa-full-bg-liquid" : frosted ? "vexa-full-bg-frosted" : "vexa-full-bg-default",
    `vexa-full-border-${border}`,
  ];
  if (focused) classNames.push("vexa-full-focus-mode");
  if (focusGlow) classNames.push("vexa-full-focus-glow");
  const plaque = PLAQUE[material] ?? PLAQUE.solid;
  return {
    form,
    surfaceClass,
    material,
    frostedGlass: frosted,
    crystalLens: crystal,
    liquidGlass: crystal,
    clearGlass: false,
    transparent: false,
    background: crystal ? "liquid_glass" : "default",
    readability: frosted ? "frosted" : "dynamic",
    focused,
    focusGlow,
    opacity,
    coreAlpha,
    deepAlpha,
    backgroundLayers,
    viewportBackground,
    boxShadow: shadows.join(", "),
    backdropFilter: crystal
      ? "blur(26px) saturate(1.48) contrast(1.08) brightness(1.04)"
      : frosted
        ? "blur(30px) saturate(1.18) contrast(1.05) brightness(1.07)"
        : "blur(28px) saturate(1.22)",
    borderRadius: surfaceClass === "vector" ? 10 : surfaceClass === "horizon" || surfaceClass === "prism" ? 16 : 14,
    classNames,
    styleVars: {
      "--vexa-full-mode-dot": dot,
      "--vexa-full-mode-accent": accent,
      "--vexa-full-mode-border": modeBorder,
      "--vexa-full-api-aura": apiAura,
      "--vexa-full-frontier-aura": frontierAura,
      "--vexa-full-alert-aura": alertAura,
      "--vexa-full-api-glow": layer(signal?.api, "glow"),
      "--vexa-full-frontier-glow": layer(signal?.frontier, "glow"),
      "--vexa-full-alert-glow": layer(signal?.alert, "glow"),
      "--vexa-full-notification-glow": layer(signal?.notification, "glow"),
      "--vexa-full-opacity": opacity.toFixed(2),
      "--vexa-full-core-alpha": coreAlpha.toFixed(2),
      "--vexa-full-deep-alpha": deepAlpha.toFixed(2),
      "--vexa-full-plaque-bg": plaque.bg,
      "--vexa-full-header-bg": plaque.header,
      "--vexa-full-plaque-border": plaque.border,
      "--vexa-full-plaque-filter": plaque.filter,
      "--vexa-full-header-filter": plaque.headerFilter,
      "--vexa-full-plaque-shadow": plaque.shadow,
    },
  };
}
