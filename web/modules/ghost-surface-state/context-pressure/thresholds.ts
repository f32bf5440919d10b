// Hand-off threshold profiles and the readiness of a fill ratio under them.
import { clampedOrNull, numberOf, objectOf } from "./values";

export type ReadinessState = "OK" | "WATCH" | "HANDOFF_SOON" | "HANDOFF_NOW" | "UNKNOWN";
export type ThresholdProfile = "aggressive" | "balanced" | "context_dumpster" | "custom";

export interface HandoffThresholds {
  watch: number;
  handoffSoon: number;
  handoffNow: number;
}

export interface ResolvedThresholds {
  profile: ThresholdProfile;
  values: HandoffThresholds;
}

const PROFILES: Readonly<Record<Exclude<ThresholdProfile, "custom">, Readonly<HandoffThresholds>>> = Object.freeze({
  aggressive: Object.freeze({ watch: 0.2, handoffSoon: 0.35, handoffNow: 0.5 }),
  balanced: Object.freeze({ watch: 0.35, handoffSoon: 0.6, handoffNow: 0.8 }),
  context_dumpster: Object.freeze({ watch: 0.55, handoffSoon: 0.75, handoffNow: 0.9 }),
});

const RANK: Readonly<Record<ReadinessState, number>> = Object.freeze({
  HANDOFF_NOW: 4,
  HANDOFF_SOON: 3,
  WATCH: 2,
  OK: 1,
  UNKNOWN: 0,
});

export function readinessRank(state: ReadinessState): number {
  return RANK[state] ?? 0;
}

function customValues(custom: unknown): HandoffThresholds | null {
  const src = objectOf(custom);
  if (!src) return null;
  const pick = (a: string, b: string) => clampedOrNull(numberOf(src[a]), 0, 1) ?? clampedOrNull(numberOf(src[b]), 0, 1);
  const watch = pick("watch", "WATCH");
  const handoffSoon = pick("handoffSoon", "HANDOFF_SOON");
  const handoffNow = pick("handoffNow", "HANDOFF_NOW");
  return watch === null || handoffSoon === null || handoffNow === null ? null : { watch, handoffSoon, handoffNow };
}

export function resolveHandoffThresholds(profile?: unknown, customThresholds?: unknown): ResolvedThresholds {
  const name = typeof profile === "string" ? profile.trim().toLowerCase() : "";
  if (name === "custom") {
    const values = customValues(customThresholds);
    if (values) return { profile: "custom", values };
  }
  if (name === "aggressive" || name === "balanced" || name === "context_dumpster") {
    return { profile: name, values: { ...PROFILES[name] } };
  }
  return { profile: "balanced", values: { ...PROFILES.balanced } };
}

// The ratio is rounded to two decimals before the comparison, so a ratio
// that rounds to a threshold reads as having reached it (0.795 reaches 0.8).
export function reachesThreshold(ratio: number, threshold: number): boolean {
  return Math.round(ratio * 100) / 100 >= threshold;
}

export function readinessOfRatio(ratio: number | null, thresholds: HandoffThresholds): ReadinessState {
  if (ratio === null) return "UNKNOWN";
  if (reachesThreshold(ratio, thresholds.handoffNow)) return "HANDOFF_NOW";
  if (reachesThreshold(ratio, thresholds.handoffSoon)) return "HANDOFF_SOON";
  if (reachesThreshold(ratio, thresholds.watch)) return "WATCH";
  return "OK";
}

export type PressureBand = "CLEAR" | "BUILDING" | "CONSIDER" | "HANDOFF" | "";

export function normalizeBand(value: unknown): PressureBand {
  const band = typeof value === "string" ? value.trim().toUpperCase() : "";
  return band === "CLEAR" || band === "BUILDING" || band === "CONSIDER" || band === "HANDOFF" ? band : "";
}

export function readinessOfBand(band: PressureBand): ReadinessState {
  switch (band) {
    case "HANDOFF":
      return "HANDOFF_NOW";
    case "CONSIDER":
      return "HANDOFF_SOON";
    case "BUILDING":
      return "WATCH";
    case "CLEAR":
      return "OK";
    default:
      return "UNKNOWN";
  }
}

// The least fill a band implies, drawn when the band is all that is known.
export function bandMinimumRatio(band: PressureBand): number | null {
  switch (band) {
    case "BUILDING":
      return 0.3;
    case "CONSIDER":
      return 0.55;
    case "HANDOFF":
      return 0.8;
    default:
      return null;
  }
}

// Estimated tokens that read as "hand-off soon" when no ceiling is known.
export const UNKNOWN_CEILING_HANDOFF_TOKENS = 200_000;
