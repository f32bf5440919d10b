// The HALO dial: up to three concentric rings and the primary reading in
// the centre. Texts are rendered as text nodes only.
import { useEffect, useRef, useState } from "preact/hooks";
import { runPacedFrames, useMotionState } from "../../runtime/index";
import {
  BREATHING_STEP,
  CENTRE,
  REDUCED_MOTION_BREATHING,
  RINGS,
  SWEEP_DEGREES,
  SWEEP_START,
  VIEW_BOX,
  arcPath,
  breathingValue,
  easeToward,
  polar,
  railOpacity,
  valueEndAngle,
} from "./halo-geometry";
import type { GaugeReading } from "./halo-readings";

export interface DialSlot {
  reading: GaugeReading;
  shortLabel: string;
}

interface DialProps {
  slots: DialSlot[];
  size: number;
  live: boolean;
  hovered: boolean;
}

const DISPLAY_FRAME_MS = 1000 / 60;
const MAX_STEP_FRAMES = 60;

function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

// Shown ratios easing toward the targets, plus the breathing glow value. The
// frame loop runs only while the page is seen; a hidden page, or one other
// windows fully cover, keeps its last frame and goes on from it when seen
// again. Where the views paint on the CPU the frames are paced, and each one
// moves by the time that passed, so the glow breathes at the same speed.
function useEasedRatios(targets: number[]): { shown: number[]; breathing: number; reduced: boolean } {
  const reduced = prefersReducedMotion();
  const visible = useMotionState() === "on";
  const [frame, setFrame] = useState({ shown: targets, breathing: REDUCED_MOTION_BREATHING });
  const targetRef = useRef(targets);
  targetRef.current = targets;
  useEffect(() => {
    if (reduced || typeof requestAnimationFrame !== "function") {
      setFrame({ shown: targetRef.current, breathing: REDUCED_MOTION_BREATHING });
      return;
    }
    if (!visible) return;
    let step = 0;
    let last: number | null = null;
    return runPacedFrames((now) => {
      // Display frames since the last drawn one; a stall is cut short.
      const frames = last === null ? 1 : Math.min(MAX_STEP_FRAMES, Math.max(0, (now - last) / DISPLAY_FRAME_MS));
      last = now;
      step += BREATHING_STEP * frames;
      setFrame((prev) => ({
        shown: targetRef.current.map((t, i) => easeToward(prev.shown[i] ?? 0, t, frames)),
        breathing: breathingValue(step),
      }));
    });
  }, [reduced, visible]);
  return { ...frame, reduced };
}

function hexAlpha(alpha: number): string {
  return Math.round(Math.min(255, Math.max(0, alpha)))
    .toString(16)
    .padStart(2, "0");
}

// A colour with an alpha, for the glow filter (tones are #RRGGBB or rgba()).
function glowColour(tone: string, alpha255: number): string {
  return /^#[0-9a-fA-F]{6}$/.test(tone) ? `${tone}${hexAlpha(alpha255)}` : tone;
}

function LiveDot({ reduced }: { reduced: boolean }) {
  const [opacity, setOpacity] = useState(0.8);
  const visible = useMotionState() === "on";
  useEffect(() => {
    if (reduced || !visible) return;
    const id = setInterval(() => setOpacity(0.6 + 0.4 * (Math.sin(Date.now() / 800) * 0.5 + 0.5)), 100);
    return () => clearInterval(id);
  }, [reduced, visible]);
  return <circle data-live-dot="true" cx={CENTRE} cy={CENTRE + 40} r={2.5} fill="#6EE7B7" opacity={reduced ? 0.8 : opacity} />;
}

function CentreText({ slot, size, live, reduced }: { slot: DialSlot; size: number; live: boolean; reduced: boolean }) {
  const { reading, shortLabel } = slot;
  const lines: { text: string; size: number; fill: string; opacity: number }[] = [];
  let dot = false;
  if (reading.kind === "unavailable") {
    lines.push({ text: "—", size: 28, fill: "rgba(255,255,255,0.35)", opacity: 1 });
    if (size >= 110) lines.push({ text: reading.subLabel || shortLabel, size: 9, fill: "rgba(255,255,255,0.45)", opacity: 1 });
    if (size >= 140 && reading.subLabel) lines.push({ text: shortLabel, size: 8, fill: "rgba(255,255,255,0.32)", opacity: 1 });
  } else if (reading.kind === "armed") {
    lines.push({ text: reading.display, size: 28, fill: reading.tone, opacity: 1 });
    if (size >= 140 && reading.subLabel) lines.push({ text: reading.subLabel, size: 9, fill: "rgba(255,255,255,0.55)", opacity: 1 });
    else if (!reading.subLabel && size >= 110) lines.push({ text: shortLabel, size: 9, fill: "rgba(255,255,255,0.45)", opacity: 1 });
    dot = live && size >= 140;
  } else {
    lines.push({ text: reading.display, size: 22, fill: reading.tone, opacity: 0.5 });
    if (size >= 110) lines.push({ text: reading.subLabel || shortLabel, size: 9, fill: "rgba(255,255,255,0.5)", opacity: 1 });
    if (size >= 140 && reading.subLabel) lines.push({ text: shortLabel, size: 8, fill: "rgba(255,255,255,0.32)", opacity: 1 });
    // The green dot means live telemetry, so a demo mode never shows it.
    dot = live && size >= 110;
  }
  let y = CENTRE + 9 - (lines.length - 1) * 8;
  return (
    <g data-centre="true">
      <title>{reading.title}</title>
      {lines.map((line, i) => {
        const el = (
          <text
            key={i}
            data-centre-line={i}
            x={CENTRE}
            y={y}
            text-anchor="middle"
            font-size={line.size}
            font-weight={i === 0 ? 700 : 600}
            fill={line.fill}
            opacity={line.opacity}
            letter-spacing={i === 0 ? 0 : 1.2}
          >
            {line.text}
          </text>
        );
        y += i === 0 ? 18 : 12;
        return el;
      })}
      {dot ? <LiveDot reduced={reduced} /> : null}
    </g>
  );
}

export function HaloDial({ slots, size, live, hovered }: DialProps) {
  const targets = slots.map((s) => (s.reading.kind === "armed" ? (s.reading.ratio ?? 0) : 0));
  const { shown, breathing, reduced } = useEasedRatios(targets);
  return (
    <svg data-halo-dial="true" data-gauge-count={slots.length} viewBox={`0 0 ${VIEW_BOX} ${VIEW_BOX}`} width="100%" height="100%" style={{ display: "block" }}>
      {hovered ? <circle cx={CENTRE} cy={CENTRE} r={107} fill="rgba(255,255,255,0.03)" stroke="rgba(255,255,255,0.05)" /> : null}
      {slots.map((slot, i) => {
        const ring = RINGS[i];
        const { reading } = slot;
        const rail = arcPath(ring.radius, SWEEP_START, SWEEP_START + SWEEP_DEGREES);
        const ratio = reduced ? targets[i] : (shown[i] ?? 0);
        const end = valueEndAngle(ratio);
        const marker = polar(ring.radius, end);
        const glow = glowColour(reading.tone, breathing * 255 * ring.glowStrength);
        const start = polar(ring.radius, SWEEP_START);
        return (
          <g key={i} data-ring={i + 1} data-kind={reading.kind} data-ratio={reading.ratio ?? ""}>
            <title>{reading.title}</title>
            <path
              d={rail}
              fill="none"
              stroke="#FFFFFF"
              stroke-opacity={railOpacity(ring, reading.kind)}
              stroke-width={ring.railStroke}
              stroke-linecap="round"
            />
            {reading.kind === "standby" ? <circle cx={start.x} cy={start.y} r={Math.max(ring.railStroke, 1.6)} fill={reading.tone} opacity={0.45} /> : null}
            {reading.kind === "armed" && ratio > 0 ? (
              <g style={{ filter: `drop-shadow(0 0 ${ring.glowRadius}px ${glow})` }} opacity={reading.dimmed ? 0.6 : 1}>
                <path
                  data-value-arc="true"
                  d={arcPath(ring.radius, SWEEP_START, end)}
                  fill="none"
                  stroke={reading.tone}
                  stroke-width={ring.stroke}
                  stroke-linecap={ring.cap}
                  stroke-dasharray={ring.dash ?? undefined}
                />
                {ring.marker === "bead" ? (
                  <g>
                    <circle cx={marker.x} cy={marker.y} r={ring.markerOuter} fill={reading.tone} />
                    <circle cx={marker.x} cy={marker.y} r={ring.markerInner} fill="#FFFFFF" />
                  </g>
                ) : (
                  <g>
                    <circle cx={marker.x} cy={marker.y} r={ring.markerOuter} fill="none" stroke={reading.tone} stroke-width={1.2} />
                    <circle cx={marker.x} cy={marker.y} r={ring.markerInner} fill={reading.tone} />
                  </g>
                )}
              </g>
            ) : null}
          </g>
        );
      })}
      {slots[0] ? <CentreText slot={slots[0]} size={size} live={live} reduced={reduced} /> : null}
    </svg>
  );
}

export function HaloLoadingFace() {
  return (
    <svg data-halo-loading="true" viewBox={`0 0 ${VIEW_BOX} ${VIEW_BOX}`} width="100%" height="100%" style={{ display: "block" }}>
      <title>Halo is loading saved preferences…</title>
      <path
        d={arcPath(RINGS[0].radius, SWEEP_START, SWEEP_START + SWEEP_DEGREES)}
        fill="none"
        stroke="#FFFFFF"
        stroke-opacity={0.08}
        stroke-width={RINGS[0].railStroke}
        stroke-linecap="round"
      />
      <text x={CENTRE} y={CENTRE + 6} text-anchor="middle" font-size={16} font-weight={700} fill="rgba(255,255,255,0.4)" letter-spacing={3}>
        HALO
      </text>
    </svg>
  );
}
