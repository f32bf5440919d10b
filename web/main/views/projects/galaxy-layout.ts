// The galaxy's layout: deterministic (seeded from texts through 32-bit
// FNV-1a), shaped by how many projects there are, so the same projects land
// in the same places on every frame and every reload.
import { fnv1a32 } from "../../../modules/useCockpitProjectScope/index";
import { lookupModel, type ProjectListEntry } from "../../shared";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export type GalaxyPosture = "hero" | "orbital" | "dense" | "extreme";

export interface PostureSizes {
  min: number;
  max: number;
  selected: number;
  labelReserve: number;
  ringCapacity: number;
}

export const POSTURE_SIZES: Readonly<Record<GalaxyPosture, PostureSizes>> = Object.freeze({
  hero: { min: 38, max: 52, selected: 60, labelReserve: 50, ringCapacity: 5 },
  orbital: { min: 22, max: 38, selected: 50, labelReserve: 44, ringCapacity: 7 },
  dense: { min: 15, max: 26, selected: 42, labelReserve: 36, ringCapacity: 9 },
  extreme: { min: 10, max: 17, selected: 36, labelReserve: 30, ringCapacity: 11 },
});

export function galaxyPosture(count: number): GalaxyPosture {
  if (count <= 3) return "hero";
  if (count <= 7) return "orbital";
  if (count <= 13) return "dense";
  return "extreme";
}

// A fraction in [0, 1) fixed by the text. FNV-1a of texts that differ only
// in a counter moves almost linearly with it (seeded stars would line up in
// streaks), so its bits are mixed once more (the MurmurHash3 finaliser).
export function seeded(text: string): number {
  let h = fnv1a32(text);
  h = Math.imul(h ^ (h >>> 16), 0x85ebca6b) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35) >>> 0;
  return ((h ^ (h >>> 16)) >>> 0) / 2 ** 32;
}

export interface GalaxyFrame {
  width: number;
  height: number;
  usableWidth: number;
  usableHeight: number;
  cx: number;
  cy: number;
  n: number;
  coreRadius: number;
  minOrbit: number;
  maxOrbit: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function galaxyFrame({ width, height, posture }: { width: number; height: number; posture: GalaxyPosture }): GalaxyFrame {
  const w = Math.max(320, width > 0 ? width : 960);
  const h = Math.max(280, height > 0 ? height : 640);
  const usableWidth = Math.max(160, w - 40);
  const usableHeight = Math.max(160, h - 20 - 40);
  const n = Math.min(usableWidth, usableHeight) / 2;
  const sizes = POSTURE_SIZES[posture];
  const coreRadius = clamp(n * (posture === "hero" ? 0.17 : 0.13), 20, 48);
  const minOrbit = Math.max(2.1 * coreRadius + sizes.max, 84);
  const maxOrbit = Math.max(minOrbit, n - (sizes.selected + sizes.labelReserve + 16));
  return {
    width: w,
    height: h,
    usableWidth,
    usableHeight,
    cx: 20 + usableWidth / 2,
    cy: 20 + usableHeight / 2,
    n,
    coreRadius,
    minOrbit,
    maxOrbit,
  };
}

export interface OrbitSlot {
  ring: number;
  ringSize: number;
  radius: number;
  startAngle: number;
  direction: 1 | -1;
}

export const ORBIT_MS_PER_RADIAN = 26_000;

// Rings of the posture's capacity, filled evenly with earlier rings taking
// the remainder; a single ring sits at 62 % between the orbit bounds.
export function orbitSlots(count: number, posture: GalaxyPosture, frame: Pick<GalaxyFrame, "minOrbit" | "maxOrbit">): OrbitSlot[] {
  if (count <= 0) return [];
  const rings = Math.ceil(count / POSTURE_SIZES[posture].ringCapacity);
  const base = Math.floor(count / rings);
  const extra = count % rings;
  const span = frame.maxOrbit - frame.minOrbit;
  const slots: OrbitSlot[] = [];
  for (let ring = 0; ring < rings; ring += 1) {
    const ringSize = base + (ring < extra ? 1 : 0);
    const at = rings === 1 ? 0.62 : 0.22 + (ring / (rings - 1)) * 0.74;
    for (let i = 0; i < ringSize; i += 1) {
      slots.push({
        ring,
        ringSize,
        radius: frame.minOrbit + at * span,
        startAngle: (i / ringSize) * Math.PI * 2 + ring * 0.45,
        direction: ring % 2 === 0 ? 1 : -1,
      });
    }
  }
  return slots;
}

export function slotAngle(slot: OrbitSlot, phase: number, timeMs: number): number {
  return slot.startAngle + slot.direction * (timeMs / ORBIT_MS_PER_RADIAN + phase);
}

// Logarithmic share of the largest value: unknown without a positive maximum
// or a readable value.
export function share(value: number | null | undefined, max: number | null | undefined): number | null {
  if (typeof max !== "number" || !(max > 0) || typeof value !== "number" || !Number.isFinite(value)) return null;
  if (value <= 0) return 0;
  return clamp(Math.log(1 + value) / Math.log(1 + max), 0, 1);
}

const span = (lo: number, hi: number, s: number | null) => lo + (s ?? 0) * (hi - lo);

export interface StarMotion {
  pulseHz: number;
  particleSize: number;
  edgeDensity: number;
  glow: number;
}

export interface StarFigures {
  tpm: number | null;
  rpm: number | null;
  spent: number | null;
  costPerRequest: number | null;
}

export function starFigures(project: ProjectListEntry): StarFigures {
  let tpm: number | null = null;
  let rpm: number | null = null;
  let cost: number | null = null;
  for (const entry of Object.values(project.providers)) {
    const t = nonNegativeOrNull(numericOrNull(entry.tpm));
    const r = nonNegativeOrNull(numericOrNull(entry.rpm));
    const c = nonNegativeOrNull(numericOrNull(entry.cost));
    if (t !== null) tpm = (tpm ?? 0) + t;
    if (r !== null) rpm = (rpm ?? 0) + r;
    if (c !== null) cost = (cost ?? 0) + c;
  }
  const requests = nonNegativeOrNull(numericOrNull(project.demoRequestCount));
  const costPerRequest = cost !== null && requests !== null && requests > 0 ? cost / requests : cost !== null && rpm !== null && rpm > 0 ? cost / rpm : null;
  return { tpm, rpm, spent: project.spent, costPerRequest };
}

export interface Maxima {
  tpm: number;
  rpm: number;
  spent: number;
  costPerRequest: number;
}

export function maxima(figures: StarFigures[]): Maxima {
  const top = (pick: (f: StarFigures) => number | null) => figures.reduce((m, f) => Math.max(m, pick(f) ?? 0), 0);
  return { tpm: top((f) => f.tpm), rpm: top((f) => f.rpm), spent: top((f) => f.spent), costPerRequest: top((f) => f.costPerRequest) };
}

// Live mode has no motion: its per-project telemetry is not known here.
export function starMotion(figures: StarFigures, max: Maxima, appMode: string): StarMotion | null {
  if (appMode === "live") return null;
  return {
    pulseHz: span(0.2, 2, share(figures.rpm, max.rpm)),
    particleSize: span(1.2, 3.2, share(figures.costPerRequest, max.costPerRequest)),
    edgeDensity: span(0.08, 1, share(figures.tpm, max.tpm)),
    glow: span(0.08, 1, share(figures.spent, max.spent)),
  };
}

export function starSize(posture: GalaxyPosture, tpmShare: number | null): number {
  const { min, max } = POSTURE_SIZES[posture];
  return min + (tpmShare ?? 0.3) * (max - min);
}

// A registry model: the catalog entry's id and its display name.
export interface RegistryModel {
  id: string;
  name: string;
}

export interface RegistryProvider {
  name: string;
  color: string;
  icon?: string;
  tier?: string;
  models: readonly RegistryModel[];
}

export type Registry = Readonly<Record<string, RegistryProvider>>;

export interface Planet {
  key: string;
  name: string;
  color: string;
  moons: string[];
  size: number;
  tpm: number | null;
}

export interface ProjectSystem {
  planets: Planet[];
  unknownProviders: string[];
  unmatchedModels: string[];
}

// The registry model a project's model label stands for: the catalog entry
// the label names (by id, API id, name or any alias, read as the service
// reads labels), when the provider's row lists it.
export function registryModel(registry: Registry, key: string, model: string): RegistryModel | null {
  const row = registry[key];
  const entry = row ? lookupModel(key, model) : null;
  return entry ? (row.models.find((m) => m.id === entry.id) ?? null) : null;
}

export const modelBelongs = (registry: Registry, key: string, model: string): boolean => registryModel(registry, key, model) !== null;

export function projectSystem(project: Pick<ProjectListEntry, "providers"> & { models?: unknown }, registry: Registry): ProjectSystem {
  const models = Array.isArray(project.models) ? project.models.filter((m): m is string => typeof m === "string") : [];
  const keys = Object.keys(project.providers);
  const total = keys.reduce((sum, k) => sum + (nonNegativeOrNull(numericOrNull(project.providers[k].tpm)) ?? 0), 0);
  const planets: Planet[] = [];
  const unknownProviders: string[] = [];
  for (const key of keys) {
    const row = registry[key];
    if (!row) {
      unknownProviders.push(key);
      continue;
    }
    const tpm = nonNegativeOrNull(numericOrNull(project.providers[key].tpm));
    planets.push({
      key,
      name: row.name,
      color: row.color,
      moons: models.filter((m) => modelBelongs(registry, key, m)),
      size: 8 + (total > 0 ? (tpm ?? 0) / total : 0) * 8,
      tpm,
    });
  }
  const unmatchedModels = models.filter((m) => !planets.some((p) => p.moons.includes(m)));
  return { planets, unknownProviders, unmatchedModels };
}

export interface LabelLines {
  name: boolean;
  state: boolean;
  tpm: boolean;
  blockedBy: boolean;
}

export function labelLines(posture: GalaxyPosture, status: string, selected: boolean): LabelLines {
  const stopped = status === "blocked" || status === "killed";
  const roomy = posture === "hero" || posture === "orbital";
  const state = stopped || selected || roomy;
  return {
    name: stopped || selected || posture !== "extreme",
    state,
    tpm: selected || roomy,
    blockedBy: stopped && state && posture !== "extreme",
  };
}

export const SELECTION_MS = 520;
export const PLANET_APPEAR_MS = 420;
export const PLANET_STAGGER_MS = 90;

export function easeCubic(t: number): number {
  const x = clamp(t, 0, 1);
  return x < 0.5 ? 4 * x * x * x : 1 - (-2 * x + 2) ** 3 / 2;
}

export function planetProgress(index: number, elapsedMs: number): number {
  return clamp((elapsedMs - index * PLANET_STAGGER_MS) / PLANET_APPEAR_MS, 0, 1);
}

// Orbit radii of a selected system's planets: from 28 px outside the star,
// spaced to fit the room left.
export function planetOrbits(starRadius: number, planets: number, room: number): number[] {
  if (planets <= 0) return [];
  const gap = planets > 1 ? Math.min(26, Math.max(11, room / (planets - 1))) : 0;
  return Array.from({ length: planets }, (_, i) => starRadius + 28 + i * gap);
}

export function moonScale(moons: number): number {
  return moons <= 5 ? 1 : moons <= 10 ? 0.85 : 0.72;
}

export const MOONS_PER_RING = 6;
export const moonsLabelled = (moons: number) => moons <= 4;

export interface BackgroundStar {
  x: number;
  y: number;
  r: number;
  alpha: number;
}

// Positions as fractions of the canvas.
export function backgroundStars(count = 170): BackgroundStar[] {
  return Array.from({ length: count }, (_, i) => ({
    x: seeded(`${i}:bg-x`),
    y: seeded(`${i}:bg-y`),
    r: 0.4 + seeded(`${i}:bg-r`) * 1.3,
    alpha: 0.25 + seeded(`${i}:bg-a`) * 0.6,
  }));
}

export interface Nebula {
  x: number;
  y: number;
  r: number;
  hue: number;
}

export function nebulae(): Nebula[] {
  return [0, 1, 2].map((i) => ({
    x: seeded(`${i}:neb-x`),
    y: seeded(`${i}:neb-y`),
    r: 0.25 + seeded(`${i}:neb-r`) * 0.25,
    hue: 230 + seeded(`${i}:neb-h`) * 90,
  }));
}
