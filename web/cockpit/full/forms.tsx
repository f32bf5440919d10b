// The five Full cockpit forms. Every value is drawn as text; nothing from
// the backend or the demo engine is ever inserted as markup.
import { useEffect, useRef, useState } from "preact/hooks";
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

export function Card({ r, big, label }: { r: Readout; big?: boolean; label?: string }) {
  return (
    <div class="vexa-full-plaque vexa-full-card" title={r.title} data-cell={r.id}>
      <div class="vexa-full-card-label">{label ?? r.label}</div>
      <div class="vexa-full-card-value" style={{ color: r.tone, fontSize: big ? "18px" : "13px" }}>
        {r.value}
      </div>
      {r.sourceLabel && <div class="vexa-full-card-source">{r.sourceLabel}</div>}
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

function Footer({ items, overflow }: { items: Readout[]; overflow: CockpitPacket["selectedOverflow"] }) {
  return (
    <div class="vexa-full-footer">
      {items.map((r) => (
        <span key={r.id} class="vexa-full-footer-item" title={r.title}>
          <span class="vexa-full-card-label">{r.label}</span> <span style={{ color: r.tone }}>{r.value}</span>
        </span>
      ))}
      {overflow && <Chip text={overflow.label} tone="rgba(255,255,255,0.6)" title={overflow.title} />}
    </div>
  );
}

function DefaultForm({ p }: { p: CockpitPacket }) {
  const src = p.model.sourceLabel ?? "";
  const grid = fillSlots([...p.selectedPrimary, p.spend, p.requests, p.rpm, p.tpm], 4, 0, src);
  const footer = fillSlots([...p.selectedSecondary, p.defcon, p.runway, p.budgetPressure, p.contextSummary, { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." }], 4, 4, src);
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "170px 1fr 164px" }}>
      <div class="vexa-full-col">
        <div class="vexa-full-plaque" title={p.model.title}>
          <div class="vexa-full-card-label">Active model</div>
          <div class="vexa-full-model" style={{ color: p.model.tone }}>{p.model.label}</div>
          <div class="vexa-full-row">
            <Chip text={p.model.sourceLabel ?? ""} tone={p.model.tone} />
            <Chip text={p.defcon.value} tone={p.defcon.tone} title={p.defcon.title} />
          </div>
        </div>
        <div class="vexa-full-grid2">{grid.map((r) => <Card key={r.id} r={r} />)}</div>
      </div>
      <div class="vexa-full-col">
        <div class="vexa-full-plaque">
          <div class="vexa-full-row" style={{ justifyContent: "space-between" }}>
            <span class="vexa-full-card-label">Spend over time</span>
            <Chip text={p.budgetPressure.label} tone={p.budgetPressure.tone} title={p.budgetPressure.title} />
          </div>
          <Sparkline points={p.trendPoints} color={p.budgetPressure.tone} height={70} />
        </div>
        <div class="vexa-full-grid4">{[p.dailySpend, p.tokens, p.velocity, p.contextSummary].map((r) => <Card key={r.id} r={r} />)}</div>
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
  return <circle cx="60" cy="60" r={radius} fill="none" stroke={color} stroke-width="6" stroke-dasharray={`${(c * sweep) / 360} ${c}`} transform="rotate(-90 60 60)" stroke-linecap="round" />;
}

function ApertureForm({ p }: { p: CockpitPacket }) {
  const src = p.model.sourceLabel ?? "";
  const left = fillSlots([...p.selectedPrimary.slice(0, 2), p.spend, p.requests, p.tpm], 3, 0, src);
  const right = fillSlots([p.budgetPressure, p.contextSummary, ...p.selectedSecondary, p.runway, p.requests], 3, 0, src);
  const footer = fillSlots([...p.selectedSecondary, p.defcon, p.runway, p.velocity, p.budgetPressure, p.contextSummary, { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." }], 5, 5, src);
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
          <text x="60" y="50" text-anchor="middle" class="vexa-full-svg-label">Budget pressure</text>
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
            <span class="vexa-full-note" data-legend="budget">Budget · outer</span>
            <span class="vexa-full-note" data-legend="context">Context · inner</span>
          </span>
        </div>
      </div>
      <div class="vexa-full-col">{right.map((r) => <Card key={r.id} r={r} />)}</div>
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
  const footer = fillSlots([...p.selectedSecondary, p.defcon, p.runway, showsRate ? null : p.velocity, p.budgetPressure, p.contextSummary, { id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." }], 5, 4, src);
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "1fr 170px", gridTemplateRows: "54px 1fr auto" }}>
      <div class="vexa-full-row" style={{ gridColumn: "1 / 3" }}>
        <span class="vexa-full-card-label">AI usage vector</span>
        <span class="vexa-full-model" style={{ color: p.model.tone }} title={p.model.title}>{p.model.label}</span>
        {header.map((r) => <Card key={r.id} r={r} />)}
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
              <td>{r.label}</td>
              <td style={{ color: r.tone }}>{r.value}</td>
              <td>{r.sourceLabel}</td>
              <td style={{ color: r.statusTone }} title={r.statusTitle}>{r.status}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div class="vexa-full-col">
        <Card r={p.defcon} label="Guardrail" />
        <Card r={p.runway} />
        <Card r={p.contextSummary} />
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
  const right = fillSlots([...p.selectedSecondary, p.runway, { ...p.budgetPressure, label: "Budget", value: p.budgetPressure.label, sourceLabel: p.budgetPressure.value }], 3, 0, src);
  const t = p.trajectory;
  const textual = t.value === "Stable" || t.value === "Low movement" || t.value === "--";
  return (
    <div class="vexa-full-horizon">
      <HorizonArt p={p} />
      <div class={`vexa-full-horizon-data vexa-full-dim-${dimStage}`}>
        <div class="vexa-full-body" style={{ gridTemplateColumns: "150px 1fr 170px", gridTemplateRows: "1fr 38px" }}>
          <div class="vexa-full-col">{left.map((r) => <Card key={r.id} r={r} />)}</div>
          <div class="vexa-full-plaque vexa-full-glass" title={p.horizon.title}>
            <div class="vexa-full-model" style={{ color: p.model.tone, fontSize: "22px" }}>{p.model.label}</div>
            <div class="vexa-full-card-source">{p.model.sourceLabel}</div>
            <Chip text={`${p.defcon.value} DEFCON`} tone={p.defcon.tone} />
            <div class="vexa-full-note" style={{ color: p.horizon.tone }}>{`${p.horizon.label} visual mood only`}</div>
          </div>
          <div class="vexa-full-col">
            {right.map((r) => <Card key={r.id} r={r} />)}
            <div class="vexa-full-plaque" title={t.title}>
              <div class="vexa-full-card-label">Trajectory</div>
              {textual ? <div style={{ color: t.tone }}>{t.value}</div> : <Sparkline points={t.points} color={t.tone} height={24} />}
            </div>
          </div>
          <div class="vexa-full-footer" title="5-day spend projection. Global scope unless project projection fields are available.">
            {p.forecast.map((d) => (
              <span key={d.label} class="vexa-full-footer-item" title={d.title}>
                <span class="vexa-full-card-label">{`${d.dayLabel} ${d.label}`}</span> <span>{d.value}</span> <span class="vexa-full-note">{d.delta}</span>
              </span>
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
    <div class="vexa-full-rail" title={rail.title} aria-label={rail.label}>
      <div class="vexa-full-rail-track vexa-full-motion">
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
  return (
    <div class="vexa-full-body" style={{ gridTemplateColumns: "160px 1fr 160px" }}>
      <div class="vexa-full-col">
        <div class="vexa-full-card-label">Vexa cockpit / Prism</div>
        <div class="vexa-full-model" style={{ color: p.model.tone }} title={p.model.title}>{p.model.label}</div>
        <Chip text={p.model.sourceLabel ?? ""} tone={p.model.tone} />
        {chips.map((r) => <Chip key={r.id} text={`${r.label}: ${r.value}`} tone={r.tone} title={r.title} />)}
      </div>
      <div class="vexa-full-col" style={{ alignItems: "center" }}>
        <div
          class={`vexa-full-orb${p.prismHero.preCue ? " vexa-full-precue vexa-full-motion" : ""}`}
          style={{ borderColor: p.prismHero.ring, background: p.prismHero.wash }}
          title={p.prismHero.preCue ? p.prismHero.preCueTitle : hero.title}
        >
          <div style={{ color: hero.tone, fontSize: "26px", fontWeight: 700 }}>{hero.value}</div>
          <div class="vexa-full-note" style={{ color: p.prismHero.undertone }}>{p.model.shortLabel}</div>
        </div>
      </div>
      <div class="vexa-full-col">{right.map((r) => <Card key={r.id} r={r} />)}</div>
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
