// Signal Intelligence: the model constellation, the flow topology and the
// provider pulse. Live shows only measured data and says so when there is
// none; the demonstration modes label their data simulated or estimated.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { runPacedFrames, useMotionState } from "../../../runtime/index";
import { PROVIDER_REGISTRY } from "../../../runtime/catalog/index";
import { useProviderStore } from "../../core/provider-store-context";
import { ConstellationLayout } from "./constellation-layout";
import {
  appendTrails,
  compactTpm,
  constellationNodes,
  costEmission,
  costText,
  flowFooter,
  flowModel,
  HEALTH_COLORS,
  MAX_PARTICLES,
  nodeRadius,
  providerSignalRows,
  pulseFooterLabel,
  sortPulse,
  SOURCE_BADGES,
  telemetryStatus,
  tokenEmission,
  type ConstellationNode,
  type FlowModel,
  type ProviderSignalRow,
  type PulseSort,
  type Registry,
  type TelemetryStatus,
} from "./signal-model";
import { SIGNAL_CSS } from "./styles";
import { objectOrNull } from "../../../runtime/json";

type Panel = "constellation" | "flow" | "pulse";
const PANEL_NAMES: Record<Panel, string> = { constellation: "Model Constellation", flow: "Flow Topology", pulse: "Provider Pulse" };
const PANEL_COLORS: Record<Panel, string> = { constellation: "#818CF8", flow: "#22D3EE", pulse: "#C084FC" };

const REGISTRY: Registry = Object.fromEntries(
  Object.entries(PROVIDER_REGISTRY).map(([k, p]) => [k, { name: p.name, color: p.color, models: p.models.map((m) => ({ id: m.id, name: m.name })) }]),
);

// A canvas sized to its box at a pixel ratio capped at 2, drawn every frame
// while `run` holds (paced where views paint on the CPU), else once.
function useCanvas(height: number, draw: (ctx: CanvasRenderingContext2D, w: number, h: number, t: number) => void, run: boolean) {
  const ref = useRef<HTMLCanvasElement>(null);
  const drawRef = useRef(draw);
  drawRef.current = draw;
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const work: number[] = [];
    const paint = (t: number) => {
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      const w = canvas.clientWidth || 600;
      if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(w * ratio);
        canvas.height = Math.round(height * ratio);
      }
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, w, height);
      const began = performance.now();
      drawRef.current(ctx, w, height, t);
      // The median work of the last 60 frames, readable on the element.
      work.push(performance.now() - began);
      if (work.length >= 60) {
        canvas.dataset.frameWorkMs = [...work].sort((a, b) => a - b)[30].toFixed(2);
        work.length = 0;
      }
    };
    if (run) return runPacedFrames(paint);
    const frame = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(frame);
  }, [height, run]);
  return ref;
}

function Constellation({
  nodes,
  source,
  compact,
  motion,
}: {
  nodes: ConstellationNode[];
  source: keyof typeof SOURCE_BADGES;
  compact: boolean;
  motion: boolean;
}) {
  const empty = source === "empty";
  const height = empty ? (compact ? 200 : 260) : compact ? 300 : 520;
  const layout = useRef(new ConstellationLayout(900, height));
  const [zoom, setZoom] = useState(1);
  const [locked, setLocked] = useState<string | null>(null);
  const [hover, setHover] = useState<string | null>(null);
  const zoomed = useRef(false);
  const pan = useRef({ x: 0, y: 0 });
  const maxTokens = Math.max(1, ...nodes.filter((n) => n.tier !== "registered").map((n) => n.tokens));
  const radii = nodes.map((n) => nodeRadius(n, maxTokens, compact));
  useMemo(() => {
    // Settled before the first frame; the time it took is left as a user-timing entry.
    const began = performance.now();
    const ticks = layout.current.setNodes(nodes, radii);
    if (ticks > 0) performance.measure("vexa-constellation-settle", { start: began, detail: { nodes: nodes.length, ticks } });
  }, [nodes, compact]);
  useEffect(() => {
    if (source !== "simulated" && !zoomed.current) {
      zoomed.current = true;
      setZoom(1.12);
    }
  }, [source]);
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const ref = useCanvas(
    height,
    (ctx, w, h, t) => {
      layout.current.resize(w, h);
      if (motion) layout.current.step();
      if (empty) {
        ctx.strokeStyle = "rgba(148,163,184,.25)";
        for (let r = 30; r < 140; r += 30) {
          ctx.beginPath();
          ctx.arc(w / 2, h / 2, r, 0, Math.PI * 2);
          ctx.stroke();
        }
        ctx.fillStyle = "#CBD5E1";
        ctx.textAlign = "center";
        ctx.font = "12px monospace";
        ctx.fillText("NO LIVE MODEL ACTIVITY", w / 2, h / 2 - 6);
        ctx.fillStyle = "#94A3B8";
        ctx.font = "10px monospace";
        ctx.fillText("Models appear when live API usage is observed — Live never shows synthetic nodes", w / 2, h / 2 + 12);
        return;
      }
      ctx.save();
      ctx.translate(w / 2 + pan.current.x, h / 2 + pan.current.y);
      ctx.scale(zoom, zoom);
      ctx.translate(-w / 2, -h / 2);
      // A soft halo around each provider's nodes, named while zoomed out.
      for (const g of groups) {
        const members = layout.current.nodes.filter((n) => n.provider === g.provider);
        if (!members.length) continue;
        const cx = members.reduce((a, n) => a + (n.x ?? 0), 0) / members.length;
        const cy = members.reduce((a, n) => a + (n.y ?? 0), 0) / members.length;
        const r = Math.max(...members.map((n) => Math.hypot((n.x ?? 0) - cx, (n.y ?? 0) - cy))) + 42;
        ctx.globalAlpha = 0.08;
        ctx.fillStyle = g.color;
        ctx.beginPath();
        ctx.arc(cx, cy, r, 0, Math.PI * 2);
        ctx.fill();
        if (zoom <= 1.15) {
          ctx.globalAlpha = 0.8;
          ctx.fillStyle = g.color;
          ctx.font = "10px monospace";
          ctx.textAlign = "center";
          ctx.fillText(g.name, cx, cy - r + 12);
          ctx.fillStyle = "#94A3B8";
          ctx.fillText(source === "simulated" ? `${g.total} simulated` : `${g.active} active · ${g.total} total`, cx, cy - r + 24);
          ctx.textAlign = "start";
        }
      }
      for (const ln of layout.current.nodes) {
        const n = byId.get(ln.id);
        if (!n) continue;
        const color = REGISTRY[n.provider]?.color ?? "#818CF8";
        const pulse = n.tier === "registered" || !motion ? 0 : Math.sin((t / 1000) * (0.85 + 5.5 * n.severity)) * 0.24 * n.severity;
        const r = ln.radius * (1 + pulse);
        ctx.globalAlpha = n.tier === "registered" ? 0.45 : 0.9;
        ctx.fillStyle = color;
        ctx.beginPath();
        ctx.arc(ln.x ?? 0, ln.y ?? 0, r, 0, Math.PI * 2);
        ctx.fill();
        if (n.severity > 0.6) {
          ctx.strokeStyle = "#EF4444";
          ctx.beginPath();
          ctx.arc(ln.x ?? 0, ln.y ?? 0, r + 3, 0, Math.PI * 2);
          ctx.stroke();
        }
        if (ln.id === locked) {
          ctx.setLineDash([3, 3]);
          ctx.strokeStyle = "#F87171";
          ctx.beginPath();
          ctx.arc(ln.x ?? 0, ln.y ?? 0, r + 7, 0, Math.PI * 2);
          ctx.stroke();
          ctx.setLineDash([]);
        }
        if (zoom > 1.15 || ln.id === hover) {
          ctx.globalAlpha = 1;
          ctx.fillStyle = "#E2E8F0";
          ctx.font = "10px monospace";
          ctx.fillText(n.name.length > 22 ? `${n.name.slice(0, 20)}…` : n.name, (ln.x ?? 0) + r + 3, (ln.y ?? 0) + 3);
        }
      }
      ctx.restore();
      ctx.globalAlpha = 1;
    },
    motion || !empty,
  );
  const toModel = (e: MouseEvent) => {
    const canvas = ref.current;
    if (!canvas) return { x: 0, y: 0 };
    const rect = canvas.getBoundingClientRect();
    const w = rect.width;
    return { x: (e.clientX - rect.left - w / 2 - pan.current.x) / zoom + w / 2, y: (e.clientY - rect.top - height / 2 - pan.current.y) / zoom + height / 2 };
  };
  const hit = (e: MouseEvent) => {
    const p = toModel(e);
    const found = [...layout.current.nodes].reverse().find((n) => Math.hypot((n.x ?? 0) - p.x, (n.y ?? 0) - p.y) <= n.radius + 5);
    return found?.id ?? null;
  };
  const active = nodes.filter((n) => n.tier !== "registered");
  const registered = nodes.length - active.length;
  const groups = [...new Set(nodes.map((n) => n.provider))]
    .map((provider) => {
      const own = nodes.filter((n) => n.provider === provider);
      return {
        provider,
        name: REGISTRY[provider]?.name ?? provider,
        color: REGISTRY[provider]?.color ?? "#818CF8",
        active: own.filter((n) => n.tier !== "registered").length,
        total: own.length,
      };
    })
    .sort((a, b) => b.active - a.active || b.total - a.total);
  const legend = compact ? groups.slice(0, 6) : groups;
  const high = active.filter((n) => n.severity > 0.6).length;
  const badge = SOURCE_BADGES[source];
  const shownId = hover ?? locked;
  const shown = shownId ? byId.get(shownId) : null;
  const statusText = empty ? "NO LIVE USAGE" : source === "simulated" ? "SIMULATED SCENE" : high > 0 ? `${high} HIGH SEV` : "NOMINAL";
  const bottom = empty
    ? "SOURCE: NO LIVE DATA"
    : source === "simulated"
      ? `SOURCE: ${badge.label}  ·  NODES: ${nodes.length}`
      : `SOURCE: ${badge.label}  ·  ACTIVE: ${active.length}  ·  REGISTERED: ${registered}`;
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">MODEL CONSTELLATION</h3>
        <span class="si-chip" style={{ color: badge.color }} data-source={source}>
          {badge.label}
        </span>
        {compact ? null : (
          <span class="si-foot">{`FORCE · ${source === "simulated" ? `${nodes.length} simulated` : `${active.length} / ${nodes.length}`} · ${zoom.toFixed(1)}x`}</span>
        )}
        <span class="si-foot">{statusText}</span>
        <span>
          <button type="button" class="si-btn" title="Zoom in" onClick={() => setZoom(Math.min(5.5, zoom * 1.45))}>
            +
          </button>
          <button type="button" class="si-btn" title="Zoom out" onClick={() => setZoom(Math.max(0.28, zoom / 1.45))}>
            −
          </button>
          <button
            type="button"
            class="si-btn"
            title="Reset view"
            onClick={() => {
              pan.current = { x: 0, y: 0 };
              setZoom(1);
            }}
          >
            ⌂
          </button>
        </span>
      </div>
      {!compact && !empty ? <div class="si-foot">SCROLL TO ZOOM · DRAG TO PAN · CLICK TO LOCK · DOUBLE-CLICK TO RESET</div> : null}
      <canvas
        ref={ref}
        class="si-canvas"
        style={{ height: `${height}px` }}
        data-panel-canvas="constellation"
        onWheel={(e) => {
          e.preventDefault();
          setZoom(Math.min(5.5, Math.max(0.28, zoom * (1 - 0.001 * e.deltaY))));
        }}
        onMouseMove={(e) => {
          if (e.buttons === 1) {
            pan.current = { x: pan.current.x + e.movementX, y: pan.current.y + e.movementY };
            return;
          }
          setHover(hit(e));
        }}
        onClick={(e) => {
          const id = hit(e);
          setLocked(id && id !== locked ? id : null);
        }}
        onDblClick={() => {
          pan.current = { x: 0, y: 0 };
          setZoom(1);
        }}
      />
      <div class="si-detail">
        {shown
          ? `${shown.name} · ${shown.tier === "registered" ? "REGISTERED" : shown.tier === "mock" ? "SIMULATED" : badge.label}${!hover && locked ? " · LOCKED" : ""} · ${REGISTRY[shown.provider]?.name ?? shown.provider}${
              shown.tier === "registered"
                ? " · known provider model · no observed usage yet"
                : ` · ${shown.requests} req · ${(shown.tokens / 1000).toFixed(1)}k tok${shown.cost > 0 ? ` · $${shown.cost.toFixed(2)}` : ""}${shown.tier === "mock" ? " · simulated values" : shown.severity > 0.6 ? ` · SEV ${Math.round(shown.severity * 100)}%` : ""}`
            }`
          : ""}
      </div>
      <div class="si-foot">{`${bottom}  ·  ZOOM: ${zoom.toFixed(2)}x`}</div>
      <div class="si-legend">
        {legend.map((g) => (
          <span key={g.provider} style={{ color: g.color }}>
            {`${g.name} ${source === "simulated" ? `${g.total} sim` : `${g.active}/${g.total}`}`}
          </span>
        ))}
        {compact && groups.length > 6 ? <span>{`+${groups.length - 6} MORE`}</span> : null}
      </div>
    </>
  );
}

interface Particle {
  edge: number;
  t: number;
  speed: number;
  color: string;
}

function Flow({
  model,
  status,
  compact,
  motion,
  view,
  setView,
}: {
  model: FlowModel;
  status: TelemetryStatus;
  compact: boolean;
  motion: boolean;
  view: string;
  setView(v: string): void;
}) {
  const height = compact ? 300 : 520;
  const particles = useRef<Particle[]>([]);
  const credit = useRef<number[]>([]);
  const last = useRef(0);
  const [hovered, setHovered] = useState<string | null>(null);
  const [lockedNode, setLockedNode] = useState<string | null>(null);
  const focus = hovered ?? lockedNode;
  const nodeSet = `${model.providers.map((p) => p.providerId).join(",")}|${model.projects.map((p) => p.name).join(",")}|${status.label}`;
  useEffect(() => {
    particles.current = [];
    credit.current = [];
    setLockedNode(null);
    setHovered(null);
  }, [nodeSet]);
  // A node and the nodes it routes to stay lit; the rest dim.
  const linked = (id: string) => {
    if (!focus || focus === id) return true;
    const project = (name: string) => model.projects.find((p) => p.name === name);
    if (focus.startsWith("project:")) return project(focus.slice(8))?.routes.includes(id) ?? false;
    if (id.startsWith("project:")) return project(id.slice(8))?.routes.includes(focus) ?? false;
    return false;
  };
  const geometry = (w: number, h: number) => {
    const hub = { x: w / 2, y: h / 2 };
    const gap = Math.min(compact ? 40 : 52, (h - 40) / Math.max(1, model.providers.length));
    const providers = model.providers.map((p, i) => ({ p, x: w * (compact ? 0.82 : 0.84), y: h / 2 + (i - (model.providers.length - 1) / 2) * gap }));
    const pgap = Math.min(60, (h - 40) / Math.max(1, model.projects.length));
    const projects = model.projects.map((p, i) => ({ p, x: w * (compact ? 0.15 : 0.14), y: h / 2 + (i - (model.projects.length - 1) / 2) * pgap }));
    return { hub, providers, projects };
  };
  const hitNode = (e: MouseEvent): string | null => {
    const canvas = e.currentTarget as HTMLCanvasElement;
    const rect = canvas.getBoundingClientRect();
    const g = geometry(rect.width, height);
    const x = e.clientX - rect.left;
    const y = e.clientY - rect.top;
    const p = g.providers.find((n) => Math.abs(n.x - x) <= 62 && Math.abs(n.y - y) <= 16);
    if (p) return p.p.providerId;
    const pr = g.projects.find((n) => Math.abs(n.x - x) <= 48 && Math.abs(n.y - y) <= 16);
    return pr ? `project:${pr.p.name}` : null;
  };
  const detailOf = (id: string): string => {
    if (id.startsWith("project:")) {
      const p = model.projects.find((q) => q.name === id.slice(8));
      if (!p) return "";
      const routes = p.routes.length ? p.routes.join(", ") : "none visible";
      if (model.projectFlowMeasured) return `${p.name} · ${compactTpm(p.weight)} TPM seeded · routes: ${routes}`;
      if (p.routing) return `${p.name} · routes: ${routes} · flow intensity unavailable in Live`;
      return `${p.name} · no provider routing configured`;
    }
    const r = model.providers.find((q) => q.providerId === id);
    if (!r) return "";
    return r.measured ? `${r.name} · ${compactTpm(r.tpm)} TPM · ${costText(r.cost5m)} · ${r.health}` : `${r.name} · configured · no 5m telemetry`;
  };
  const ref = useCanvas(
    height,
    (ctx, w, h, t) => {
      const dt = last.current ? Math.min(0.1, (t - last.current) / 1000) : 0;
      last.current = t;
      const g = geometry(w, h);
      if (g.providers.length === 0 && g.projects.length === 0) {
        ctx.fillStyle = "#94A3B8";
        ctx.textAlign = "center";
        ctx.font = "12px monospace";
        ctx.fillText("Awaiting project and provider data…", w / 2, h / 2);
        return;
      }
      const edges: {
        from: { x: number; y: number };
        to: { x: number; y: number };
        bow: number;
        color: string;
        width: number;
        dashed: boolean;
        rate: number;
        speed: number;
      }[] = [];
      for (const pr of g.projects) {
        if (!pr.p.routing) continue;
        const share = model.projects.reduce((a, p) => a + p.weight, 0) > 0 ? pr.p.weight / model.projects.reduce((a, p) => a + p.weight, 0) : 0;
        edges.push({
          from: pr,
          to: g.hub,
          bow: 0,
          color: "#A78BFA",
          width: model.projectFlowMeasured ? 1 + 2.4 * share : 1,
          dashed: !model.projectFlowMeasured,
          rate: model.projectFlowMeasured && view !== "COST" ? 0.25 + 2.2 * share : 0,
          speed: 0.5 + 0.4 * share,
        });
      }
      for (const pv of g.providers) {
        const r = pv.p;
        if (!r.measured) {
          edges.push({ from: g.hub, to: pv, bow: 0, color: "#94A3B8", width: 1, dashed: true, rate: 0, speed: 0 });
          continue;
        }
        const ts = model.maxTpm > 0 ? (r.tpm ?? 0) / model.maxTpm : 0;
        const cs = model.maxCost > 0 ? (r.cost5m ?? 0) / model.maxCost : 0;
        if (view !== "COST")
          edges.push({
            from: g.hub,
            to: pv,
            bow: -6,
            color: "#22D3EE",
            width: 1 + 2.6 * ts,
            dashed: false,
            rate: (r.tpm ?? 0) > 0 ? tokenEmission(r.tpm ?? 0) : 0,
            speed: 0.42 + 0.34 * ts,
          });
        if (view !== "TOKEN")
          edges.push({
            from: g.hub,
            to: pv,
            bow: 6,
            color: "#F97316",
            width: 1 + 2.6 * cs,
            dashed: false,
            rate: (r.cost5m ?? 0) > 0 ? costEmission(r.cost5m ?? 0) : 0,
            speed: 0.16 + 0.12 * cs,
          });
      }
      const point = (e: (typeof edges)[number], s: number) => {
        const cx = (e.from.x + e.to.x) / 2;
        const cy = (e.from.y + e.to.y) / 2 + e.bow;
        const u = 1 - s;
        return { x: u * u * e.from.x + 2 * u * s * cx + s * s * e.to.x, y: u * u * e.from.y + 2 * u * s * cy + s * s * e.to.y };
      };
      edges.forEach((e) => {
        ctx.strokeStyle = e.color;
        ctx.globalAlpha = e.dashed ? 0.35 : 0.6;
        ctx.lineWidth = e.width;
        ctx.setLineDash(e.dashed ? [4, 4] : []);
        ctx.beginPath();
        ctx.moveTo(e.from.x, e.from.y);
        ctx.quadraticCurveTo((e.from.x + e.to.x) / 2, (e.from.y + e.to.y) / 2 + e.bow, e.to.x, e.to.y);
        ctx.stroke();
      });
      ctx.setLineDash([]);
      if (motion && !status.sourceLimited) {
        edges.forEach((e, i) => {
          credit.current[i] = (credit.current[i] ?? 0) + e.rate * dt;
          while (credit.current[i] >= 1) {
            credit.current[i] -= 1;
            particles.current.push({ edge: i, t: 0, speed: e.speed, color: e.color });
          }
        });
        if (particles.current.length > MAX_PARTICLES) particles.current.splice(0, particles.current.length - MAX_PARTICLES);
        ctx.canvas.dataset.particles = String(particles.current.length);
        particles.current = particles.current.filter((p) => (p.t += p.speed * dt) < 1 && edges[p.edge]);
        for (const p of particles.current) {
          const at = point(edges[p.edge], p.t);
          ctx.globalAlpha = Math.sin(Math.PI * p.t);
          ctx.fillStyle = p.color;
          ctx.beginPath();
          ctx.arc(at.x, at.y, 2, 0, Math.PI * 2);
          ctx.fill();
        }
      }
      ctx.globalAlpha = 1;
      ctx.font = "10px monospace";
      ctx.textAlign = "center";
      ctx.fillStyle = "#1E1B4B";
      ctx.beginPath();
      ctx.arc(g.hub.x, g.hub.y, 22, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillStyle = "#C7D2FE";
      ctx.fillText("VEXA", g.hub.x, g.hub.y + 3);
      for (const pv of g.providers) {
        const r = pv.p;
        const hot = (r.tpm ?? 0) > 15000;
        ctx.globalAlpha = linked(r.providerId) ? 1 : 0.35;
        ctx.fillStyle = hot ? "#7F1D1D" : "#0F172A";
        ctx.strokeStyle = hot ? "#EF4444" : r.color;
        ctx.fillRect(pv.x - 62, pv.y - 16, 124, 32);
        ctx.strokeRect(pv.x - 62, pv.y - 16, 124, 32);
        ctx.fillStyle = "#E2E8F0";
        const cut = compact ? 10 : 14;
        ctx.fillText(r.name.length > cut + 1 ? `${r.name.slice(0, cut)}…` : r.name, pv.x, pv.y - 3);
        ctx.fillStyle = "#94A3B8";
        ctx.fillText(r.measured ? `${compactTpm(r.tpm)} TPM · ${costText(r.cost5m)}` : compact ? "—" : "configured · no 5m telemetry", pv.x, pv.y + 10);
      }
      for (const pr of g.projects) {
        ctx.globalAlpha = linked(`project:${pr.p.name}`) ? 1 : 0.35;
        ctx.fillStyle = "#0F172A";
        ctx.strokeStyle = "#A78BFA";
        ctx.fillRect(pr.x - 48, pr.y - 16, 96, 32);
        ctx.strokeRect(pr.x - 48, pr.y - 16, 96, 32);
        ctx.fillStyle = "#E2E8F0";
        const [cut, max] = compact ? [8, 9] : [11, 13];
        ctx.fillText(pr.p.name.length > max ? `${pr.p.name.slice(0, cut)}…` : pr.p.name, pr.x, pr.y - 3);
        if (!compact) {
          ctx.fillStyle = "#94A3B8";
          const routes = `${pr.p.routes.length} route${pr.p.routes.length === 1 ? "" : "s"}`;
          ctx.fillText(
            model.projectFlowMeasured ? `${compactTpm(pr.p.weight)} TPM · ${routes}` : pr.p.routing ? "routing configured" : "no routing configured",
            pr.x,
            pr.y + 10,
          );
        }
      }
      ctx.globalAlpha = 1;
    },
    true,
  );
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">FLOW TOPOLOGY</h3>
        <span class="si-chip" style={{ color: status.color }}>
          {status.label}
        </span>
        <span>
          {(
            [
              ["BOTH", "Show token velocity and cost flow together"],
              ["TOKEN", "Token velocity only"],
              ["COST", "Cost window flow only"],
            ] as const
          ).map(([v, tip]) => (
            <button key={v} type="button" class="si-btn" style={{ color: view === v ? "#22D3EE" : "#94A3B8" }} title={tip} onClick={() => setView(v)}>
              {v}
            </button>
          ))}
        </span>
      </div>
      <canvas
        ref={ref}
        class="si-canvas"
        style={{ height: `${height}px` }}
        data-panel-canvas="flow"
        onMouseMove={(e) => setHovered(hitNode(e))}
        onMouseLeave={() => setHovered(null)}
        onClick={(e) => {
          const id = hitNode(e);
          setLockedNode(id && id !== lockedNode ? id : null);
        }}
      />
      <div class="si-detail" data-flow-detail>
        {focus ? `${lockedNode && !hovered ? "LOCKED · " : ""}${detailOf(focus)}` : ""}
      </div>
      {model.providers.length > 0 && model.projects.length === 0 ? <div class="si-foot">No active projects · Configure routing in Projects</div> : null}
      <div class="si-legend">
        <span style={{ color: "#22D3EE" }}>TOKEN VELOCITY</span>
        <span style={{ color: "#F97316" }}>COST WINDOW</span>
        {compact ? null : <span>CONFIGURED · NO MEASURED FLOW</span>}
      </div>
      <div class="si-foot" data-flow-footer>
        {flowFooter(model, status)}
      </div>
    </>
  );
}

function Trail({ values }: { values: number[] | undefined }) {
  if (!values || values.length < 2) return <span>—</span>;
  const hi = Math.max(1, ...values);
  const pts = values.map((v, i) => `${(i / (values.length - 1)) * 64},${18 - (v / hi) * 18}`).join(" ");
  return (
    <svg width="64" height="18" aria-hidden="true">
      <polyline points={pts} fill="none" stroke="#C084FC" stroke-width="1.5" />
    </svg>
  );
}

function Pulse({
  rows,
  status,
  sort,
  setSort,
  promoted,
  trails,
  footer,
}: {
  rows: ProviderSignalRow[];
  status: TelemetryStatus;
  sort: PulseSort;
  setSort(s: PulseSort): void;
  promoted: boolean;
  trails: Record<string, number[]>;
  footer: string | null;
}) {
  const sorted = sortPulse(rows, sort);
  const maxTpm = Math.max(0, ...rows.filter((r) => r.tpmMeasured).map((r) => r.tpm ?? 0));
  const maxCost = Math.max(0, ...rows.filter((r) => r.costMeasured).map((r) => r.cost5m ?? 0));
  return (
    <>
      <div class="si-head">
        <h3 class="si-title">PROVIDER PULSE</h3>
        <span class="si-chip" style={{ color: status.color }}>
          {status.label}
        </span>
        <span>
          {(["TPM", "COST", "A–Z"] as PulseSort[]).map((s) => (
            <button
              key={s}
              type="button"
              class="si-btn"
              style={{ color: sort === s ? "#C084FC" : "#94A3B8" }}
              onClick={() => setSort(s)}
              aria-pressed={sort === s}
            >
              {s}
            </button>
          ))}
        </span>
      </div>
      {sorted.length === 0 ? (
        <div class="si-empty">No providers configured for this mode</div>
      ) : (
        <table class="si-table">
          <tbody>
            {sorted.map((r, i) => (
              <tr key={r.providerId} data-pulse-row={r.providerId}>
                <td>{i + 1}</td>
                <td>
                  <span style={{ color: r.color }}>● </span>
                  {r.name}
                  {promoted ? <span class="si-foot"> {r.providerId}</span> : null}
                </td>
                <td>
                  {compactTpm(r.tpm)}
                  <div class="si-foot">TPM</div>
                </td>
                <td>
                  {costText(r.cost5m)}
                  <div class="si-foot">COST / 5M</div>
                </td>
                {promoted ? (
                  <td>
                    <div class="si-foot">SESSION TRAIL</div>
                    <Trail values={trails[r.providerId]} />
                  </td>
                ) : null}
                <td style={{ minWidth: "70px" }}>
                  <div class="si-bar">
                    <i style={{ width: `${maxTpm > 0 ? ((r.tpm ?? 0) / maxTpm) * 100 : 0}%`, background: "#22D3EE" }} />
                  </div>
                  <div class="si-bar">
                    <i style={{ width: `${maxCost > 0 ? ((r.cost5m ?? 0) / maxCost) * 100 : 0}%`, background: "#F97316" }} />
                  </div>
                </td>
                <td style={{ color: HEALTH_COLORS[r.health] }}>{r.health}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div class="si-legend">
        <span>{`${sorted.length} PROVIDER${sorted.length === 1 ? "" : "S"} IN VIEW`}</span>
        <span style={{ color: "#22D3EE" }}>TPM SHARE</span>
        <span style={{ color: "#F97316" }}>COST SHARE</span>
        {footer ? <span data-pulse-footer>{footer}</span> : null}
      </div>
    </>
  );
}

export function SignalIntelligenceView({ appMode, burnData, usageData }: { appMode: string; burnData: unknown; usageData: unknown }) {
  const ctx = useProviderStore();
  const motionState = useMotionState();
  const motionOk = motionState === "on";
  const live = appMode === "live";
  // The burn record counts in Live only beside a Live statistics record.
  const usage = objectOrNull(usageData);
  const burn = live && usage?.mode !== "live" ? null : burnData;
  const status = telemetryStatus(appMode, burn);
  const active = ctx?.snapshot.state.activeProviders ?? [];
  const projects = ctx?.snapshot.state.projects ?? {};
  const rows = useMemo(() => providerSignalRows(burn, active, REGISTRY, appMode), [JSON.stringify(burn), active.join(","), appMode]);
  const { nodes, source } = useMemo(
    () => constellationNodes(usage, burn, appMode, REGISTRY),
    [JSON.stringify(usage?.providers ?? null), JSON.stringify(burn), appMode],
  );
  const [hero, setHero] = useState<Panel | null>(null);
  const [flowView, setFlowView] = useState("BOTH");
  const [sort, setSort] = useState<PulseSort>("TPM");
  const [trails, setTrails] = useState<Record<string, number[]>>({});
  useEffect(() => setTrails({}), [appMode]);
  useEffect(() => setTrails((t) => appendTrails(t, rows)), [rows]);
  const motion = status.motion && motionOk;

  const top: Panel = hero ?? "constellation";
  const lower: Panel[] = top === "flow" ? ["constellation", "pulse"] : top === "pulse" ? ["flow", "constellation"] : ["flow", "pulse"];
  const render = (panel: Panel, compact: boolean) => {
    if (panel === "constellation") return <Constellation nodes={nodes} source={source} compact={compact} motion={motion} />;
    if (panel === "flow")
      return (
        <Flow model={flowModel(rows, projects, appMode, compact)} status={status} compact={compact} motion={motion} view={flowView} setView={setFlowView} />
      );
    return (
      <Pulse rows={rows} status={status} sort={sort} setSort={setSort} promoted={!compact} trails={trails} footer={pulseFooterLabel(status, burn, appMode)} />
    );
  };
  const button = (panel: Panel, slot: "top" | "lower") => {
    if (slot === "top" && panel === "constellation" && hero === null) return null;
    const restore = slot === "top";
    return (
      <button
        type="button"
        class="si-btn"
        style={{ color: PANEL_COLORS[panel], position: "absolute", top: "10px", right: "10px" }}
        data-hero={panel}
        title={
          restore
            ? `Return ${PANEL_NAMES[panel]} to its compact slot and restore the default layout`
            : `Promote ${PANEL_NAMES[panel]} to the primary Signal Intelligence slot`
        }
        onClick={() => setHero(restore ? null : panel === "constellation" ? "constellation" : panel)}
      >
        {restore ? "⇄ RESTORE" : "⤢ HERO"}
      </button>
    );
  };
  return (
    <div class="si-shell" data-view="threat" data-mode={appMode}>
      <style>{SIGNAL_CSS}</style>
      <div class="si-panel si-top si-slot" key={`top-${top}`} data-slot="top" data-panel={top}>
        {button(top, "top")}
        {render(top, false)}
      </div>
      <div class="si-lower">
        {lower.map((p) => (
          <div class="si-panel si-slot" key={`lower-${p}`} data-slot="lower" data-panel={p}>
            {button(p, "lower")}
            {render(p, true)}
          </div>
        ))}
      </div>
    </div>
  );
}
