// The effective-cap line's arithmetic and texts: which enabled level above a
// scope actually bounds it, and how the line reads that.
import type { LimitUnit } from "../policy/index";
import { positiveOrNull } from "../../../runtime/json";

export type LimitLevelKind = "global" | "provider" | "project" | "model";

export interface LimitLevel {
  level: LimitLevelKind;
  id: string;
  label: string;
  value: number | null;
  enabled?: boolean;
}

export interface CapSummary {
  configured: number | null;
  effective: number | null;
  limitedBy: LimitLevel | null;
}

const usable = (level: LimitLevel) => level.enabled !== false && positiveOrNull(level.value) !== null;

// The last level is the edited scope itself; the levels before it are the
// enabled limits above it.
export function effectiveCapSummary(levels: readonly LimitLevel[]): CapSummary {
  if (levels.length === 0) return { configured: null, effective: null, limitedBy: null };
  const own = levels[levels.length - 1];
  let lowest: LimitLevel | null = null;
  for (const level of levels) if (usable(level) && (lowest === null || (level.value as number) < (lowest.value as number))) lowest = level;
  const ownValue = typeof own.value === "number" ? own.value : 0;
  const limited = lowest !== null && lowest !== own && (own.enabled === false || !(ownValue > 0) || (lowest.value as number) < ownValue);
  return { configured: own.value, effective: lowest ? (lowest.value as number) : null, limitedBy: limited ? lowest : null };
}

const grouped = (value: number) => value.toLocaleString("en-US", { maximumFractionDigits: 2 });

export const UNIT_LABELS: Record<LimitUnit, string> = { dollars: "$", tpm: "TPM", rpm: "RPM" };
export const UNIT_ICONS: Record<LimitUnit, string> = { dollars: "💲", tpm: "⚡", rpm: "🔄" };
export const SCALE_LABELS: Record<string, string> = { hourly: "HOURLY", daily: "DAILY", monthly: "MONTHLY" };

export function capAmount(value: number | null | undefined, unit: LimitUnit): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "No active ceiling";
  return unit === "dollars" ? `$${grouped(value)}` : `${grouped(value)} ${UNIT_LABELS[unit]}`;
}

export interface CapLineTexts {
  configured: string;
  effective: string;
  limitedBy: LimitLevel | null;
}

export function capLineTexts(
  summary: CapSummary,
  unit: LimitUnit,
  { ownDirty, editorDirty, paused }: { ownDirty: boolean; editorDirty: boolean; paused: boolean },
): CapLineTexts {
  const configured = `${ownDirty ? "Configured (unsaved): " : "Saved (configured): "}${capAmount(summary.configured, unit)}${paused ? " · bypassed (paused)" : ""}`;
  const limited = summary.limitedBy ? ` — limited by ${summary.limitedBy.label} ceiling (${capAmount(summary.limitedBy.value, unit)})` : "";
  const effective = `${editorDirty ? "Proposed effective cap " : "Effective cap "}${capAmount(summary.effective, unit)}${limited}`;
  return { configured, effective, limitedBy: summary.limitedBy };
}
