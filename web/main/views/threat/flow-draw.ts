// One frame of the flow topology: the edges, the particles they emit while
// motion is on and the telemetry is not source-limited, then the hub, the
// provider boxes and the project boxes, dimmed where the focus does not reach.
import { edgePoint, flowEdges, flowGeometry, flowLinked } from "./flow-layout";
import { compactTpm, costText, MAX_PARTICLES, type FlowModel, type TelemetryStatus } from "./signal-model";

export interface Particle {
  edge: number;
  t: number;
  speed: number;
  color: string;
}

// What the frames carry from one to the next, owned by the panel.
export interface FlowMotion {
  particles: { current: Particle[] };
  credit: { current: number[] };
  last: { current: number };
}

export interface FlowScene {
  model: FlowModel;
  status: TelemetryStatus;
  compact: boolean;
  motion: boolean;
  view: string;
  focus: string | null;
}

export function drawFlow(ctx: CanvasRenderingContext2D, w: number, h: number, t: number, scene: FlowScene, carried: FlowMotion): void {
  const { model, status, compact, motion, view, focus } = scene;
  const { particles, credit, last } = carried;
  const linked = (id: string) => flowLinked(model, focus, id);
  const dt = last.current ? Math.min(0.1, (t - last.current) / 1000) : 0;
  last.current = t;
  const g = flowGeometry(model, compact, w, h);
  if (g.providers.length === 0 && g.projects.length === 0) {
    ctx.fillStyle = "#94A3B8";
    ctx.textAlign = "center";
    ctx.font = "12px monospace";
    ctx.fillText("Awaiting project and provider data…", w / 2, h / 2);
    return;
  }
  const edges = flowEdges(model, g, view);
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
      const at = edgePoint(edges[p.edge], p.t);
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
}
