// The constellation view ("PROJECTS NEXUS"): projects on one ring around the
// core, turning one radian per 20 s, with links, particles, budget arcs and
// provider moons. Twinkling stars are placed once per canvas.
import { largestTpm, nodeGeometry, type ProjectListEntry } from "../../shared";
import { MONO, cachedLayer, drawEmblem, type CanvasCache, type Ctx } from "./canvas-kit";
import { count } from "./formats";
import { seeded } from "./galaxy-layout";

// What the layout is built from: it changes only with the projects, the
// selection, the provider colours and the canvas size.
export interface ConstellationInput {
  projects: ProjectListEntry[];
  width: number;
  height: number;
  selected: string | null;
  providerColors: Readonly<Record<string, string>>;
}

export interface ConstellationNode {
  entry: ProjectListEntry;
  x: number;
  y: number;
  r: number;
  color: string;
  particles: number;
  // Where the node's particles start on the edge to the core.
  spark: number;
  budget: number;
  tpm: number;
  moons: Array<{ key: string; r: number; color: string }>;
}

// One node as far as it does not move: its ring radius and its angle at
// time zero.
export interface NodeLayout extends Omit<ConstellationNode, "x" | "y"> {
  radius: number;
  angle: number;
}

export interface ConstellationLayout {
  width: number;
  height: number;
  cx: number;
  cy: number;
  nodes: NodeLayout[];
}

export interface ConstellationScene {
  width: number;
  height: number;
  cx: number;
  cy: number;
  time: number;
  nodes: ConstellationNode[];
  reducedMotion: boolean;
}

const TWINKLES = Array.from({ length: 160 }, (_, i) => ({
  x: seeded(`${i}:tw-x`),
  y: seeded(`${i}:tw-y`),
  r: 0.5 + seeded(`${i}:tw-r`) * 1.2,
  phase: seeded(`${i}:tw-p`) * Math.PI * 2,
}));

export function constellationLayout(input: ConstellationInput): ConstellationLayout {
  const width = Math.max(320, input.width || 960);
  const height = Math.max(280, input.height || 640);
  const maxTpm = largestTpm(input.projects);
  const n = input.projects.length;
  const nodes = input.projects.map((entry, i) => {
    const geometry = nodeGeometry(entry, input.projects, { maxTpm, selected: entry.name === input.selected });
    const spent = entry.spent ?? 0;
    const limit = entry.limit ?? 0;
    return {
      entry,
      radius: Math.min(width, height) * 0.33 + ((i % 3) - 1) * 22,
      angle: (i / Math.max(1, n)) * Math.PI * 2,
      r: geometry.nodeSize,
      color: entry.active ? entry.color : "#ef4444",
      particles: geometry.particleCount,
      spark: seeded(entry.name),
      budget: limit > 0 ? Math.min(1, Math.max(0, spent / limit)) : 0,
      tpm: geometry.pTpm,
      moons: Object.entries(geometry.providerMoonRadii).map(([key, r]) => ({ key, r, color: input.providerColors[key] ?? "#94a3b8" })),
    };
  });
  return { width, height, cx: width / 2, cy: height / 2, nodes };
}

// The layout at one moment: the ring turned one radian per 20 s.
export function placeConstellation(layout: ConstellationLayout, reducedMotion: boolean, now: number): ConstellationScene {
  const time = reducedMotion ? 0 : now;
  const { width, height, cx, cy } = layout;
  const nodes = layout.nodes.map(({ radius, angle, ...node }) => {
    const a = angle + time / 20_000;
    return { ...node, x: cx + Math.cos(a) * radius, y: cy + Math.sin(a) * radius };
  });
  return { width, height, cx, cy, time, nodes, reducedMotion };
}

export function constellationHit(scene: ConstellationScene, x: number, y: number): string | null {
  let best: string | null = null;
  let bestDistance = Number.POSITIVE_INFINITY;
  for (const node of scene.nodes) {
    const d = Math.hypot(node.x - x, node.y - y);
    if (d <= node.r + 12 && d < bestDistance) {
      best = node.entry.name;
      bestDistance = d;
    }
  }
  return best;
}

function paintSky(ctx: Ctx, w: number, h: number): void {
  const g = ctx.createRadialGradient(w / 2, h / 2, 0, w / 2, h / 2, Math.max(w, h) * 0.7);
  g.addColorStop(0, "#140a2e");
  g.addColorStop(1, "#04020a");
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, w, h);
}

export function drawConstellation(ctx: Ctx, cache: CanvasCache, scene: ConstellationScene, selected: string | null): void {
  const { width: w, height: h, cx, cy, time } = scene;
  cachedLayer(ctx, cache, `constellation-${w}x${h}`, w, h, (layer) => paintSky(layer, w, h));
  const seconds = time / 1000;
  ctx.fillStyle = "#ffffff";
  for (const s of TWINKLES) {
    ctx.globalAlpha = 0.25 + 0.55 * (0.5 + 0.5 * Math.sin(seconds * 1.3 + s.phase));
    ctx.fillRect(s.x * w, s.y * h, s.r, s.r);
  }
  ctx.globalAlpha = 1;
  // The core and its five breathing rings.
  for (let i = 0; i < 5; i += 1) {
    const r = 28 + i * 9 + Math.sin(seconds * 1.2 + i) * 3;
    ctx.strokeStyle = `rgba(167,139,250,${0.22 - i * 0.035})`;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.fillStyle = "#7c3aed";
  ctx.beginPath();
  ctx.arc(cx, cy, 22, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = "#f5f3ff";
  ctx.font = `800 9px ${MONO}`;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText("VEXA-CORE", cx, cy);

  for (const node of scene.nodes) {
    const { x, y, r, color, entry } = node;
    const orbit = Math.hypot(x - cx, y - cy);
    ctx.setLineDash([3, 7]);
    ctx.strokeStyle = "rgba(139,92,246,0.16)";
    ctx.beginPath();
    ctx.arc(cx, cy, orbit, 0, Math.PI * 2);
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.strokeStyle = color;
    ctx.globalAlpha = 0.3;
    ctx.beginPath();
    ctx.moveTo(cx, cy);
    ctx.lineTo(x, y);
    ctx.stroke();
    ctx.globalAlpha = 1;
    if (entry.active && !scene.reducedMotion) {
      ctx.fillStyle = color;
      for (let p = 0; p < node.particles; p += 1) {
        const t = (seconds * 0.35 + p / node.particles + node.spark) % 1;
        ctx.beginPath();
        ctx.arc(cx + (x - cx) * t, cy + (y - cy) * t, 2, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    ctx.globalAlpha = entry.name === selected ? 0.35 : 0.18;
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.arc(x, y, r * 1.35, 0, Math.PI * 2);
    ctx.fill();
    ctx.globalAlpha = 1;
    // Budget arc: spent against the limit, red above 90 %.
    ctx.strokeStyle = "rgba(255,255,255,0.08)";
    ctx.lineWidth = 3;
    ctx.beginPath();
    ctx.arc(x, y, r + 5, 0, Math.PI * 2);
    ctx.stroke();
    if (node.budget > 0) {
      ctx.strokeStyle = node.budget > 0.9 ? "#ef4444" : color;
      ctx.beginPath();
      ctx.arc(x, y, r + 5, -Math.PI / 2, -Math.PI / 2 + node.budget * Math.PI * 2);
      ctx.stroke();
    }
    drawEmblem(ctx, cache, entry, x, y, r * 0.72, color, entry.name === selected ? 2.5 : 1.5);
    if (!entry.active) {
      const k = 0.6 + 0.4 * Math.abs(Math.sin(seconds * 3));
      ctx.strokeStyle = `rgba(255,255,255,${k})`;
      ctx.lineWidth = 3;
      ctx.beginPath();
      ctx.moveTo(x - r * 0.4, y - r * 0.4);
      ctx.lineTo(x + r * 0.4, y + r * 0.4);
      ctx.moveTo(x + r * 0.4, y - r * 0.4);
      ctx.lineTo(x - r * 0.4, y + r * 0.4);
      ctx.stroke();
    }
    node.moons.forEach((moon, i) => {
      const a = (i / Math.max(1, node.moons.length)) * Math.PI * 2 + seconds * 0.6;
      ctx.fillStyle = moon.color;
      ctx.beginPath();
      ctx.arc(x + Math.cos(a) * (r + 14), y + Math.sin(a) * (r + 14), moon.r, 0, Math.PI * 2);
      ctx.fill();
    });
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.font = `700 11px ${MONO}`;
    ctx.fillStyle = "#f5f3ff";
    ctx.fillText(entry.name.toUpperCase(), x, y + r + 26);
    ctx.font = `600 9px ${MONO}`;
    ctx.fillStyle = entry.active ? "#a5b4fc" : "#f87171";
    ctx.fillText(entry.active ? `${count(node.tpm)} TPM` : "KILLED", x, y + r + 40);
  }
  ctx.lineWidth = 1;
}
