// The Ghost's one-ring gauge: a dark track and an arc from 12 o'clock, with
// the over-window halo and dot, the per-thread burst and the HANDOFF NOW
// pulse. Clicking cycles the gauge mode (also from off, where the ring
// is not drawn but its place keeps its tooltip).
import type { GhostGaugeReading } from "../../modules/ghost-surface-state/index";

export interface GaugeGeometry {
  size: number;
  radius: number;
  stroke: number;
}

interface GhostGaugeProps {
  reading: GhostGaugeReading;
  geometry: GaugeGeometry;
  animate: boolean;
  burst: number;
  pulse: boolean;
  onCycle: () => void;
}

export function GhostGauge({ reading, geometry, animate, burst, pulse, onCycle }: GhostGaugeProps) {
  const { size, radius, stroke } = geometry;
  const c = size / 2;
  const circumference = 2 * Math.PI * radius;
  const ratio = reading.ratio ?? 0;
  const opacity = reading.dimmed ? 0.34 : reading.overLimit ? 0.92 : 0.72;
  const bursting = animate && burst > 0;
  return (
    <button
      type="button"
      data-no-drag="true"
      data-ghost-gauge={reading.mode}
      data-gauge-ratio={reading.ratio === null ? "" : reading.ratio.toFixed(3)}
      data-gauge-dimmed={String(reading.dimmed)}
      data-gauge-over={String(reading.overLimit)}
      data-gauge-burst={bursting ? String(burst) : ""}
      title={reading.title}
      aria-label={reading.title}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onCycle();
      }}
      style={{
        width: `${size + 8}px`,
        height: `${size + 8}px`,
        padding: "4px",
        border: "none",
        background: "transparent",
        cursor: "pointer",
        position: "relative",
        flex: "0 0 auto",
      }}
    >
      <svg
        aria-hidden="true"
        width={size}
        height={size}
        viewBox={`0 0 ${size} ${size}`}
        style={{
          // Off draws nothing; the place stays, so a click brings it back.
          visibility: reading.hidden ? "hidden" : "visible",
          overflow: "visible",
          filter: reading.desaturated ? "grayscale(0.8)" : undefined,
          animation: bursting ? "ghost-squash 420ms ease-out 1" : pulse && animate ? "ghost-pulse 900ms ease-in-out 2" : undefined,
        }}
      >
        {reading.overLimit ? (
          <circle
            data-gauge-halo="true"
            cx={c}
            cy={c}
            r={radius + stroke * 1.6}
            fill="none"
            stroke={reading.color}
            stroke-width={stroke}
            opacity={0.28}
            style={{ animation: animate ? "ghost-breathe 2400ms ease-in-out infinite" : undefined }}
          />
        ) : null}
        {bursting
          ? [0, 1].map((i) => (
              <circle
                key={`${burst}-${i}`}
                cx={c}
                cy={c}
                r={radius}
                fill="none"
                stroke={reading.color}
                stroke-width={1}
                style={{ animation: `ghost-wave 800ms ease-out ${i * 260}ms 1 both`, transformOrigin: "center" }}
              />
            ))
          : null}
        <circle cx={c} cy={c} r={radius} fill="none" stroke="rgba(255,255,255,0.10)" stroke-width={stroke} />
        <circle
          cx={c}
          cy={c}
          r={radius}
          fill="none"
          stroke={reading.color}
          stroke-width={stroke}
          stroke-linecap="round"
          stroke-dasharray={`${circumference * Math.min(1, Math.max(0, ratio))} ${circumference}`}
          transform={`rotate(-90 ${c} ${c})`}
          opacity={opacity}
        />
        {reading.overLimit ? <circle cx={c} cy={c} r={stroke * 0.9} fill={reading.color} opacity={0.9} /> : null}
      </svg>
    </button>
  );
}

// The page's keyframes; every animation is dropped with motion off.
export const GHOST_KEYFRAMES = `
@keyframes ghost-breathe { 0%, 100% { opacity: 0.16; } 50% { opacity: 0.42; } }
@keyframes ghost-wave { from { transform: scale(1); opacity: 0.7; } to { transform: scale(2.2); opacity: 0; } }
@keyframes ghost-squash { 0% { transform: scale(1, 1); } 35% { transform: scale(1.18, 0.84); } 70% { transform: scale(0.92, 1.08); } 100% { transform: scale(1, 1); } }
@keyframes ghost-pulse { 0%, 100% { transform: scale(1); } 50% { transform: scale(1.16); } }
@keyframes ghost-glow { 0%, 100% { text-shadow: none; } 50% { text-shadow: 0 0 8px currentColor; } }
@keyframes ghost-dot { 0%, 100% { opacity: 0.35; } 50% { opacity: 1; } }
[data-ghost-motion="off"] *, [data-ghost-motion="off"] { animation: none !important; transition: none !important; }
`;
