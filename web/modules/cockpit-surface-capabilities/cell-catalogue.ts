// The readout cells every cockpit surface can show: their preference keys,
// labels, groups and per-surface defaults and orders, and each surface's
// capacity rule. A surface missing from a cell's table does not offer it.
import type { CockpitSurface } from "../useCockpitProjectScope/index";

export type CellId =
  | "CurrentModel"
  | "SourceBadge"
  | "Spend"
  | "LatestCallCost"
  | "ProjectSpend"
  | "Requests"
  | "TokensTotal"
  | "Runway"
  | "RPM"
  | "TPM"
  | "Velocity"
  | "Latency"
  | "Defcon"
  | "KillSwitch"
  | "BudgetStatus"
  | "SyncStatus"
  | "FrontierStatus"
  | "ProviderCount"
  | "ProjectCount"
  | "DailySpend"
  | "Notifications"
  | "ApiActiveModel"
  | "FrontierActiveModel";

export type CellCategory = "model" | "core" | "rate" | "posture" | "meta";

export interface CellDefinition {
  id: CellId;
  prefKey: string;
  label: string;
  category: CellCategory;
  // Per surface: the default selection, absent when the surface does not offer the cell.
  defaults: Partial<Record<CockpitSurface, boolean>>;
  order: Partial<Record<CockpitSurface, number>>;
}

export const COCKPIT_SURFACES: readonly CockpitSurface[] = ["strip", "hud", "mini", "full"];

export interface SurfaceRule {
  min: number;
  default: number;
  max: number;
}

export const SURFACE_RULES: Readonly<Record<CockpitSurface, Readonly<SurfaceRule>>> = Object.freeze({
  strip: { min: 4, default: 5, max: 6 },
  hud: { min: 5, default: 6, max: 8 },
  mini: { min: 3, default: 4, max: 6 },
  full: { min: 6, default: 10, max: Number.POSITIVE_INFINITY },
});

export const SURFACE_NAMES: Readonly<Record<CockpitSurface, string>> = Object.freeze({ strip: "Strip", hud: "HUD", mini: "Mini", full: "Full" });

type Row = [CellId, string, CellCategory, string, string];

// defaults and orders per Strip / HUD / Mini / Full; "-" = not offered.
const ROWS: Row[] = [
  ["CurrentModel", "MODEL", "model", "on/on/on/-", "1/1/1/1"],
  ["SourceBadge", "SOURCE", "model", "-/on/-/-", "-/2/-/2"],
  ["Spend", "SPEND", "core", "on/on/on/on", "2/3/2/3"],
  ["LatestCallCost", "LAST CALL", "core", "-/off/off/on", "-/6/4/5"],
  ["ProjectSpend", "PROJECT SPEND", "core", "off/off/off/off", "4/4/3/4"],
  ["Requests", "REQUESTS", "core", "off/on/off/on", "6/5/7/5"],
  ["TokensTotal", "TOKENS", "core", "-/off/off/off", "-/14/12/15"],
  ["Runway", "RUNWAY", "core", "-/off/-/on", "-/10/-/6"],
  ["RPM", "RPM", "rate", "-/off/off/on", "-/7/4/7"],
  ["TPM", "TPM", "rate", "-/off/off/on", "-/8/5/8"],
  ["Velocity", "VELOCITY", "rate", "on/-/-/-", "3/-/-/-"],
  ["Latency", "LATENCY", "rate", "-/off/off/off", "-/11/8/11"],
  ["Defcon", "DEFCON", "posture", "off/off/off/on", "4/4/3/4"],
  ["KillSwitch", "KILL", "posture", "-/off/-/off", "-/17/-/18"],
  ["BudgetStatus", "BUDGET", "posture", "-/off/off/off", "-/16/13/19"],
  ["SyncStatus", "SYNC", "meta", "off/off/off/-", "5/6/6/-"],
  ["FrontierStatus", "FRONTIER LINK", "meta", "-/off/-/off", "-/13/-/9"],
  ["ProviderCount", "API PROV", "meta", "-/off/-/off", "-/15/-/16"],
  ["ProjectCount", "PROJECTS", "meta", "-/off/off/off", "-/16/15/17"],
  ["DailySpend", "DAILY", "core", "-/off/off/off", "-/12/9/12"],
  ["Notifications", "ALERTS", "meta", "-/off/-/off", "-/9/-/10"],
  ["ApiActiveModel", "API MODEL", "model", "-/off/off/on", "-/18/10/13"],
  ["FrontierActiveModel", "FRONTIER MODEL", "model", "-/off/off/on", "-/19/11/14"],
];

function perSurface<T>(text: string, read: (part: string) => T): Partial<Record<CockpitSurface, T>> {
  const out: Partial<Record<CockpitSurface, T>> = {};
  text.split("/").forEach((part, i) => {
    if (part !== "-") out[COCKPIT_SURFACES[i]] = read(part);
  });
  return out;
}

export const CELL_CATALOGUE: readonly CellDefinition[] = Object.freeze(
  ROWS.map(([id, label, category, defaults, order]) => ({
    id,
    prefKey: `show${id}`,
    label,
    category,
    defaults: perSurface(defaults, (p) => p === "on"),
    order: perSurface(order, Number),
  })),
);

const BY_ID = new Map(CELL_CATALOGUE.map((c) => [c.id, c]));

export function cellDefinition(id: string): CellDefinition | undefined {
  return BY_ID.get(id as CellId);
}

export const MODEL_CELLS: readonly CellId[] = ["CurrentModel", "ApiActiveModel", "FrontierActiveModel"];
export const EXPLICIT_MODEL_CELLS: readonly CellId[] = ["ApiActiveModel", "FrontierActiveModel"];
export const SPEND_CELLS: readonly CellId[] = ["Spend", "ProjectSpend", "DailySpend"];
// Spend de-duplication keeps the first of these that is rendered.
export const SPEND_PRIORITY: readonly CellId[] = ["ProjectSpend", "Spend", "DailySpend"];

export function isModelCell(id: string): boolean {
  return (MODEL_CELLS as readonly string[]).includes(id);
}

export function isSpendCell(id: string): boolean {
  return (SPEND_CELLS as readonly string[]).includes(id);
}

// Structural chrome: drawn on every surface that offers it. The shared model
// cell is an ordinary choice on Mini, where explicit model sources may replace it.
export function isStructuralCell(id: string, surface: CockpitSurface): boolean {
  if (id === "CurrentModel") return surface !== "mini";
  return id === "SourceBadge";
}

export function cellsOfferedOn(surface: CockpitSurface): CellDefinition[] {
  const offered = CELL_CATALOGUE.filter((c) => c.defaults[surface] !== undefined);
  // Array.prototype.sort is stable, so equal orders keep catalogue order.
  return offered.sort((a, b) => (a.order[surface] ?? 999) - (b.order[surface] ?? 999));
}

// Mini's lane key: model cells share one lane, spend cells another.
export function miniLaneKey(id: string): string {
  if (isModelCell(id)) return "model";
  if (isSpendCell(id)) return "spend";
  return `metric:${id}`;
}

// "ZODOVIRA MODEL" -> "Zodovira Model".
export function titleCaseLabel(label: string): string {
  return label
    .toLowerCase()
    .split(" ")
    .map((w) => (w === "" ? w : w[0].toUpperCase() + w.slice(1)))
    .join(" ");
}
