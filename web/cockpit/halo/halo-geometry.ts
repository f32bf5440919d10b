// HALO ring geometry and motion: angles clockwise from the top, every gauge
// sweeping 240° from 150°; ratios ease toward their target each frame.
import type { GaugeKind } from "./halo-readings";

export const VIEW_BOX = 240;
export const CENTRE = 120;
export const SWEEP_START = 150;
export const SWEEP_DEGREES = 240;

export interface RingStyle {
  radius: number;
  stroke: number;
  dash: string | null;
  cap: "round" | "butt";
  marker: "bead" | "reticle";
  markerOuter: number;
  markerInner: number;
  glowRadius: number;
  glowStrength: number;
  railStroke: number;
  railAlpha: number;
}

export const RINGS: readonly RingStyle[] = Object.freeze([
  {
    radius: 98,
    stroke: 5.5,
    dash: null,
    cap: "round",
    marker: "bead",
    markerOuter: 3.6,
    markerInner: 1.7,
    glowRadius: 3,
    glowStrength: 1,
    railStroke: 1.4,
    railAlpha: 0.095,
  },
  {
    radius: 74,
    stroke: 3,
    dash: "5 4",
    cap: "butt",
    marker: "reticle",
    markerOuter: 4.4,
    markerInner: 1.3,
    glowRadius: 2,
    glowStrength: 0.55,
    railStroke: 1.1,
    railAlpha: 0.075,
  },
  {
    radius: 54,
    stroke: 2,
    dash: "1 7",
    cap: "round",
    marker: "bead",
    markerOuter: 2.6,
    markerInner: 1,
    glowRadius: 2,
    glowStrength: 0.35,
    railStroke: 0.9,
    railAlpha: 0.06,
  },
]);

const KIND_FACTOR: Record<GaugeKind, number> = { armed: 1.6, standby: 1.9, offline: 0.8, connecting: 0.8, unavailable: 0.55, sim: 1 };

export function railOpacity(ring: RingStyle, kind: GaugeKind): number {
  return Math.min(ring.railAlpha * KIND_FACTOR[kind], 0.2);
}

export function polar(radius: number, degrees: number): { x: number; y: number } {
  const rad = (degrees * Math.PI) / 180;
  return { x: CENTRE + radius * Math.sin(rad), y: CENTRE - radius * Math.cos(rad) };
}

// An SVG arc from one angle to another, clockwise.
export function arcPath(radius: number, fromDeg: number, toDeg: number): string {
  const sweep = Math.max(0, toDeg - fromDeg);
  if (sweep <= 0) return "";
  const a = polar(radius, fromDeg);
  const b = polar(radius, fromDeg + Math.min(sweep, 359.999));
  const large = sweep > 180 ? 1 : 0;
  return `M ${a.x.toFixed(3)} ${a.y.toFixed(3)} A ${radius} ${radius} 0 ${large} 1 ${b.x.toFixed(3)} ${b.y.toFixed(3)}`;
}

export function valueEndAngle(ratio: number): number {
  return SWEEP_START + SWEEP_DEGREES * Math.min(1, Math.max(0, ratio));
}

// Easing over `frames` display frames (1/60 s each): 8% of the remaining way
// a frame, snapping when close.
export function easeToward(shown: number, target: number, frames = 1): number {
  const gap = target - shown;
  return Math.abs(gap) < 0.002 ? target : shown + gap * (1 - 0.92 ** frames);
}

export function breathingValue(step: number): number {
  return 0.1 + 0.1 * (Math.sin(step) * 0.5 + 0.5);
}

export const REDUCED_MOTION_BREATHING = 0.15;
export const BREATHING_STEP = 0.012;
