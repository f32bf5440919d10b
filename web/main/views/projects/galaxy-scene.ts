// The galaxy view: a scene built for one moment from the projects and the
// selection, drawn onto a canvas, and hit-tested for clicks. In reduced
// motion time stands still and transitions are complete at once.
import type { ProjectListEntry } from "../../shared";
import { limitPosture, ringStyle, type LimitPosture, type RingStyle } from "./budget";
import { bottomCaption, focusCaption, planetLabel } from "./captions";
import { MONO, cachedLayer, drawEmblem, type CanvasCache, type Ctx } from "./canvas-kit";
import { count } from "./formats";
import {
  MOONS_PER_RING,
  POSTURE_SIZES,
  SELECTION_MS,
  backgroundStars,
  easeCubic,
  galaxyFrame,
  galaxyPosture,
  labelLines,
  maxima,
  moonScale,
  moonsLabelled,
  nebulae,
  orbitSlots,
  planetOrbits,
  planetProgress,
  projectSystem,
  seeded,
  share,
  slotAngle,
  starFigures,
  starMotion,
  starSize,
  type GalaxyFrame,
  type GalaxyPosture,
  type LabelLines,
  type OrbitSlot,
  type Planet,
  type ProjectSystem,
  type Registry,
  type StarMotion,
} from "./galaxy-layout";

export interface GalaxyProject {
  entry: ProjectListEntry;
  limitsDisabled: boolean;
  warning: number | null;
}

// What the layout is built from: it changes only with the projects, their
// budgets, the registry, the mode, the selection and the canvas size.
export interface GalaxyLayoutInput {
  projects: GalaxyProject[];
  width: number;
  height: number;
  appMode: string;
  registry: Registry;
  selected: string | null;
}

// What moves with the clock.
export interface GalaxyClock {
  // When the current selection was made, on the scene's clock.
  selectedAt: number;
  reducedMotion: boolean;
}

export interface PlacedPlanet extends Planet {
  x: number;
  y: number;
  r: number;
  orbit: number;
  progress: number;
}

export interface GalaxyStar {
  name: string;
  entry: ProjectListEntry;
  x: number;
  y: number;
  r: number;
  alpha: number;
  posture: LimitPosture;
  ring: RingStyle;
  motion: StarMotion | null;
  labels: LabelLines;
  system: ProjectSystem;
  selected: boolean;
  tpm: number | null;
  // Where the particle on the edge to the core starts, and the angles of the
  // small planet dots around an unselected star.
  spark: number;
  dots: number[];
}

// One star as far as it does not move: its orbit slot and phase, its size
// unselected and, when selected, the orbit radius it moves in to.
export interface StarLayout extends Omit<GalaxyStar, "x" | "y" | "r" | "alpha"> {
  slot: OrbitSlot;
  phase: number;
  base: number;
  inward: number;
}

export interface GalaxyLayout {
  frame: GalaxyFrame;
  posture: GalaxyPosture;
  stars: StarLayout[];
  hasSelection: boolean;
  // The selected star's index, and where its planets start around it.
  chosen: number;
  planetPhase: number;
  caption: string;
  focus: string[] | null;
  appMode: string;
}

export interface GalaxyScene {
  frame: GalaxyFrame;
  posture: GalaxyPosture;
  stars: GalaxyStar[];
  planets: PlacedPlanet[];
  caption: string;
  focus: string[] | null;
  time: number;
  appMode: string;
  reducedMotion: boolean;
}

const BACKGROUND = backgroundStars();
const NEBULAE = nebulae();

export function galaxyLayout(input: GalaxyLayoutInput): GalaxyLayout {
  const posture = galaxyPosture(input.projects.length);
  const sizes = POSTURE_SIZES[posture];
  const frame = galaxyFrame({ width: input.width, height: input.height, posture });
  const slots = orbitSlots(input.projects.length, posture, frame);
  const figures = input.projects.map((p) => starFigures(p.entry));
  const max = maxima(figures);
  const hasSelection = input.selected !== null && input.projects.some((p) => p.entry.name === input.selected);
  const stars: StarLayout[] = input.projects.map((project, i) => {
    const { entry } = project;
    const slot = slots[i];
    const selected = hasSelection && entry.name === input.selected;
    const base = input.appMode === "live" ? sizes.min + 0.3 * (sizes.max - sizes.min) : starSize(posture, share(figures[i].tpm, max.tpm));
    const system = projectSystem(entry, input.registry);
    // Selected, the star moves inward so the whole system (planets and
    // labels) fits.
    const extent = sizes.selected + 28 + Math.max(0, system.planets.length - 1) * 18 + 16 + sizes.labelReserve;
    const posture_ = limitPosture({
      spent: entry.spent,
      limit: entry.limit,
      warning: project.warning,
      active: entry.active,
      limitsDisabled: project.limitsDisabled,
    });
    return {
      name: entry.name,
      entry,
      slot,
      phase: seeded(`phase-${entry.name}`) * 0.6,
      base,
      inward: Math.max(0, Math.min(slot.radius, frame.n - extent)),
      posture: posture_,
      ring: ringStyle(posture_.status, entry.color),
      motion: starMotion(figures[i], max, input.appMode),
      labels: labelLines(posture, posture_.status, selected),
      system,
      selected,
      tpm: figures[i].tpm,
      spark: seeded(entry.name),
      dots: system.planets.map((p, k) => (k / Math.max(1, system.planets.length)) * Math.PI * 2 + seeded(`dot-${entry.name}-${p.key}`)),
    };
  });
  const chosen = stars.findIndex((s) => s.selected);
  const star = chosen >= 0 ? stars[chosen] : null;
  const focus = star
    ? focusCaption({
        name: star.name,
        posture: star.posture,
        providers: star.system.planets.length,
        models: Array.isArray(star.entry.models) ? star.entry.models.length : 0,
        unknownProviders: star.system.unknownProviders.length,
        unmatchedModels: star.system.unmatchedModels.length,
      })
    : null;
  return {
    frame,
    posture,
    stars,
    hasSelection,
    chosen,
    planetPhase: star ? seeded(`planets-${star.name}`) * Math.PI * 2 : 0,
    caption: bottomCaption(input.appMode, posture),
    focus,
    appMode: input.appMode,
  };
}

// The layout at one moment: the stars turned along their orbits, the
// selection's transition and the selected system's planets.
export function placeGalaxy(layout: GalaxyLayout, clock: GalaxyClock, now: number): GalaxyScene {
  const { frame, posture, appMode } = layout;
  const sizes = POSTURE_SIZES[posture];
  const time = clock.reducedMotion ? 0 : now;
  const ease = clock.reducedMotion ? 1 : easeCubic((now - clock.selectedAt) / SELECTION_MS);
  const stars: GalaxyStar[] = layout.stars.map((star) => {
    const { slot, phase, base, inward, ...rest } = star;
    const angle = slotAngle(slot, phase, time);
    const radius = star.selected ? slot.radius + (inward - slot.radius) * ease : slot.radius;
    return {
      ...rest,
      x: frame.cx + Math.cos(angle) * radius,
      y: frame.cy + Math.sin(angle) * radius,
      r: star.selected ? base + (sizes.selected - base) * ease : base,
      alpha: layout.hasSelection && !star.selected ? 1 - 0.66 * ease : 1,
    };
  });
  const chosen = layout.chosen >= 0 ? stars[layout.chosen] : null;
  const planets: PlacedPlanet[] = [];
  if (chosen) {
    const room = frame.n - chosen.r - 28 - sizes.labelReserve;
    const orbits = planetOrbits(chosen.r, chosen.system.planets.length, room);
    const elapsed = clock.reducedMotion ? Number.POSITIVE_INFINITY : now - clock.selectedAt;
    const count = chosen.system.planets.length;
    chosen.system.planets.forEach((planet, i) => {
      // Spread evenly around the star so neighbouring labels keep apart.
      const a = layout.planetPhase + (i / count) * Math.PI * 2 + (appMode === "live" ? 0 : time / 40_000);
      planets.push({
        ...planet,
        orbit: orbits[i],
        x: chosen.x + Math.cos(a) * orbits[i],
        y: chosen.y + Math.sin(a) * orbits[i],
        r: planet.size,
        progress: planetProgress(i, elapsed),
      });
    });
  }
  return {
    frame,
    posture,
    stars,
    planets,
    caption: layout.caption,
    focus: layout.focus,
    time,
    appMode,
    reducedMotion: clock.reducedMotion,
  };
}

export type GalaxyHit = { kind: "planet"; key: string } | { kind: "star"; name: string } | { kind: "empty" };

export function galaxyHit(scene: GalaxyScene, x: number, y: number): GalaxyHit {
  for (const p of scene.planets) if (p.progress > 0 && Math.hypot(p.x - x, p.y - y) <= p.r + 4) return { kind: "planet", key: p.key };
  let best: GalaxyStar | null = null;
  let bestDistance = Number.POSITIVE_INFINITY;
  for (const s of scene.stars) {
    const d = Math.hypot(s.x - x, s.y - y);
    if (d <= s.r + 12 && d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  }
  return best ? { kind: "star", name: best.name } : { kind: "empty" };
}

function paintBackground(ctx: Ctx, w: number, h: number): void {
  ctx.fillStyle = "#05030c";
  ctx.fillRect(0, 0, w, h);
  for (const n of NEBULAE) {
    const g = ctx.createRadialGradient(n.x * w, n.y * h, 0, n.x * w, n.y * h, n.r * Math.max(w, h));
    g.addColorStop(0, `hsla(${n.hue}, 70%, 45%, 0.16)`);
    g.addColorStop(1, "hsla(260, 60%, 20%, 0)");
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
  }
  ctx.fillStyle = "#ffffff";
  for (const s of BACKGROUND) {
    ctx.globalAlpha = s.alpha;
    ctx.fillRect(s.x * w, s.y * h, s.r, s.r);
  }
  ctx.globalAlpha = 1;
  const v = ctx.createRadialGradient(w / 2, h / 2, Math.min(w, h) * 0.3, w / 2, h / 2, Math.max(w, h) * 0.75);
  v.addColorStop(0, "rgba(0,0,0,0)");
  v.addColorStop(1, "rgba(0,0,0,0.6)");
  ctx.fillStyle = v;
  ctx.fillRect(0, 0, w, h);
}

function drawCore(ctx: Ctx, scene: GalaxyScene): void {
  const { cx, cy, coreRadius } = scene.frame;
  const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, coreRadius * 1.8);
  g.addColorStop(0, "rgba(196,181,253,0.95)");
  g.addColorStop(0.45, "rgba(139,92,246,0.45)");
  g.addColorStop(1, "rgba(76,29,149,0)");
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.arc(cx, cy, coreRadius * 1.8, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = "rgba(167,139,250,0.45)";
  ctx.lineWidth = 1;
  for (let i = 0; i < 3; i += 1) {
    ctx.beginPath();
    ctx.ellipse(cx, cy, coreRadius * (1.3 + i * 0.35), coreRadius * (0.45 + i * 0.12), -0.35 + i * 0.3 + scene.time / 30_000, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.fillStyle = "#ede9fe";
  ctx.font = `700 10px ${MONO}`;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText("VEXA CORE", cx, cy);
}

function drawStar(ctx: Ctx, cache: CanvasCache, scene: GalaxyScene, star: GalaxyStar): void {
  const { x, y, r, ring, motion } = star;
  ctx.globalAlpha = star.alpha;
  const live = scene.appMode === "live";
  const animated = motion !== null && !scene.reducedMotion && !live;
  // Edge to the core, denser with traffic.
  ctx.strokeStyle = star.entry.color;
  ctx.globalAlpha = star.alpha * (motion ? 0.12 + motion.edgeDensity * 0.3 : 0.14);
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(scene.frame.cx, scene.frame.cy);
  ctx.lineTo(x, y);
  ctx.stroke();
  if (animated && star.entry.active) {
    const t = ((scene.time / 1000) * (0.3 + motion.edgeDensity * 0.7) + star.spark) % 1;
    ctx.globalAlpha = star.alpha * 0.9;
    ctx.fillStyle = star.entry.color;
    ctx.beginPath();
    ctx.arc(scene.frame.cx + (x - scene.frame.cx) * t, scene.frame.cy + (y - scene.frame.cy) * t, motion.particleSize, 0, Math.PI * 2);
    ctx.fill();
  }
  // Glow, pulsing with the request rate in the demo modes.
  const pulse = animated ? 0.5 + 0.5 * Math.sin((scene.time / 1000) * Math.PI * 2 * motion.pulseHz) : 0.5;
  const glow = motion ? motion.glow : 0.25;
  ctx.globalAlpha = star.alpha * (0.15 + glow * 0.35) * (0.7 + pulse * 0.3);
  ctx.fillStyle = star.entry.color;
  ctx.beginPath();
  ctx.arc(x, y, r * 1.5, 0, Math.PI * 2);
  ctx.fill();
  ctx.globalAlpha = star.alpha;
  drawEmblem(ctx, cache, star.entry, x, y, r, star.entry.active ? star.entry.color : "#ef4444");
  // Limit ring.
  ctx.setLineDash(ring.dash);
  ctx.strokeStyle = ring.color;
  ctx.lineWidth = ring.width;
  ctx.beginPath();
  ctx.arc(x, y, r + 6, 0, Math.PI * 2);
  ctx.stroke();
  if (ring.doubleRing) {
    ctx.beginPath();
    ctx.arc(x, y, r + 10, 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.setLineDash([]);
  // Labels below the star.
  let ly = y + r + (ring.doubleRing ? 22 : 18);
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (star.labels.name) {
    ctx.font = `700 ${scene.posture === "extreme" ? 9 : 11}px ${MONO}`;
    ctx.fillStyle = "#f5f3ff";
    ctx.fillText(star.name.toUpperCase(), x, ly);
    ly += 13;
  }
  ctx.font = `600 9px ${MONO}`;
  if (star.labels.state && ring.showLabel) {
    ctx.fillStyle = ring.color;
    ctx.fillText(star.posture.label, x, ly);
    ly += 11;
    if (star.labels.blockedBy && star.posture.cause) {
      ctx.fillText(`BLOCKED BY ${star.posture.cause}`, x, ly);
      ly += 11;
    }
  }
  if (star.labels.tpm && !live && star.entry.active) {
    ctx.fillStyle = "#a5b4fc";
    ctx.fillText(`${count(star.tpm)} TPM`, x, ly);
  }
  // Small planet dots of unselected stars in the roomy postures.
  if (!star.selected && (scene.posture === "hero" || scene.posture === "orbital")) {
    star.system.planets.forEach((p, i) => {
      const a = star.dots[i];
      ctx.fillStyle = p.color;
      ctx.beginPath();
      ctx.arc(x + Math.cos(a) * (r + 14), y + Math.sin(a) * (r + 14), 2.2, 0, Math.PI * 2);
      ctx.fill();
    });
  }
  ctx.globalAlpha = 1;
}

function drawSystem(ctx: Ctx, scene: GalaxyScene, star: GalaxyStar, focus: string | null): void {
  const live = scene.appMode === "live";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  for (const p of scene.planets) {
    if (p.progress <= 0) continue;
    ctx.globalAlpha = p.progress;
    ctx.strokeStyle = "rgba(167,139,250,0.25)";
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.arc(star.x, star.y, p.orbit, 0, Math.PI * 2);
    ctx.stroke();
    ctx.fillStyle = p.color;
    ctx.beginPath();
    ctx.arc(p.x, p.y, p.r * p.progress, 0, Math.PI * 2);
    ctx.fill();
    if (focus === p.key) {
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = 1.5;
      ctx.stroke();
    }
    const scale = moonScale(p.moons.length);
    p.moons.forEach((moon, i) => {
      const ring = Math.floor(i / MOONS_PER_RING);
      const a = ((i % MOONS_PER_RING) / MOONS_PER_RING) * Math.PI * 2 + ring * 0.5;
      const d = p.r + 7 + ring * 6;
      const mx = p.x + Math.cos(a) * d;
      const my = p.y + Math.sin(a) * d;
      ctx.fillStyle = "#e0e7ff";
      ctx.beginPath();
      ctx.arc(mx, my, 2.4 * scale, 0, Math.PI * 2);
      ctx.fill();
      if (moonsLabelled(p.moons.length)) {
        ctx.font = `500 8px ${MONO}`;
        ctx.fillStyle = "#c7d2fe";
        ctx.fillText(moon, mx, my - 7);
      }
    });
    ctx.font = `700 9px ${MONO}`;
    ctx.fillStyle = "#f5f3ff";
    ctx.fillText(planetLabel(p.name, p.tpm, !live), p.x, p.y + p.r + 14);
  }
  ctx.globalAlpha = 1;
}

function drawCaptions(ctx: Ctx, scene: GalaxyScene): void {
  ctx.textAlign = "left";
  ctx.textBaseline = "top";
  if (scene.focus) {
    scene.focus.forEach((line, i) => {
      ctx.font = i === 1 ? `800 14px ${MONO}` : `600 10px ${MONO}`;
      ctx.fillStyle = i === 0 ? "#8b7fb5" : i === 2 ? "#fca5a5" : "#e9d5ff";
      if (i === 2) ctx.fillStyle = scene.stars.find((s) => s.selected)?.ring.color ?? "#e9d5ff";
      ctx.fillText(line, 24, 20 + i * 16 + (i > 1 ? 4 : 0));
    });
  }
  ctx.font = `600 10px ${MONO}`;
  ctx.fillStyle = "#8b7fb5";
  ctx.textAlign = "center";
  ctx.textBaseline = "bottom";
  ctx.fillText(scene.caption, scene.frame.cx, scene.frame.height - 12);
}

export function drawGalaxy(ctx: Ctx, cache: CanvasCache, scene: GalaxyScene, providerFocus: string | null = null): void {
  const { width, height } = scene.frame;
  cachedLayer(ctx, cache, `galaxy-${width}x${height}`, width, height, (layer) => paintBackground(layer, width, height));
  drawCore(ctx, scene);
  const chosen = scene.stars.find((s) => s.selected) ?? null;
  for (const star of scene.stars) if (star !== chosen) drawStar(ctx, cache, scene, star);
  if (chosen) {
    drawSystem(ctx, scene, chosen, providerFocus);
    drawStar(ctx, cache, scene, chosen);
  }
  drawCaptions(ctx, scene);
}
