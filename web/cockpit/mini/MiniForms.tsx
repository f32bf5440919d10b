// The mini bar's aperture, vector, horizon and prism forms and the prism
// pulse rail. Every figure comes computed from mini-forms.ts; outside texts
// (project and model names) are text nodes only.
import type { AppModeMeta } from "../../runtime/index";
import type { CellValue } from "../../modules/cockpit-surface-capabilities/index";
import { DEFCON_BADGES, FitText, valueForms } from "../../modules/cockpit-surface-capabilities/index";
import type { PolicyChip } from "./mini-bar";
import {
  arcPath,
  dialGeometry,
  horizonHeroFont,
  prismHeroFont,
  vectorHeroFont,
  type ApertureLane,
  type ContextDial,
  type HorizonGauge,
  type MiniHero,
  type PrismLayout,
  type PulseRail,
  type UtilityLane,
} from "./mini-forms";

export interface MiniActions {
  onHalo: () => void;
  onFull: () => void;
  onHide: () => void;
}

export interface FormView {
  modeMeta: Readonly<AppModeMeta>;
  live: boolean;
  hero: MiniHero;
  // The scope display: its label ("SCOPE", "PROJECT") and its value.
  scope: { label: string; value: string };
  models: CellValue[];
  metrics: CellValue[];
  chip: PolicyChip | null;
  statusLine: string;
  driverTone: string | null;
  aperture: { hero: ApertureLane | null; second: ApertureLane | null; dial: ContextDial };
  vector: { utility: UtilityLane; context: { text: string; tone: string } | null };
  horizon: { budget: HorizonGauge; context: HorizonGauge };
  prism: PrismLayout;
}

const Sep = () => <span class="vexa-mini-sep" />;

// The prism hero's section holds the status dot and its gap beside the figure.
const PRISM_HERO_CHROME = 13;

export function ActionButton({ label, title, onClick, attr }: { label: string; title: string; onClick: () => void; attr: string }) {
  return (
    <button type="button" class="vexa-mini-btn" data-action={attr} data-no-drag="true" title={title} onClick={onClick}>
      {label}
    </button>
  );
}

const Halo = ({ a }: { a: MiniActions }) => <ActionButton attr="halo" label="HALO" title="Toggle HALO Gauge (Ctrl+Shift+H)" onClick={a.onHalo} />;
const Full = ({ a }: { a: MiniActions }) => <ActionButton attr="full" label="FULL" title="Open Full Detached Cockpit (Ctrl+Shift+F)" onClick={a.onFull} />;
const Hide = ({ a }: { a: MiniActions }) => <ActionButton attr="hide" label="✕" title="Hide Mini Cockpit (Ctrl+Shift+M)" onClick={a.onHide} />;

// The policy chip: its label whole, on two lines when the chip is narrow.
export function Chip({ chip, width }: { chip: PolicyChip | null; width?: number }) {
  if (!chip) return null;
  return (
    <span
      class="vexa-mini-chip"
      data-policy-chip="true"
      title={chip.title}
      style={{ color: chip.tone, background: chip.background, borderColor: chip.border, ...(width ? { maxWidth: `${width}px` } : {}) }}
    >
      {chip.label}
    </span>
  );
}

// A lane's label, shrunk or broken in two rather than cut.
export function LaneLabel({ text, px = 7 }: { text: string; px?: number }) {
  return <FitText texts={valueForms(text, { lines: 2 })} maxPx={px} minPx={5.5} class="vexa-mini-small" />;
}

// A cell's value, fitted to its lane.
export function LaneValue({ cell, maxPx, minPx = 7, lines = 1, tone }: { cell: CellValue; maxPx: number; minPx?: number; lines?: 1 | 2; tone?: string }) {
  const model = cell.id === "CurrentModel" || cell.id === "ApiActiveModel" || cell.id === "FrontierActiveModel";
  return (
    <FitText
      texts={valueForms(cell.value, { model, sourceLabel: cell.sourceLabel, lines })}
      maxPx={maxPx}
      minPx={minPx}
      class={cell.badge ? "vexa-mini-value vexa-mini-badge" : "vexa-mini-value"}
      style={{ color: tone ?? cell.tone }}
    />
  );
}

// One model readout over its value (two lines of room), or two stacked, each
// under its source label.
export function ModelLane({ models, width }: { models: CellValue[]; width: number }) {
  if (models.length === 0) return null;
  const two = models.length > 1;
  return (
    // The lane gives up width first when the bar is held at its widest.
    <div data-model-lane="true" class="vexa-mini-models" style={{ flexBasis: `${width}px`, minWidth: `${Math.min(width, 72)}px` }}>
      {models.slice(0, 2).map((m) => (
        <div key={m.id} data-cell={m.id} title={m.title} class="vexa-mini-model">
          <FitText texts={[two ? (m.sourceLabel ?? m.label) : "MODEL"]} maxPx={7} minPx={5.5} class="vexa-mini-small" />
          <LaneValue cell={m} maxPx={two ? 10 : 12} lines={two ? 1 : 2} />
        </div>
      ))}
    </div>
  );
}

// The hero's scope label with the mode label beside it.
function ScopeLine({ v }: { v: FormView }) {
  return (
    <div class="vexa-mini-scope-line">
      <FitText texts={[v.hero.scopeLabel]} maxPx={8} minPx={6} class="vexa-mini-small" />
      <span class="vexa-mini-small" style={{ color: v.modeMeta.accent }}>
        {v.modeMeta.label}
      </span>
    </div>
  );
}

function CellReadout({ cell, width }: { cell: CellValue; width: number }) {
  if (typeof cell.defconLevel === "number" && cell.id === "Defcon") {
    const badge = DEFCON_BADGES[cell.defconLevel - 1];
    return (
      <div data-cell={cell.id} title={cell.title} style={{ width: `${width}px`, flexShrink: 0, textAlign: "center" }}>
        <div class="vexa-mini-small" style={{ fontSize: "7px" }}>
          DEFCON
        </div>
        <div class={badge.pulse ? "vexa-mini-fast-pulse" : ""} style={{ fontSize: "13px", fontWeight: 800, color: badge.color }}>{`D${cell.defconLevel}`}</div>
      </div>
    );
  }
  return (
    <div data-cell={cell.id} title={cell.title} class="vexa-mini-lane" style={{ width: `${width}px` }}>
      <LaneLabel text={cell.label} />
      <LaneValue cell={cell} maxPx={12} />
    </div>
  );
}

// ---- aperture --------------------------------------------------------------

function Dial({ dial }: { dial: ContextDial }) {
  const g = dialGeometry(dial.ratio);
  const size = 36;
  const c = size / 2;
  const r = 14;
  const at = (deg: number) => {
    const rad = ((deg - 90) * Math.PI) / 180;
    return [c + r * Math.cos(rad), c + r * Math.sin(rad)];
  };
  const [sx, sy] = at(g.startDeg);
  const [ex, ey] = at(g.startDeg + g.sweepDeg);
  const needle = at(180 + g.needleDeg);
  return (
    <div
      data-context-dial={dial.short}
      title={dial.title}
      style={{ display: "flex", alignItems: "center", gap: "6px", opacity: dial.dimmed ? 0.62 : 1, flexShrink: 0 }}
    >
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} class={dial.pulse ? "vexa-mini-fast-pulse" : ""} aria-hidden="true">
        <circle cx={c} cy={c} r={r} fill="none" stroke="rgba(255,255,255,0.10)" stroke-width="3" />
        <path
          d={`M ${sx} ${sy} A ${r} ${r} 0 ${g.sweepDeg > 180 ? 1 : 0} 1 ${ex} ${ey}`}
          fill="none"
          stroke={dial.tone}
          stroke-width="3"
          stroke-linecap="round"
        />
        <line x1={c} y1={c} x2={needle[0]} y2={needle[1]} stroke={dial.tone} stroke-width="1.4" />
        <text x={c} y={c + 3} text-anchor="middle" font-size="8" font-weight="800" fill={dial.tone}>
          {dial.short}
        </text>
      </svg>
      <div class="vexa-mini-lane" style={{ width: "88px" }}>
        <div class="vexa-mini-small">{dial.label}</div>
        <FitText texts={[dial.state]} maxPx={11} minPx={7} class="vexa-mini-value" style={{ color: dial.tone }} />
        <FitText texts={valueForms(dial.detail, { lines: 2 })} maxPx={7} minPx={5.5} class="vexa-mini-small" />
      </div>
    </div>
  );
}

function Lane({ lane, width, big }: { lane: ApertureLane; width: number; big?: boolean }) {
  const level = lane.cell.defconLevel;
  const tone = typeof level === "number" && lane.cell.id === "Defcon" ? DEFCON_BADGES[level - 1].color : lane.cell.tone;
  return (
    <div data-cell={lane.cell.id} data-lane={lane.label} title={lane.cell.title} class="vexa-mini-lane" style={{ width: `${width}px` }}>
      <div class="vexa-mini-small">{lane.label}</div>
      <LaneValue
        cell={typeof level === "number" && lane.cell.id === "Defcon" ? { ...lane.cell, value: `D${level}` } : lane.cell}
        maxPx={big ? 17 : 13}
        tone={tone}
      />
      <FitText texts={[lane.subLabel]} maxPx={7} minPx={5.5} class="vexa-mini-small" />
    </div>
  );
}

export function ApertureForm({ v, a }: { v: FormView; a: MiniActions }) {
  return (
    <>
      <div style={{ flexShrink: 0, lineHeight: 1.1 }}>
        <div style={{ fontSize: "11px", fontWeight: 800, letterSpacing: "0.2em" }}>
          AURA <span style={{ color: "var(--vexa-mini-accent)" }}>MINI</span>
        </div>
        <div class="vexa-mini-small" style={{ fontSize: "6px" }}>
          FOCUS SIGNAL LENS
        </div>
      </div>
      {v.models.length > 0 ? (
        <>
          <Sep />
          <ModelLane models={v.models} width={104} />
        </>
      ) : null}
      <Sep />
      <div data-scope-block="true" class="vexa-mini-lane" style={{ width: "124px" }}>
        <div style={{ display: "flex", gap: "4px", alignItems: "center" }}>
          <span class="vexa-mini-small">{v.scope.label || "SCOPE"}</span>
          <Chip chip={v.chip} width={84} />
        </div>
        <FitText texts={[v.scope.value || "GLOBAL"]} maxPx={11} minPx={7} class="vexa-mini-value" data-scope-value="true" />
        <FitText texts={[v.statusLine]} maxPx={7} minPx={5.5} class="vexa-mini-small" style={{ color: v.driverTone ?? undefined }} />
      </div>
      <Sep />
      {v.aperture.hero ? <Lane lane={v.aperture.hero} width={118} big /> : <div style={{ width: "118px" }} />}
      {v.aperture.second ? <Lane lane={v.aperture.second} width={92} /> : null}
      <Sep />
      <Dial dial={v.aperture.dial} />
      <span style={{ flex: "1 1 auto" }} />
      <div style={{ display: "flex", flexDirection: "column", gap: "3px" }}>
        <Halo a={a} />
        <Full a={a} />
      </div>
      <Hide a={a} />
    </>
  );
}

// ---- vector ----------------------------------------------------------------

export function VectorForm({ v, a }: { v: FormView; a: MiniActions }) {
  const context = v.vector.context;
  const font = vectorHeroFont(v.hero.value, v.hero.waiting, v.hero.compact, context !== null);
  const u = v.vector.utility;
  return (
    <>
      <div style={{ flex: "1 1 auto", minWidth: 0, overflow: "hidden" }}>
        <ScopeLine v={v} />
        <FitText
          texts={[v.hero.value]}
          maxPx={font}
          minPx={12}
          class="vexa-mini-value vexa-mini-hero"
          style={{ color: v.hero.tone }}
          title={v.hero.title}
          data-hero="true"
        />
        {context ? (
          <FitText texts={[context.text]} maxPx={8} minPx={6} class="vexa-mini-value" style={{ color: context.tone }} data-context-line="true" />
        ) : null}
      </div>
      <div style={{ display: "flex", flexDirection: "column", alignItems: "flex-end", gap: "2px", flexShrink: 0 }}>
        <div style={{ display: "flex", gap: "3px" }}>
          <Halo a={a} />
          <Full a={a} />
          <Hide a={a} />
        </div>
        {u.status ? (
          <span data-status-label="true" class="vexa-mini-small" style={{ color: u.status.tone }}>
            {u.status.label}
          </span>
        ) : null}
        <span data-utility-lane="true" class="vexa-mini-small">
          {u.label}
          {u.value !== null ? <span style={{ color: "#E2E8F0", marginLeft: "4px" }}>{u.value}</span> : null}
        </span>
      </div>
    </>
  );
}

// ---- horizon ---------------------------------------------------------------

function Gauge({ gauge, size, label, mirrored, attr }: { gauge: HorizonGauge; size: number; label: string; mirrored?: boolean; attr: string }) {
  const c = size / 2;
  const r = c - 3;
  const track = arcPath(c, r, 1, mirrored);
  const value = gauge.ratio === null ? null : arcPath(c, r, gauge.ratio, mirrored);
  const ticks = [0, 0.25, 0.5, 0.75, 1].map((t) => {
    const deg = mirrored ? 45 - 270 * t : 135 + 270 * t;
    const rad = (deg * Math.PI) / 180;
    return [c + (r - 3) * Math.cos(rad), c + (r - 3) * Math.sin(rad), c + (r + 1) * Math.cos(rad), c + (r + 1) * Math.sin(rad)];
  });
  return (
    <div
      data-gauge={attr}
      data-value={gauge.value}
      title={gauge.title}
      style={{ position: "relative", width: `${size}px`, height: `${size}px`, flexShrink: 0 }}
    >
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true" style={{ display: "block" }}>
        {track ? <path d={track} fill="none" stroke="rgba(255,255,255,0.10)" stroke-width="3" /> : null}
        {ticks.map(([x1, y1, x2, y2], i) => (
          <line key={i} x1={x1} y1={y1} x2={x2} y2={y2} stroke="rgba(255,255,255,0.28)" stroke-width="1" />
        ))}
        {value ? <path d={value} fill="none" stroke={gauge.tone} stroke-width="3" stroke-linecap="round" /> : null}
      </svg>
      <div style={{ position: "absolute", inset: 0, display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", lineHeight: 1 }}>
        <span style={{ fontSize: "6px", color: "rgba(255,255,255,0.5)" }}>{label}</span>
        <span style={{ fontSize: "8px", fontWeight: 800, color: gauge.tone }}>{gauge.value}</span>
      </div>
    </div>
  );
}

export function HorizonForm({ v, a }: { v: FormView; a: MiniActions }) {
  const font = horizonHeroFont(v.hero.value, v.hero.waiting, v.hero.compact);
  const readouts = v.metrics.slice(0, 3);
  return (
    <>
      <div style={{ flexShrink: 0, lineHeight: 1.1 }}>
        <div style={{ fontSize: "10px", fontWeight: 800, letterSpacing: "0.22em", color: "var(--vexa-mini-accent)" }}>HZN</div>
        <span class="vexa-mini-small" data-mode-chip="true" style={{ color: v.modeMeta.accent }}>
          {v.modeMeta.label}
        </span>
      </div>
      <Gauge gauge={v.horizon.budget} size={38} label="BUD" attr="budget" />
      <div class="vexa-mini-lane" style={{ width: "104px" }}>
        <FitText texts={[v.hero.scopeLabel]} maxPx={8} minPx={6} class="vexa-mini-small" />
        <FitText
          texts={[v.hero.value]}
          maxPx={font}
          minPx={10}
          class="vexa-mini-value vexa-mini-hero"
          style={{ color: v.hero.tone }}
          title={v.hero.title}
          data-hero="true"
        />
      </div>
      {readouts.length > 0 ? <Sep /> : null}
      {readouts.map((cell) => (
        <CellReadout key={cell.id} cell={cell} width={56} />
      ))}
      <Chip chip={v.chip} width={48} />
      <Sep />
      <Gauge gauge={v.horizon.context} size={34} label="CTX" mirrored attr="context" />
      <div style={{ flexShrink: 0 }}>
        <div class="vexa-mini-small">CONTEXT</div>
        <div style={{ fontSize: "10px", fontWeight: 800, color: v.horizon.context.tone }}>{v.horizon.context.value}</div>
      </div>
      {v.models.length > 0 ? (
        <>
          <Sep />
          <ModelLane models={v.models} width={104} />
        </>
      ) : null}
      <span style={{ flex: "1 1 auto" }} />
      <div style={{ display: "flex", flexDirection: "column", gap: "2px" }}>
        <Hide a={a} />
        <Halo a={a} />
        <Full a={a} />
      </div>
    </>
  );
}

// ---- prism -----------------------------------------------------------------

export function PrismForm({ v, a }: { v: FormView; a: MiniActions }) {
  const font = prismHeroFont(v.hero.value, v.hero.waiting, v.hero.compact);
  return (
    <>
      <span data-status-dot="true" style={{ width: "7px", height: "7px", borderRadius: "50%", flexShrink: 0, background: v.driverTone ?? v.modeMeta.dot }} />
      <div class="vexa-mini-lane" style={{ width: `${v.prism.hero - PRISM_HERO_CHROME}px` }}>
        <ScopeLine v={v} />
        <FitText
          texts={[v.hero.value]}
          maxPx={font}
          minPx={10}
          class="vexa-mini-value vexa-mini-hero"
          style={{ color: v.hero.tone, borderBottom: `1px solid ${v.hero.tone}55` }}
          title={v.hero.title}
          data-hero="true"
        />
      </div>
      {v.metrics.length > 0 ? <Sep /> : null}
      {v.metrics.map((cell, i) => (
        <CellReadout key={cell.id} cell={cell} width={v.prism.metrics[i] ?? 40} />
      ))}
      <Chip chip={v.chip} width={v.prism.policy} />
      {v.models.length > 0 ? (
        <>
          <Sep />
          <ModelLane models={v.models} width={v.prism.model} />
        </>
      ) : null}
      <span style={{ flex: "1 1 auto" }} />
      <div style={{ alignSelf: "flex-start", marginTop: "5px" }}>
        <Hide a={a} />
      </div>
    </>
  );
}

export function PulseRailView({ rail, durationMs }: { rail: PulseRail; durationMs: number }) {
  return (
    <div class="vexa-mini-rail" data-pulse-rail={rail.modeLabel} style={{ ["--vexa-mini-rail-ms" as string]: `${durationMs}ms` }}>
      {rail.steps.map((step) => {
        const level = step.defconLevel;
        const tone = typeof level === "number" ? DEFCON_BADGES[level - 1].color : step.tone;
        return (
          <span key={step.id} data-rail-step={step.id} style={{ fontSize: "10px", fontWeight: 700 }}>
            <span class="vexa-mini-rail-dot" style={{ background: tone }} />
            <span class="vexa-mini-small" style={{ marginRight: "4px" }}>
              {step.label}
            </span>
            <span style={{ color: tone }}>{typeof level === "number" ? `D${level}` : step.value}</span>
          </span>
        );
      })}
      <span
        class="vexa-mini-small"
        data-rail-mode-tag="true"
        style={{ color: rail.quarantined ? "#C4B5FD" : "#6EE7B7", border: "1px solid currentColor", borderRadius: "4px", padding: "1px 4px" }}
      >
        {rail.modeLabel}
      </span>
    </div>
  );
}
