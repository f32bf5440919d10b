// The orbital burn trajectory's model: which providers orbit where, what is
// measured, the scene's layout and the level-driven motion figures, and where
// the labels go. The canvas drawing (orbit-draw.ts) only reads these.
import { finiteOrNull, isObject, type JsonObject as Json } from "../../../runtime/json";
import { groupedNumber } from "../../../modules/useCockpitProjectScope/index";

export interface RegistryEntry {
  name?: string;
  color?: string;
}

export interface OrbitSlot {
  key: string;
  name: string;
  color: string;
  radius: number;
  tilt: number;
  inclination: number;
}

const FIXED: Readonly<Record<string, Omit<OrbitSlot, "key" | "color">>> = {
  openai: { name: "GPT", radius: 70, tilt: 15, inclination: 5 },
  anthropic: { name: "CLAUDE", radius: 115, tilt: -20, inclination: 12 },
  google: { name: "GEMINI", radius: 160, tilt: 28, inclination: -8 },
};

// One orbit per active provider in its order (empty and repeated keys
// skipped): the three fixed ones, then the others on ever wider orbits with
// alternating tilts.
export function orbitConfig(activeProviders: readonly string[], registry: Readonly<Record<string, RegistryEntry | undefined>>): OrbitSlot[] {
  const seen = new Set<string>();
  const out: OrbitSlot[] = [];
  let others = 0;
  for (const key of activeProviders) {
    if (typeof key !== "string" || key === "" || seen.has(key)) continue;
    seen.add(key);
    const color = registry[key]?.color || "#FFFFFF";
    const fixed = FIXED[key];
    if (fixed) {
      out.push({ key, color, ...fixed });
      continue;
    }
    const i = others++;
    out.push({
      key,
      color,
      name: (registry[key]?.name || key).toUpperCase(),
      radius: 205 + 45 * i,
      tilt: (i % 2 === 1 ? -1 : 1) * (15 + 7 * i),
      inclination: (i % 3 !== 0 ? -1 : 1) * (5 + 4 * i),
    });
  }
  return out;
}

export interface ModeLabel {
  text: string;
  color: string;
  simulated: boolean;
  sourceLimited: boolean;
}

export function burnModeLabel(appMode: string, measuredCount: number): ModeLabel {
  if (appMode !== "live") return { text: `${appMode.toUpperCase() || "LIVE"} SIMULATED`, color: "#C084FC", simulated: true, sourceLimited: false };
  if (measuredCount > 0) return { text: "LIVE BURN WINDOW", color: "#6EE7B7", simulated: false, sourceLimited: false };
  return { text: "LIVE SOURCE LIMITED", color: "rgba(148,163,184,0.78)", simulated: false, sourceLimited: true };
}

function projectProviders(record: unknown, active: ReadonlySet<string>): string[] {
  if (!isObject(record)) return [];
  const keys: string[] = [];
  if (typeof record.provider === "string") keys.push(record.provider);
  if (isObject(record.providers)) keys.push(...Object.keys(record.providers));
  return keys.filter((k) => active.has(k));
}

// The providers in scope, or null for every provider. The analysis
// selection, when there is one, wins over the chosen scope button.
export function scopeProviders(
  chosenProject: string | null,
  projects: Readonly<Record<string, unknown>> | null,
  selectedAnalysisProjects: readonly string[],
  activeProviders: readonly string[],
): Set<string> | null {
  const active = new Set(activeProviders);
  const all = projects ?? {};
  if (selectedAnalysisProjects.length > 0) return new Set(selectedAnalysisProjects.flatMap((name) => projectProviders(all[name], active)));
  if (chosenProject !== null) return new Set(projectProviders(all[chosenProject], active));
  return null;
}

// Keys of the admitted record's own velocities that are in scope and orbit.
export function measuredProviders(admittedBurn: Json | null, scope: ReadonlySet<string> | null, slots: readonly OrbitSlot[]): string[] {
  const velocities = admittedBurn && isObject(admittedBurn.velocities) ? admittedBurn.velocities : null;
  if (!velocities) return [];
  const configured = new Set(slots.map((s) => s.key));
  return Object.keys(velocities).filter((k) => Object.hasOwn(velocities, k) && configured.has(k) && (scope === null || scope.has(k)));
}

export interface OrbitEntry extends OrbitSlot {
  active: boolean;
  tpm: number;
  cost: number | null;
  baseSpeed: number;
  thickness: number;
  glowColor: string;
  ringColor: string;
}

// The providers drawn: every one remembered as measured since the mode last
// changed, plus the measured ones now, in orbit order. A provider no longer
// measured stays, inactive.
export function orbitEntries(
  slots: readonly OrbitSlot[],
  remembered: ReadonlySet<string>,
  measured: readonly string[],
  admittedBurn: Json | null,
): OrbitEntry[] {
  const now = new Set(measured);
  const velocities = admittedBurn && isObject(admittedBurn.velocities) ? admittedBurn.velocities : {};
  const costs = admittedBurn && isObject(admittedBurn.costs) ? admittedBurn.costs : {};
  return slots
    .filter((s) => remembered.has(s.key) || now.has(s.key))
    .map((s) => {
      const active = now.has(s.key);
      const tpm = active ? Math.round(Math.max(0, finiteOrNull(velocities[s.key]) ?? 0)) : 0;
      const cost = finiteOrNull(costs[s.key]);
      return {
        ...s,
        active,
        tpm,
        cost: cost === null ? null : Math.max(0, cost),
        baseSpeed: active ? 0.38 + Math.min(tpm / 12000, 1.5) : 0.38,
        thickness: active ? Math.max(2.5, Math.min(Math.max(tpm, 1) / 1500, 10)) : 2.5,
        glowColor: `${s.color}60`,
        ringColor: `${s.color}20`,
      };
    });
}

export interface Box {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

export interface OrbitLayout {
  width: number;
  height: number;
  scale: number;
  labelBox: Box;
  maxHeadGlow: number;
}

function floorOr(value: number, fallback: number, least: number): number {
  return Math.max(least, Number.isFinite(value) && value > 0 ? value : fallback);
}

export function orbitLayout(width: number, height: number, largestRadius: number): OrbitLayout {
  const w = floorOr(width, 560, 220);
  const h = floorOr(height, 320, 160);
  const r = Math.max(1, Number.isFinite(largestRadius) ? largestRadius : 1);
  return {
    width: w,
    height: h,
    scale: Math.max(0.42, Math.min(1, (w - 104) / (2.2 * r), (h - 92) / (0.92 * r))),
    labelBox: { x0: 12, x1: Math.max(80, w - 88), y0: 18, y1: Math.max(72, h - 46) },
    maxHeadGlow: Math.max(22, Math.min(46, 0.09 * w)),
  };
}

// The canvas fills its container's width and is at most 360 px high, drawn
// at the device pixel ratio capped at 2.
export function canvasSize(containerWidth: number, devicePixelRatio: number): { width: number; height: number; ratio: number } {
  const width = Number.isFinite(containerWidth) && containerWidth > 0 ? containerWidth : 560;
  const ratio = Math.min(Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1, 2);
  return { width, height: Math.round(Math.min(0.55 * width, 360)), ratio };
}

// The seconds of motion a frame `elapsedMs` after the last one advances the
// scene by. Frames come a pace apart where the views paint on the CPU, so a
// step of a whole pace is motion as usual; only a longer stall (a window
// shown again) is cut short, so nothing leaps across the scene.
export function frameStepSeconds(elapsedMs: number, paceMs: number): number {
  const longest = Math.max(0.25, (2 * paceMs) / 1000);
  return Math.min(Math.max(0, elapsedMs) / 1000, longest);
}

export function clampLevel(level: number): number {
  return Math.min(5, Math.max(1, Number.isFinite(level) ? level : 5));
}

export function smoothLevel(current: number, target: number, dt: number): number {
  const goal = clampLevel(target);
  return current + (goal - current) * Math.min(3 * dt, 1);
}

const MULTIPLIER = [5, 3.2, 1.6, 0.7, 0.15];

// The speed multiplier at a (smoothed, possibly fractional) level.
export function velocityMultiplier(level: number): number {
  const d = clampLevel(level);
  const lo = Math.floor(d);
  const hi = Math.ceil(d);
  const a = MULTIPLIER[lo - 1];
  const b = MULTIPLIER[hi - 1];
  return a + (b - a) * (d - lo);
}

export interface Tint {
  rgb: [number, number, number];
  strength: number;
}

export function threatTint(level: number): Tint {
  if (level <= 1.5) return { rgb: [255, 0, 64], strength: 1 };
  if (level <= 2.5) return { rgb: [255, 68, 68], strength: 0.65 };
  if (level <= 3.5) return { rgb: [255, 136, 0], strength: 0.35 };
  return { rgb: [144, 96, 255], strength: 0.1 };
}

export function washAlpha(tint: Tint, t: number, multiplier: number): number {
  return tint.strength > 0.04 ? tint.strength * (0.6 + 0.4 * Math.sin(t * (2 + multiplier))) * 0.13 : 0;
}

// A fade toward shown (1) or gone (0) that takes 0.3 s.
export function fadeVisibility(current: number, active: boolean, dt: number): number {
  const step = dt / 0.3;
  return active ? Math.min(1, current + step) : Math.max(0, current - step);
}

export interface CoreStyle {
  radius: number;
  color: string;
  shadow: string;
  text: string;
}

export function coreStyle(level: number, multiplier: number, t: number): CoreStyle {
  const hot = level <= 2;
  const b = level <= 3 ? 180 : 255;
  return {
    radius: 22 + Math.sin(2.1 * multiplier * t) * (4 + 1.5 * (5 - level)),
    color: `rgb(${hot ? 220 : 160}, ${hot ? 60 : 120}, ${b})`,
    shadow: hot ? "#FF2060" : "#9060FF",
    text: `D${Math.round(level)}`,
  };
}

export function trailDots(multiplier: number): number {
  return Math.min(140, 80 + Math.floor(20 * multiplier));
}

export function trailSpan(multiplier: number): number {
  return 2.2 + 0.5 * multiplier;
}

export function headRadius(thickness: number, scale: number, perspective: number, highlighted: boolean, maxHeadGlow: number): number {
  return Math.min((thickness + 5) * Math.max(0.72, scale) * perspective * (highlighted ? 1.4 : 1), maxHeadGlow / 2.6);
}

// A point of an orbit at angle theta: the ellipse (a, 0.38 a) is the view of
// a circle of radius a whose far half has depth; it is turned by the
// inclination about the horizontal axis and by the tilt plus the scene
// rotation in the screen plane, then seen in perspective from the centre.
export interface OrbitPoint {
  x: number;
  y: number;
  z: number;
  perspective: number;
}

// The points of one orbit this frame: its turns are fixed for the frame, so
// their sines and cosines are taken once, not per point.
export function orbitProjector(a: number, inclinationDeg: number, tiltDeg: number, rotation: number, cx: number, cy: number): (theta: number) => OrbitPoint {
  const inc = (inclinationDeg * Math.PI) / 180;
  const ci = Math.cos(inc);
  const si = Math.sin(inc);
  const phi = (tiltDeg * Math.PI) / 180 + rotation;
  const cp = Math.cos(phi);
  const sp = Math.sin(phi);
  return (theta) => {
    const c = Math.cos(theta);
    const s = Math.sin(theta);
    const x = a * c;
    const y0 = 0.38 * a * s;
    const z0 = 0.92 * a * s;
    const y = y0 * ci - z0 * si * 0.2;
    const z = y0 * si + z0 * ci;
    const perspective = 400 / (400 + z);
    return { x: cx + (x * cp - y * sp) * perspective, y: cy + (x * sp + y * cp) * perspective, z, perspective };
  };
}

export interface LabelText {
  key: string;
  name: string;
  sub: string | null;
  highlighted: boolean;
  tpm: number;
}

// The highlighted provider and the active ones get a label; the TPM sub-line
// goes to the highlighted one and to every active one, or only to the top six
// when more than eight are active.
export function labelTexts(entries: readonly OrbitEntry[], highlight: string | null): LabelText[] {
  const active = entries.filter((e) => e.active);
  const ranked = [...active].sort((a, b) => b.tpm - a.tpm || (a.key < b.key ? -1 : 1));
  const withSub = new Set((active.length > 8 ? ranked.slice(0, 6) : ranked).map((e) => e.key));
  return entries
    .filter((e) => e.active || e.key === highlight)
    .map((e) => {
      const highlighted = e.key === highlight;
      return {
        key: e.key,
        name: e.name,
        sub: highlighted || withSub.has(e.key) ? `${groupedNumber(e.tpm)} TPM` : null,
        highlighted,
        tpm: e.tpm,
      };
    });
}

export interface LabelRequest {
  key: string;
  highlighted: boolean;
  tpm: number;
  // Where the label wants to sit (its top-left corner, beside its head) and its size.
  x: number;
  y: number;
  width: number;
  height: number;
  // The way away from the core (a unit vector): a label in the way is first
  // pushed further out along it, so it stays on its own side of the scene.
  away?: { dx: number; dy: number };
}

export interface PlacedLabel {
  key: string;
  x: number;
  y: number;
  leader: boolean;
}

// A disc no label may cover: the core with its glow, a comet's head.
export interface KeepOut {
  x: number;
  y: number;
  r: number;
}

interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

function covers(a: Rect, c: KeepOut): boolean {
  const nx = Math.min(Math.max(c.x, a.x), a.x + a.w);
  const ny = Math.min(Math.max(c.y, a.y), a.y + a.h);
  return Math.hypot(nx - c.x, ny - c.y) < c.r;
}

const LABEL_TRIES = 60;
const OUTWARD_TRIES = 20;

// Where a label of this size starts for a head at (hx, hy) of radius hr
// around the centre (cx, cy): beside the head on the side away from the
// centre, its near edge a few pixels past the head, so a label on the left of
// the scene reads leftward and one above it sits above its comet.
export function labelStart(hx: number, hy: number, hr: number, cx: number, cy: number, width: number, height: number): Pick<LabelRequest, "x" | "y" | "away"> {
  const len = Math.hypot(hx - cx, hy - cy);
  const dx = len > 0.5 ? (hx - cx) / len : 1;
  const dy = len > 0.5 ? (hy - cy) / len : 0;
  const ax = hx + dx * (hr + 6);
  const ay = hy + dy * (hr + 6);
  return { x: ax - width / 2 + (dx * width) / 2, y: ay - height / 2 + (dy * height) / 2, away: { dx, dy } };
}

// How far the core and its glow reach at a level: the pulse's widest swing
// plus the bright part of the halo.
export function coreKeepOutRadius(level: number): number {
  return 22 + 4 + 1.5 * (5 - clampLevel(level)) + 18;
}

// Places labels by priority (highlighted, then by TPM, then by y and key):
// each is clamped into the box and, while it overlaps one already placed or
// covers a keep-out disc, is first pushed outward along its `away` direction
// and then moves down by 0.6 of its height, wrapping to the top one column
// (0.75 of its width) to the right, and back to the left edge past the right
// one; 60 tries in all.
export function placeLabels(requests: readonly LabelRequest[], box: Box, keepOut: readonly KeepOut[] = []): PlacedLabel[] {
  const order = [...requests].sort(
    (a, b) => Number(b.highlighted) - Number(a.highlighted) || b.tpm - a.tpm || a.y - b.y || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0),
  );
  const clampX = (x: number, w: number) => Math.min(Math.max(box.x0, x), Math.max(box.x0, box.x1 - w));
  const clampY = (y: number, h: number) => Math.min(Math.max(box.y0, y), Math.max(box.y0, box.y1 - h));
  const placed: Rect[] = [];
  const out: PlacedLabel[] = [];
  for (const r of order) {
    const startX = clampX(r.x, r.width);
    const startY = clampY(r.y, r.height);
    let x = startX;
    let y = startY;
    const blocked = () => {
      const rect = { x, y, w: r.width, h: r.height };
      return placed.some((p) => overlaps(rect, p)) || keepOut.some((c) => covers(rect, c));
    };
    let tries = 0;
    if (r.away) {
      const step = 0.6 * r.height;
      let wantX = r.x;
      let wantY = r.y;
      for (; tries < OUTWARD_TRIES && blocked(); tries++) {
        wantX += r.away.dx * step;
        wantY += r.away.dy * step;
        const nextX = clampX(wantX, r.width);
        const nextY = clampY(wantY, r.height);
        // Against the box's edge it cannot go further out.
        if (nextX === x && nextY === y) break;
        x = nextX;
        y = nextY;
      }
    }
    for (; tries < LABEL_TRIES && blocked(); tries++) {
      y += 0.6 * r.height;
      if (y + r.height > box.y1) {
        y = box.y0;
        x += 0.75 * r.width;
        if (x + r.width > box.x1) x = box.x0;
      }
    }
    placed.push({ x, y, w: r.width, h: r.height });
    out.push({ key: r.key, x, y, leader: Math.hypot(x - startX, y - startY) > 0.75 * r.height });
  }
  return out;
}

export function totalBurnLine(sourceLimited: boolean, entries: readonly OrbitEntry[]): string {
  if (sourceLimited) return "TOTAL BURN: — · NO MEASURED WINDOW";
  const total = entries.filter((e) => e.active).reduce((sum, e) => sum + e.tpm, 0);
  return `TOTAL BURN: ${groupedNumber(total)} TPM`;
}

export function defconLine(level: number, multiplier: number): { text: string; color: string } {
  const shown = Math.round(clampLevel(level));
  return {
    text: `DEFCON ${shown} — ${multiplier.toFixed(1)}× VELOCITY`,
    color: level <= 2 ? "#FF4444" : level <= 3 ? "#FF8800" : "#9060FF",
  };
}

export function centreText(activeCount: number, sourceLimited: boolean): string | null {
  if (activeCount > 0) return null;
  return sourceLimited ? "NO MEASURED BURN WINDOW" : "AWAITING ORBITAL DATA";
}

export function legendCost(cost: number | null): string {
  return cost === null ? "—" : `$${cost.toFixed(3)}`;
}

export function legendEmptyText(sourceLimited: boolean): string {
  return sourceLimited ? "Live burn evidence unavailable" : "Awaiting orbital data...";
}

// The title dot: grey and still when source-limited, else hot at levels 1-2.
export function titleDot(sourceLimited: boolean, level: number): { color: string; pulses: boolean } {
  if (sourceLimited) return { color: "#64748B", pulses: false };
  return { color: level <= 2 ? "#FF2060" : "#9060FF", pulses: true };
}
