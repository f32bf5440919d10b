// The Ghost's presets of lines, line lists per scope, gauge modes, hand-off
// profiles and the quiet rule. Pure.
import type { ReadinessState } from "../context-pressure/thresholds";

export type GhostPreset = "balanced" | "api" | "context" | "agent" | "dev";
export type GaugeMode = "off" | "contextPressure" | "globalBudgetUsed" | "projectBudgetUsed";
export type HandoffProfileId = "aggressive" | "balanced" | "context_dumpster";
export type GhostScopeChoice = "overview" | "project";
export type ProjectScopeMode = "auto" | "all" | "manual" | "none";

export const LINE_KINDS = [
  "spend",
  "today",
  "budget",
  "defcon",
  "rpm",
  "sharedModel",
  "apiModel",
  "frontierModel",
  "requests",
  "latency",
  "apiCost",
  "ctxPressure",
  "ctxState",
  "ctxReason",
  "ctxIdentity",
  "ctxSignal",
  "ctxPage",
  "ctxTitle",
  "ctxAge",
  "ctxScore",
] as const;
export type LineKind = (typeof LINE_KINDS)[number];

export const MAX_LINES = 5;

export const BALANCED_LINES: readonly LineKind[] = ["spend", "today", "budget", "sharedModel", "ctxPressure"];
export const API_LINES: readonly LineKind[] = ["spend", "today", "apiModel", "rpm", "latency"];
export const CONTEXT_LINES: readonly LineKind[] = ["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"];
export const DEV_LINES: readonly LineKind[] = ["ctxIdentity", "ctxSignal", "ctxScore", "ctxReason", "ctxState"];
const FORMER_DEFAULT: readonly LineKind[] = ["spend", "today", "budget", "defcon", "ctxPressure"];

export const MORE_LINES: Record<GhostScopeChoice, readonly LineKind[]> = {
  overview: [
    "sharedModel",
    "apiModel",
    "frontierModel",
    "requests",
    "rpm",
    "latency",
    "apiCost",
    "ctxPage",
    "ctxTitle",
    "defcon",
    "ctxState",
    "ctxReason",
    "ctxAge",
  ],
  project: [
    "apiModel",
    "frontierModel",
    "requests",
    "rpm",
    "latency",
    "apiCost",
    "ctxPressure",
    "ctxPage",
    "ctxTitle",
    "defcon",
    "ctxState",
    "ctxReason",
    "ctxAge",
  ],
};

export const PRESETS: readonly GhostPreset[] = ["balanced", "api", "context", "agent", "dev"];
const CYCLE: readonly GhostPreset[] = ["balanced", "api", "context", "agent"];

export const PRESET_DESCRIPTIONS: Record<GhostPreset, string> = {
  balanced: "Spend, today, remaining, active source + model, context pressure.",
  api: "API-only telemetry: spend, today, API model, RPM, latency.",
  context: "Context pressure, page, title, snapshot age, state.",
  agent: "Coding-agent quota: Codex and Claude Code 5-hour + weekly, with reset or last-observed time.",
  dev: "Dev internals: identity, signal, score, reason, raw state.",
};

export interface HandoffProfile {
  id: HandoffProfileId;
  label: string;
  token: string;
  detail: string;
}

export const HANDOFF_PROFILES: readonly HandoffProfile[] = [
  { id: "aggressive", label: "Early Handoff", token: "EARLY", detail: "Earlier warnings; safest for thread transitions." },
  { id: "balanced", label: "Balanced", token: "BALANCED", detail: "Default handoff thresholds." },
  { id: "context_dumpster", label: "Context Dumpster", token: "DUMPSTER", detail: "Hotter operation with all truth qualifiers preserved." },
];

export function handoffProfileOf(id: unknown): HandoffProfile {
  return HANDOFF_PROFILES.find((p) => p.id === id) ?? HANDOFF_PROFILES[1];
}

export const GAUGE_MODES: readonly GaugeMode[] = ["off", "contextPressure", "globalBudgetUsed", "projectBudgetUsed"];

export function nextGaugeMode(mode: unknown): GaugeMode {
  const at = GAUGE_MODES.indexOf(mode as GaugeMode);
  return at < 0 ? "contextPressure" : GAUGE_MODES[(at + 1) % GAUGE_MODES.length];
}

export function isLineKind(value: unknown): value is LineKind {
  return typeof value === "string" && (LINE_KINDS as readonly string[]).includes(value);
}

export function normalizeGhostPreset(text: unknown): GhostPreset {
  return (PRESETS as readonly unknown[]).includes(text) ? (text as GhostPreset) : "balanced";
}

export function nextGhostPreset(preset: unknown): GhostPreset {
  const p = normalizeGhostPreset(preset);
  const at = CYCLE.indexOf(p);
  return at < 0 ? "balanced" : CYCLE[(at + 1) % CYCLE.length];
}

// The former default list reads as the Balanced lines; any other list is
// cut to its first five.
export function migrateGhostLines(list: unknown): string[] {
  const lines = Array.isArray(list) ? list.filter((x): x is string => typeof x === "string") : [];
  if (lines.length === FORMER_DEFAULT.length && lines.every((l, i) => l === FORMER_DEFAULT[i])) return [...BALANCED_LINES];
  return lines.slice(0, MAX_LINES);
}

export function presetLines(preset: GhostPreset): readonly LineKind[] | null {
  switch (preset) {
    case "api":
      return API_LINES;
    case "context":
      return CONTEXT_LINES;
    case "dev":
      return DEV_LINES;
    case "agent":
      return null;
    default:
      return BALANCED_LINES;
  }
}

export interface PresetResult {
  preset: GhostPreset;
  scope: GhostScopeChoice;
  lines: readonly LineKind[] | null; // null: unchanged (Agent)
  gaugeMode: GaugeMode;
}

export function applyGhostPreset(args: { preset: unknown; currentGaugeMode: GaugeMode; preserveProjectScope?: boolean }): PresetResult {
  const preset = normalizeGhostPreset(args.preset);
  const wantsGauge = preset === "context" || preset === "dev";
  return {
    preset,
    scope: args.preserveProjectScope ? "project" : "overview",
    lines: presetLines(preset),
    gaugeMode: wantsGauge && args.currentGaugeMode === "off" ? "contextPressure" : args.currentGaugeMode,
  };
}

export function presetTitle(preset: GhostPreset): string {
  if (preset === "dev") return "Preset: DEV — Dev internals: identity, signal, score, reason, raw state. Click to return to Balanced.";
  return `Preset: ${preset.toUpperCase()} — ${PRESET_DESCRIPTIONS[preset]} Click to cycle presets.`;
}

export function presetAriaLabel(preset: GhostPreset): string {
  return `${preset.toUpperCase()} display. Press Enter or Space to show ${nextGhostPreset(preset).toUpperCase()}.`;
}

export interface LineToggle {
  lines: string[];
  changed: boolean;
}

// Removing the last line and adding a sixth are refused.
export function toggleGhostLine(lines: readonly string[], kind: LineKind): LineToggle {
  if (lines.includes(kind)) {
    if (lines.length <= 1) return { lines: [...lines], changed: false };
    return { lines: lines.filter((l) => l !== kind), changed: true };
  }
  if (lines.length >= MAX_LINES) return { lines: [...lines], changed: false };
  return { lines: [...lines, kind], changed: true };
}

export interface QuietInput {
  quietMode: boolean;
  hovered: boolean;
  menuOpen: boolean;
  quickActionsOpen: boolean;
  healthViewOpen: boolean;
  riskState: ReadinessState | string;
  riskEscalated: boolean;
  feedbackVisible: boolean;
}

export function shouldQuietGhost(q: QuietInput): boolean {
  if (!q.quietMode) return false;
  if (q.hovered || q.menuOpen || q.quickActionsOpen || q.healthViewOpen || q.riskEscalated || q.feedbackVisible) return false;
  return q.riskState !== "WATCH" && q.riskState !== "HANDOFF_SOON" && q.riskState !== "HANDOFF_NOW";
}
