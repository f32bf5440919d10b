// A project's monthly budget as the view shows it, and the limit posture the
// galaxy draws around each star. The enforced policy in the settings wins;
// without one the store's older unlimited flag decides.
import { isFiniteNumber, positiveOrNull, numberOr } from "../../../runtime/json";
import { asObject, isObject } from "../../shared";

export interface BudgetDisplay {
  limitsDisabled: boolean;
  limit: number;
  warning: number;
  source: "enforced_limits_v1" | "legacy_context";
}

export function enforcedMonthlyBudget(settings: unknown, name: string): Record<string, unknown> | null {
  const monthly = asObject(asObject(asObject(asObject(asObject(settings).enforced_limits_v1).projects)[name]).budget).monthly;
  return isObject(monthly) ? monthly : null;
}

export function projectBudgetDisplay(settings: unknown, name: string, isUnlimited: (key: string) => boolean, fallbackLimit: number = 500): BudgetDisplay {
  const monthly = enforcedMonthlyBudget(settings, name);
  if (monthly) {
    const enabled = monthly.enabled === true;
    const limit = enabled ? (positiveOrNull(monthly.limit) ?? fallbackLimit) : fallbackLimit;
    const warning = numberOr(monthly.warning, 0);
    return { limitsDisabled: !enabled, limit, warning, source: "enforced_limits_v1" };
  }
  return { limitsDisabled: isUnlimited(`project::${name}`), limit: fallbackLimit, warning: 0, source: "legacy_context" };
}

export type PostureStatus = "killed" | "bypassed" | "unknown" | "blocked" | "warning" | "nominal";

export interface LimitPosture {
  status: PostureStatus;
  label: string;
  cause: string | null;
}

export interface PostureInput {
  spent: number | null | undefined;
  limit: number | null | undefined;
  warning?: number | null;
  active: boolean;
  limitsDisabled: boolean;
}

// A given warning of 0 means "never warn"; only a missing one falls back to
// 80 % of the limit.
export function warningThreshold(limit: number, warning: number | null | undefined): number {
  return isFiniteNumber(warning) && warning >= 0 ? warning : limit * 0.8;
}

export function limitPosture({ spent, limit, warning, active, limitsDisabled }: PostureInput): LimitPosture {
  if (!active) return { status: "killed", label: "TRAFFIC BLOCKED", cause: "PROJECT KILL SWITCH" };
  if (limitsDisabled) return { status: "bypassed", label: "LIMITS BYPASSED", cause: null };
  if (!isFiniteNumber(spent) || !isFiniteNumber(limit) || limit <= 0) return { status: "unknown", label: "LIMIT STATE UNKNOWN", cause: null };
  if (spent >= limit) return { status: "blocked", label: "TRAFFIC BLOCKED", cause: "PROJECT MONTHLY SPEND LIMIT" };
  const threshold = warningThreshold(limit, warning);
  if (threshold > 0 && spent >= threshold) return { status: "warning", label: "LIMITS ARMED · NEAR LIMIT", cause: null };
  return { status: "nominal", label: "LIMITS ARMED", cause: null };
}

export interface RingStyle {
  color: string;
  dash: number[];
  width: number;
  doubleRing: boolean;
  showLabel: boolean;
}

export function ringStyle(status: PostureStatus, projectColor: string): RingStyle {
  switch (status) {
    case "nominal":
      return { color: projectColor, dash: [], width: 1.6, doubleRing: false, showLabel: false };
    case "warning":
      return { color: "#facc15", dash: [5, 4], width: 1.6, doubleRing: false, showLabel: true };
    case "blocked":
    case "killed":
      return { color: "#ef4444", dash: [], width: 2.6, doubleRing: true, showLabel: true };
    case "bypassed":
      return { color: "#22d3ee", dash: [2, 6], width: 1.6, doubleRing: false, showLabel: true };
    default:
      return { color: "#5a5280", dash: [1, 5], width: 1.6, doubleRing: false, showLabel: true };
  }
}
