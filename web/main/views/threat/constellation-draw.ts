// One frame of the model constellation: the empty rings when Live has seen
// no model, else a halo per provider group and a node per model, scaled
// around the canvas centre by the zoom and shifted by the pan.
import type { ConstellationLayout } from "./constellation-layout";
import type { ProviderGroup } from "./constellation-texts";
import { REGISTRY } from "./registry";
import type { ConstellationNode, NodeSource } from "./signal-model";

export interface ConstellationScene {
  layout: ConstellationLayout;
  byId: ReadonlyMap<string, ConstellationNode>;
  groups: readonly ProviderGroup[];
  source: NodeSource;
  empty: boolean;
  motion: boolean;
  zoom: number;
  pan: { x: number; y: number };
  locked: string | null;
  hover: string | null;
}

export function drawConstellation(ctx: CanvasRenderingContext2D, w: number, h: number, t: number, scene: ConstellationScene): void {
  const { layout, byId, groups, source, empty, motion, zoom, pan, locked, hover } = scene;
  layout.resize(w, h);
  if (motion) layout.step();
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
  ctx.translate(w / 2 + pan.x, h / 2 + pan.y);
  ctx.scale(zoom, zoom);
  ctx.translate(-w / 2, -h / 2);
  // A soft halo around each provider's nodes, named while zoomed out.
  for (const g of groups) {
    const members = layout.nodes.filter((n) => n.provider === g.provider);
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
  for (const ln of layout.nodes) {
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
}
