// The five Full cockpit forms. Every value is drawn as text; nothing from
// the backend or the demo engine is ever inserted as markup.
import { useEffect, useRef, useState } from "preact/hooks";
import { FitText, valueForms } from "../../modules/cockpit-surface-capabilities/index";
import { fillSlots, type CockpitPacket, type Readout } from "./packet";
import type { SyncReadout } from "./sync-readout";

// The header's second line: the form, the transport chip and, when it says
// something the chip does not, the sync readout.
export function SubHeader({ formLabel, sync }: { formLabel: string; sync: SyncReadout }) {
  return (
    <div class="vexa-full-sub">
      <span>{`Detached Full ${formLabel}`}</span>
      <span class="vexa-full-chip" style={{ color: sync.chip.tone }} data-transport={sync.transport}>
        {sync.chip.label}
      </span>
      {sync.label !== sync.chip.label && (
        <span style={{ color: sync.tone }} data-sync>
          {sync.label}
        </span>
      )}
    </div>
  );
}

export function Sparkline({ points, color, height = 36 }: { points: number[]; color: string; height?: number }) {
  const data = points.length > 0 ? points : [0, 0.2, 0.1, 0.4, 0.3, 0.5];
  const step = data.length > 1 ? 100 / (data.length - 1) : 0;
  const coords = data.map((v, i) => `${(i * step).toFixed(2)},${(32 - 26 * v).toFixed(2)}`);
  const tinted = data.some((v) => v > 0.015);
  return (
    <svg viewBox="0 0 100 36" preserveAspectRatio="none" style={{ width: "100%", height: `${height}px` }} aria-hidden="true">
      {tinted && <polygon points={`0,36 ${coords.join(" ")} 100,36`} fill={color} opacity="0.14" />}
      <polyline points={coords.join(" ")} fill="none" stroke={color} stroke-width="1.6" vector-effect="non-scaling-stroke" />
    </svg>
  );
}

const MODEL_IDS = new Set(["model", "ApiActiveModel", "FrontierActiveModel"]);
const isModel = (r: Readout) => MODEL_IDS.has(r.id);

// A readout's value, fitted to its slot: smaller first, then the shorter
// forms the value allows; a second line only where the slot has room.
function Value({ r, maxPx, minPx, lines, value }: { r: Readout; maxPx: number; minPx: number; lines: 1 | 2; value?: string }) {
  return (
    <FitText
      texts={valueForms(value ?? r.value, { model: isModel(r), sourceLabel: r.sourceLabel, lines })}
      maxPx={maxPx}
      minPx={minPx}
      class="vexa-full-card-value"
      style={{ color: r.tone }}
    />
  );
}

export interface CardOptions {
  big?: boolean;
  label?: string;
  // Tight columns leave the source line out and keep the value on one line.
  compact?: boolean;
}

export function Card({ r, big, label, compact }: { r: Readout } & CardOptions) {
  return (
    <div class="vexa-full-plaque vexa-full-card" title={r.title} data-cell={r.id} data-model={isModel(r) ? "true" : undefined}>
      <FitText texts={valueForms(label ?? r.label, { lines: 2 })} maxPx={8} minPx={6.5} class="vexa-full-card-label" />
      <Value r={r} maxPx={big ? 18 : 13} minPx={big ? 11 : 8} lines={compact ? 1 : 2} />
      {r.sourceLabel && !compact && <div class="vexa-full-card-source">{r.sourceLabel}</div>}
    </div>
  );
}

function Chip({ text, tone, title }: { text: string; tone: string; title?: string }) {
  return (
    <span class="vexa-full-chip" style={{ color: tone, borderColor: tone }} title={title}>
      {text}
    </span>
  );
}

// A chip as wide as its column, for texts that carry a value ("API MODEL: …").
function ValueChip({ r }: { r: Readout }) {
  const forms = valueForms(r.value, { model: isModel(r), sourceLabel: r.sourceLabel }).flatMap((v) => [`${r.label}: ${v}`, `${r.label}:\n${v}`]);
  return (
    <div class="vexa-full-chip vexa-full-chip-block" style={{ color: r.tone, borderColor: r.tone }} title={r.title} data-cell={r.id}>
      <FitText texts={forms} maxPx={9} minPx={7} />
    </div>
  );
}

function Footer({ items, overflow }: { items: Readout[]; overflow: CockpitPacket["selectedOverflow"] }) {
  // Longer values get wider columns, so a model name keeps its words.
  const weight = (r: Readout) => Math.min(24, Math.max(6, r.value.length, r.label.length * 0.8));
  const columns = `${items.map((r) => `minmax(0, ${weight(r)}fr)`).join(" ")}${overflow ? " auto" : ""}`;
  return (
    <div class="vexa-full-footer" data-min-height="38" style={{ gridTemplateColumns: columns }}>
      {items.map((r) => (
        <div key={r.id} class="vexa-full-footer-item" title={r.title} data-cell={r.id}>
          <FitText texts={[r.label]} maxPx={8} minPx={6.5} class="vexa-full-card-label" />
          <Value r={r} maxPx={12} minPx={8} lines={1} />
        </div>
      ))}
      {overflow && <Chip text={overflow.label} tone="rgba(255,255,255,0.6)" title={overflow.title} />}
    </div>
  );
}

// The active model, large: whole where it fits, on two lines where the
// slot allows, else its shorter forms.
function ModelName({ p, maxPx, minPx, lines = 2 }: { p: CockpitPacket; maxPx: number; minPx: number; lines?: 1 | 2 }) {
  const texts = [...valueForms(p.model.label, { model: true, sourceLabel: p.model.sourceLabel, lines }), p.model.shortLabel];
  return (
    <FitText texts={texts} maxPx={maxPx} minPx={minPx} class="vexa-full-model" style={{ color: p.model.tone }} title={p.model.title} data-model-name="true" />
  );
}

function DefaultForm({ p }: { p: CockpitPacket }) {
  const src = p.model.sourceLabel ?? "";
  const grid = fillSlots([...p.selectedPrimary, p.spend, p.requests, p.rpm, p.tpm], 4, 0, src);
  const footer = fillSlots(
    [
      ...p.selectedSecondary,
      p.defcon,
      p.runway,
      p.budgetPressure,
      p.contextSummary,
      { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." },
    ],
    4,
    4,
    src,
  );
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "170px 1fr 164px" }}>
      <div class="vexa-full-col">
        <div class="vexa-full-plaque" title={p.model.title}>
          <div class="vexa-full-card-label">Active model</div>
          <ModelName p={p} maxPx={15} minPx={10} />
          <div class="vexa-full-row">
            <Chip text={p.model.sourceLabel ?? ""} tone={p.model.tone} />
            <Chip text={p.defcon.value} tone={p.defcon.tone} title={p.defcon.title} />
          </div>
        </div>
        {/* Model cells take the grid's full width, on one line so the column keeps its height. */}
        <div class="vexa-full-grid2">
          {grid.map((r) => (
            <Card key={r.id} r={r} compact={isModel(r)} />
          ))}
        </div>
      </div>
      <div class="vexa-full-col">
        <div class="vexa-full-plaque">
          <div class="vexa-full-row" style={{ justifyContent: "space-between" }}>
            <span class="vexa-full-card-label">Spend over time</span>
            <Chip text={p.budgetPressure.label} tone={p.budgetPressure.tone} title={p.budgetPressure.title} />
          </div>
          <Sparkline points={p.trendPoints} color={p.budgetPressure.tone} height={70} />
        </div>
        <div class="vexa-full-grid4">
          {[p.dailySpend, p.tokens, p.velocity, p.contextSummary].map((r) => (
            <Card key={r.id} r={r} />
          ))}
        </div>
      </div>
      <div class="vexa-full-col">
        <div class="vexa-full-card-label">Budget and context</div>
        <div class="vexa-full-note">{p.budgetPressure.armed ? "Budget armed" : "Budget not armed"}</div>
        <Card r={{ ...p.budgetPressure, label: "Budget", value: p.budgetPressure.label, sourceLabel: p.budgetPressure.value }} />
        <Card r={{ ...p.contextSummary, label: "Context" }} />
        <Card r={p.runway} />
      </div>
      <Footer items={footer} overflow={p.selectedOverflow} />
    </div>
  );
}

function Ring({ ratio, radius, color }: { ratio: number | null; radius: number; color: string }) {
  if (ratio === null) return null;
  const sweep = Math.min(356, Math.max(4, Math.round(ratio * 360)));
  const c = 2 * Math.PI * radius;
  return (
    <circle
      cx="60"
      cy="60"
      r={radius}
      fill="none"
      stroke={color}
      stroke-width="6"
      stroke-dasharray={`${(c * sweep) / 360} ${c}`}
      transform="rotate(-90 60 60)"
      stroke-linecap="round"
    />
  );
}

function ApertureForm({ p }: { p: CockpitPacket }) {
  const src = p.model.sourceLabel ?? "";
  const left = fillSlots([...p.selectedPrimary.slice(0, 2), p.spend, p.requests, p.tpm], 3, 0, src);
  const right = fillSlots([p.budgetPressure, p.contextSummary, ...p.selectedSecondary, p.runway, p.requests], 3, 0, src);
  const footer = fillSlots(
    [
      ...p.selectedSecondary,
      p.defcon,
      p.runway,
      p.velocity,
      p.budgetPressure,
      p.contextSummary,
      { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." },
    ],
    5,
    5,
    src,
  );
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "144px minmax(210px,1fr) 152px" }}>
      <div class="vexa-full-col">
        {left.map((r, i) => (
          <div key={r.id}>
            <Card r={r} />
            {i === 1 && (
              <div class="vexa-full-bars">
                {p.trendPoints.slice(-10).map((v, k) => (
                  <span key={k} style={{ height: `${Math.max(12, Math.round(v * 100))}%` }} />
                ))}
              </div>
            )}
          </div>
        ))}
      </div>
      <div class="vexa-full-col" style={{ alignItems: "center" }}>
        <svg viewBox="0 0 120 120" style={{ width: "170px", height: "170px" }} role="img" aria-label="Budget and context rings">
          <circle cx="60" cy="60" r="52" fill="none" stroke="rgba(255,255,255,0.08)" stroke-width="6" />
          <circle cx="60" cy="60" r="40" fill="none" stroke="rgba(255,255,255,0.06)" stroke-width="6" />
          <Ring ratio={p.budgetPressure.ratio} radius={52} color={p.budgetPressure.tone} />
          <Ring ratio={p.contextSummary.ratio} radius={40} color={p.contextSummary.tone} />
          <text x="60" y="50" text-anchor="middle" class="vexa-full-svg-label">
            Budget pressure
          </text>
          <text x="60" y="66" text-anchor="middle" class="vexa-full-svg-value" fill={p.budgetPressure.tone}>
            {p.budgetPressure.ratio !== null ? `${Math.round(p.budgetPressure.ratio * 100)}%` : p.budgetPressure.value}
          </text>
          <text x="60" y="80" text-anchor="middle" class="vexa-full-svg-label">
            {p.contextSummary.available ? `CTX ${p.contextSummary.value}` : "NO CONTEXT SIGNAL"}
          </text>
        </svg>
        <div class="vexa-full-row" style={{ justifyContent: "space-between", width: "100%" }}>
          <Chip text={p.mode.label} tone={p.mode.accent} />
          <span class="vexa-full-legend">
            <span class="vexa-full-note" data-legend="budget">
              Budget · outer
            </span>
            <span class="vexa-full-note" data-legend="context">
              Context · inner
            </span>
          </span>
        </div>
      </div>
      <div class="vexa-full-col">
        {right.map((r) => (
          <Card key={r.id} r={r} />
        ))}
      </div>
      <Footer items={footer} overflow={p.selectedOverflow} />
    </div>
  );
}

function VectorForm({ p }: { p: CockpitPacket }) {
  const src = p.model.sourceLabel ?? "";
  const header = fillSlots([...p.selectedPrimary, p.spend, p.requests, p.rpm, p.tpm], 4, 0, src);
  const headerLabels = new Set(header.map((r) => r.label));
  const kept = p.vectorRows.filter((r) => !headerLabels.has(r.label));
  const rows = (kept.length > 0 ? kept : p.vectorRows).slice(0, 8);
  const showsRate = header.some((r) => r.id === "rpm" || r.id === "tpm" || r.id === "RPM" || r.id === "TPM");
  const footer = fillSlots(
    [
      ...p.selectedSecondary,
      p.defcon,
      p.runway,
      showsRate ? null : p.velocity,
      p.budgetPressure,
      p.contextSummary,
      { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." },
    ],
    5,
    4,
    src,
  );
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "minmax(0, 1fr) 170px", gridTemplateRows: "54px minmax(0, 1fr) 38px" }}>
      <div class="vexa-full-vector-head" data-min-height="54" style={{ gridTemplateColumns: `92px minmax(0, 1.4fr) repeat(${header.length}, minmax(0, 1fr))` }}>
        <span class="vexa-full-card-label">AI usage vector</span>
        <ModelName p={p} maxPx={15} minPx={9} />
        {header.map((r) => (
          <Card key={r.id} r={r} compact />
        ))}
      </div>
      <table class="vexa-full-table">
        <thead>
          <tr>
            <th>endpoint</th>
            <th>value</th>
            <th>source</th>
            <th>status</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.id} title={r.title}>
              <td>
                <FitText texts={[r.label]} maxPx={10} minPx={7.5} />
              </td>
              <td>
                <Value r={r} maxPx={10} minPx={7.5} lines={1} />
              </td>
              <td>
                <FitText texts={[r.sourceLabel ?? ""]} maxPx={10} minPx={7.5} />
              </td>
              <td title={r.statusTitle}>
                <FitText texts={[r.status]} maxPx={10} minPx={7.5} style={{ color: r.statusTone }} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <div class="vexa-full-col">
        <Card r={p.defcon} label="Guardrail" compact />
        <Card r={p.runway} compact />
        <Card r={p.contextSummary} compact />
        <div class="vexa-full-plaque">
          <div class="vexa-full-card-label">Micro trend</div>
          <Sparkline points={p.trendPoints} color="#F87171" height={24} />
        </div>
      </div>
      <Footer items={footer} overflow={p.selectedOverflow} />
    </div>
  );
}

function HorizonArt({ p }: { p: CockpitPacket }) {
  const [src, setSrc] = useState(p.horizon.asset);
  const failedOnce = useRef(false);
  useEffect(() => {
    failedOnce.current = false;
    setSrc(p.horizon.asset);
  }, [p.horizon.asset]);
  return (
    <img
      class="vexa-full-horizon-art vexa-full-motion"
      src={src}
      alt=""
      onError={() => {
        // One fallback to the drawing; a failing drawing is not retried.
        if (failedOnce.current) return;
        failedOnce.current = true;
        setSrc(p.horizon.fallbackAsset);
      }}
    />
  );
}

function HorizonForm({ p, dimStage }: { p: CockpitPacket; dimStage: number }) {
  const src = p.model.sourceLabel ?? "";
  const left = fillSlots([...p.selectedPrimary, p.spend, p.requests, { ...p.velocity, label: "Flow" }], 3, 0, src);
  const right = fillSlots(
    [...p.selectedSecondary, p.runway, { ...p.budgetPressure, label: "Budget", value: p.budgetPressure.label, sourceLabel: p.budgetPressure.value }],
    3,
    0,
    src,
  );
  const t = p.trajectory;
  const textual = t.value === "Stable" || t.value === "Low movement" || t.value === "--";
  return (
    <div class="vexa-full-horizon">
      <HorizonArt p={p} />
      <div class={`vexa-full-horizon-data vexa-full-dim-${dimStage}`}>
        <div class="vexa-full-body" style={{ gridTemplateColumns: "150px minmax(0, 1fr) 170px", gridTemplateRows: "minmax(0, 1fr) 38px" }}>
          <div class="vexa-full-col">
            {left.map((r) => (
              <Card key={r.id} r={r} compact />
            ))}
          </div>
          <div class="vexa-full-plaque vexa-full-glass" title={p.horizon.title}>
            <ModelName p={p} maxPx={22} minPx={12} />
            <div class="vexa-full-card-source">{p.model.sourceLabel}</div>
            <Chip text={`${p.defcon.value} DEFCON`} tone={p.defcon.tone} />
            <div class="vexa-full-note" style={{ color: p.horizon.tone }}>{`${p.horizon.label} visual mood only`}</div>
          </div>
          <div class="vexa-full-col">
            {right.map((r) => (
              <Card key={r.id} r={r} compact />
            ))}
            <div class="vexa-full-plaque" title={t.title}>
              <div class="vexa-full-card-label">Trajectory</div>
              {textual ? <div style={{ color: t.tone }}>{t.value}</div> : <Sparkline points={t.points} color={t.tone} height={24} />}
            </div>
          </div>
          <div
            class="vexa-full-footer"
            data-min-height="38"
            style={{ gridTemplateColumns: `repeat(${p.forecast.length}, minmax(0, 1fr))` }}
            title="5-day spend projection. Global scope unless project projection fields are available."
          >
            {p.forecast.map((d) => (
              <div key={d.label} class="vexa-full-footer-item" title={d.title}>
                <FitText texts={[`${d.dayLabel} ${d.label}`]} maxPx={8} minPx={6.5} class="vexa-full-card-label" />
                <FitText texts={[`${d.value} ${d.delta}`, d.value]} maxPx={11} minPx={8} />
              </div>
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}

export function PulseRailView({ p, playing }: { p: CockpitPacket; playing: boolean }) {
  const rail = p.prismPulseRail;
  if (!rail.visible || !playing) return null;
  return (
    <div class="vexa-full-rail" title={rail.title} aria-label={rail.label} data-min-height="40" data-fit-marquee="true">
      <div class="vexa-full-rail-track vexa-full-motion" data-fit-marquee="true">
        {rail.items.map((i) => (
          <span key={i.id} class="vexa-full-rail-card" title={i.title}>
            <b style={{ color: i.tone }}>{i.label}</b> {i.value} <small>{i.sourceLabel}</small>
            {i.model && <small data-rail-model>{` ${i.model.display} / raw ${i.model.raw}`}</small>}
          </span>
        ))}
      </div>
    </div>
  );
}

function PrismForm({ p, railPlaying }: { p: CockpitPacket; railPlaying: boolean }) {
  const src = p.model.sourceLabel ?? "";
  const hero = p.selectedPrimary[0] ?? p.spend;
  const chips = p.selectedPrimary.slice(1, 3);
  const right = fillSlots([...p.selectedSecondary.slice(0, 3), p.budgetPressure, p.contextSummary, p.runway, p.requests, p.contextSummary], 3, 0, src);
  const footer = fillSlots([...p.selectedSecondary.slice(2), p.defcon, p.runway, p.requests, p.contextSummary], 5, 4, src);
  // While the rail plays it takes a row of its own; the orb gives up height, the footer none.
  const rows = railPlaying ? "minmax(0, 1fr) 40px 38px" : "minmax(0, 1fr) 38px";
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "160px minmax(0, 1fr) 160px", gridTemplateRows: rows }}>
      <div class="vexa-full-col">
        <div class="vexa-full-card-label">Vexa cockpit / Prism</div>
        <ModelName p={p} maxPx={15} minPx={10} />
        <div class="vexa-full-row">
          <Chip text={p.model.sourceLabel ?? ""} tone={p.model.tone} />
        </div>
        {chips.map((r) => (
          <ValueChip key={r.id} r={r} />
        ))}
      </div>
      <div class="vexa-full-col vexa-full-orb-slot">
        <div
          class={`vexa-full-orb${p.prismHero.preCue ? " vexa-full-precue vexa-full-motion" : ""}`}
          style={{ borderColor: p.prismHero.ring, background: p.prismHero.wash }}
          title={p.prismHero.preCue ? p.prismHero.preCueTitle : hero.title}
        >
          <FitText
            texts={valueForms(hero.value, { model: isModel(hero), sourceLabel: hero.sourceLabel })}
            maxPx={26}
            minPx={13}
            class="vexa-full-orb-value"
            style={{ color: hero.tone }}
          />
          <FitText
            texts={valueForms(p.model.shortLabel, { model: true })}
            maxPx={9}
            minPx={7}
            class="vexa-full-orb-note"
            style={{ color: p.prismHero.undertone }}
          />
        </div>
      </div>
      <div class="vexa-full-col">
        {right.map((r) => (
          <Card key={r.id} r={r} compact={railPlaying} />
        ))}
      </div>
      {railPlaying && <PulseRailView p={p} playing />}
      <Footer items={footer} overflow={p.selectedOverflow} />
    </div>
  );
}

export function FormBody({ p, dimStage, railPlaying }: { p: CockpitPacket; dimStage: number; railPlaying: boolean }) {
  switch (p.themeId) {
    case "aperture":
      return <ApertureForm p={p} />;
    case "vector":
      return <VectorForm p={p} />;
    case "horizon":
      return <HorizonForm p={p} dimStage={dimStage} />;
    case "prism":
      return <PrismForm p={p} railPlaying={railPlaying} />;
    default:
      return <DefaultForm p={p} />;
  }
}
