// One round API gauge: a 270° arc from -225° with 27 ticks (every 9th
// major), the fill of its reading, the centre value, label, sub label and
// percent chip. The shown value follows a new one 100 ms later (where the
// views paint on the CPU, at the paced frame after that).
import { useEffect, useState } from "preact/hooks";
import { setPacedTimeout } from "../../runtime/index";
import { gaugeReading, type GaugeDef } from "./hero-metrics";

const START = -225;
const SWEEP = 270;

function polar(cx: number, cy: number, r: number, deg: number): [number, number] {
  const rad = (deg * Math.PI) / 180;
  return [cx + r * Math.cos(rad), cy + r * Math.sin(rad)];
}

function arc(cx: number, cy: number, r: number, from: number, to: number): string {
  const [x1, y1] = polar(cx, cy, r, from);
  const [x2, y2] = polar(cx, cy, r, to);
  return `M ${x1} ${y1} A ${r} ${r} 0 ${to - from > 180 ? 1 : 0} 1 ${x2} ${y2}`;
}

export interface GaugeProps {
  def: GaugeDef;
  value: number | null;
  partial?: boolean;
  size: number;
  onClick?(): void;
  onRemove?(): void;
}

export function Gauge({ def, value, partial = false, size, onClick, onRemove }: GaugeProps) {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    return setPacedTimeout(() => setShown(value), 100);
  }, [value]);
  const reading = gaugeReading(def, shown, partial);
  const c = size / 2;
  const r = c - 12;
  const fillTo = START + (SWEEP * (reading.fill ?? 0)) / 100;
  const ticks = Array.from({ length: 27 }, (_, i) => {
    const deg = START + (SWEEP * i) / 26;
    const major = i % 9 === 0;
    const [x1, y1] = polar(c, c, r - 8, deg);
    const [x2, y2] = polar(c, c, r - (major ? 15 : 11), deg);
    return <line key={i} x1={x1} y1={y1} x2={x2} y2={y2} stroke={major ? "rgba(255,255,255,0.45)" : "rgba(255,255,255,0.18)"} stroke-width={major ? 2 : 1} />;
  });
  return (
    <div
      class="hero-gauge"
      data-gauge={def.id}
      role="button"
      tabIndex={0}
      title={def.source}
      onClick={onClick}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && onClick?.()}
    >
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
        <path d={arc(c, c, r, START, START + SWEEP)} stroke="rgba(255,255,255,0.08)" stroke-width="8" fill="none" stroke-linecap="round" />
        {reading.fill ? (
          <path
            d={arc(c, c, r, START, Math.max(fillTo, START + 0.5))}
            stroke={reading.color}
            stroke-width="8"
            fill="none"
            stroke-linecap="round"
            style={{ filter: `drop-shadow(0 0 6px ${reading.accent})` }}
          />
        ) : null}
        {ticks}
        <text x={c} y={c + 4} text-anchor="middle" class="hero-gauge-centre" fill="#F8FAFC">
          {reading.centre}
        </text>
      </svg>
      <div class="hero-gauge-label" style={{ color: def.color }}>
        {def.label}
      </div>
      <div class="hero-gauge-sub">{def.sub}</div>
      {def.id === "threat" ? <div class="hero-gauge-legend">5=LOWEST · 1=HIGHEST</div> : null}
      <span class="hero-chip" style={{ borderColor: reading.color, color: reading.color }}>
        {def.id === "threat" ? "LOAD" : reading.percentText}
      </span>
      {onRemove ? (
        <button
          type="button"
          class="hero-remove"
          title={`Remove ${def.label}`}
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
        >
          − REMOVE
        </button>
      ) : null}
    </div>
  );
}
