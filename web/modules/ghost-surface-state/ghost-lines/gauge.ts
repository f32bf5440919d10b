// The Ghost's one-ring gauge (context pressure or a budget share), the
// header's sync dot and the window size. Pure.
import { shareUsed } from "../../useCockpitProjectScope/index";
import type { ProjectScopeView } from "../../useCockpitProjectScope/index";
import { clampedOrNull, type Json, numberOf, percentOfRatio } from "../context-pressure/values";
import type { ContextPressureVisual } from "../presentation/visual";
import type { GaugeMode } from "../ghost-presets/presets";
import { GHOST_PALETTE, visualToneColor } from "./tracking";

export interface GhostGaugeReading {
  mode: GaugeMode;
  hidden: boolean;
  ratio: number | null;
  color: string;
  dimmed: boolean;
  desaturated: boolean;
  overLimit: boolean;
  title: string;
}

export interface GaugeInput {
  mode: GaugeMode;
  visual: ContextPressureVisual;
  data: Json;
  projectScoped: boolean;
  projectView: ProjectScopeView | null;
}

function budgetReading(mode: GaugeMode, ratio: number | null, label: string): GhostGaugeReading {
  if (ratio === null) {
    return {
      mode,
      hidden: false,
      ratio: null,
      color: GHOST_PALETTE.dim,
      dimmed: true,
      desaturated: false,
      overLimit: false,
      title: `${label} unavailable. Neutral: no reliable ratio is available.`,
    };
  }
  const [color, word, band] =
    ratio > 0.85
      ? [GHOST_PALETTE.critical, "Red", "above 85%"]
      : ratio >= 0.6
        ? [GHOST_PALETTE.warning, "Amber", "between 60% and 85%"]
        : [GHOST_PALETTE.ok, "Green", "below 60%"];
  return {
    mode,
    hidden: false,
    ratio,
    color,
    dimmed: false,
    desaturated: false,
    overLimit: false,
    title: `${label} ${percentOfRatio(ratio)}%. ${word}: ratio is ${band}.`,
  };
}

export function ghostGaugeReading(input: GaugeInput): GhostGaugeReading {
  const { mode, visual, data } = input;
  if (mode === "off")
    return { mode, hidden: true, ratio: null, color: GHOST_PALETTE.dim, dimmed: true, desaturated: false, overLimit: false, title: "Gauge off" };
  if (mode === "globalBudgetUsed") {
    const on = data.budgetEnforcementEnabled === true;
    const spend = { amount: numberOf(data.budgetSpend), partial: data.budgetSpendPartial === true };
    const ratio = on ? shareUsed(spend, data.budgetLimit) : null;
    // The budget label's "partial" form only with a reading to qualify.
    const label = spend.partial && ratio !== null ? "Monthly budget used (at least; some costs unknown)" : "Monthly budget used";
    return budgetReading(mode, ratio, ratio === null ? "Monthly budget used" : label);
  }
  if (mode === "projectBudgetUsed") {
    const view = input.projectView;
    const limit = view?.projectBudgetLimit ?? null;
    const ratio =
      input.projectScoped && limit !== null && limit > 0 && view?.projectSpend !== null && view?.projectSpend !== undefined
        ? clampedOrNull(numberOf(view.projectSpend / limit), 0, 1)
        : null;
    return budgetReading(mode, ratio, "Project budget used");
  }
  const unknown = visual.readiness_band === "UNKNOWN";
  return {
    mode: "contextPressure",
    hidden: false,
    ratio: visual.ring_fill_ratio,
    color: visualToneColor(visual.semantic_tone),
    dimmed: visual.ring_fill_kind === "unavailable",
    desaturated: unknown && (visual.raw.tracking_degraded || visual.remembered_pressure || visual.evidence_state === "remembered"),
    overLimit: visual.over_limit,
    title: visual.tooltip_summary,
  };
}

export const SYNC_FRESH_MS = 8000;

export function syncDotColor(args: { liveTelemetry: boolean; isLive: boolean; lastSyncMs: number; nowMs: number }): string {
  return args.liveTelemetry && args.isLive && args.lastSyncMs > 0 && args.nowMs - args.lastSyncMs < SYNC_FRESH_MS ? GHOST_PALETTE.ok : GHOST_PALETTE.label;
}

export interface GhostWindowSize {
  width: number;
  height: number;
}

// Standard 260 x 180, compact 204 x 136; with the agent tracker module
// 228 + 26 per expanded row (compact 176 + 22).
export function ghostWindowSize(args: { compact: boolean; trackerShown: boolean; trackerRows: number }): GhostWindowSize {
  const width = args.compact ? 204 : 260;
  if (!args.trackerShown) return { width, height: args.compact ? 136 : 180 };
  const rows = Math.max(0, Math.round(args.trackerRows));
  return { width, height: args.compact ? 176 + 22 * rows : 228 + 26 * rows };
}
