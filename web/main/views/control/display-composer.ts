// The Cockpit Display tab's decisions: what toggling one cell on one
// surface would save or why it is refused, how each cell row and surface
// summary reads, and how the cell groups are laid out in two columns.
import {
  COCKPIT_SURFACES,
  SURFACE_NAMES,
  SURFACE_RULES,
  planSurfaceCells,
  projectSurfaceCells,
  type EntryState,
  type ProjectedCell,
  type ProjectionOptions,
  type SurfaceProjection,
} from "../../../modules/cockpit-surface-capabilities/index";
import {
  normalizeCockpitDisplayPrefs,
  type CockpitDisplayPrefs,
  type CockpitSurface,
  type ProjectScopeView,
} from "../../../modules/useCockpitProjectScope/index";
import { CELL_CATEGORIES, cellDescription, cellLabel, type CellCategoryText } from "./cell-texts";

export interface Violation {
  type: "min" | "max" | EntryState;
  text: string;
}

export interface ToggleOutcome {
  cellId: string;
  on: boolean;
  // Every key the one save writes.
  patch: Record<string, boolean>;
  violations: Violation[];
  // The status line after the toggle: the violations joined, else what changed.
  message: string;
  ok: boolean;
}

// States in which a cell turned on still does not render and the toggle
// is refused even beside other violations.
const NEVER_RENDERS: readonly EntryState[] = ["unsupported", "intrinsic", "deduped", "full", "overflow"];

export function surfaceProjection(surface: CockpitSurface, prefs: CockpitDisplayPrefs, options: ProjectionOptions = {}): SurfaceProjection {
  return projectSurfaceCells(surface, prefs, SURFACE_RULES, options);
}

function togglePatch(surface: CockpitSurface, entry: ProjectedCell, on: boolean): Record<string, boolean> {
  const patch: Record<string, boolean> = { [entry.surfacePrefKey]: on };
  if (surface === "mini" && on) {
    if (entry.id === "CurrentModel") {
      patch.showApiActiveModel__mini = false;
      patch.showFrontierActiveModel__mini = false;
    } else if (entry.id === "ApiActiveModel" || entry.id === "FrontierActiveModel") {
      patch.showCurrentModel__mini = false;
    }
  }
  return patch;
}

export function toggleCell(surface: CockpitSurface, prefs: CockpitDisplayPrefs, cellId: string, options: ProjectionOptions = {}): ToggleOutcome {
  const name = SURFACE_NAMES[surface];
  const entry = surfaceProjection(surface, prefs, options).entries.find((e) => e.id === cellId && !e.structural);
  if (!entry) {
    const text = `${cellLabel(cellId)} is not offered on ${name}.`;
    return { cellId, on: false, patch: {}, violations: [{ type: "unsupported", text }], message: text, ok: false };
  }
  const on = !entry.selected;
  const patch = togglePatch(surface, entry, on);
  const next = normalizeCockpitDisplayPrefs({ ...prefs, ...patch });
  const plan = planSurfaceCells(surface, next, SURFACE_RULES);
  const violations: Violation[] = [];
  if (on && surface !== "mini" && plan.selected.length > plan.maximum) {
    violations.push({ type: "max", text: `${name} is at capacity. Turn another cell off first.` });
  }
  if (!on && plan.selected.length < plan.minimum) {
    violations.push({ type: "min", text: `${name} needs this cell to stay above its minimum.` });
  }
  if (on) {
    const after = surfaceProjection(surface, next, options).entries.find((e) => e.id === cellId);
    if (after && !after.rendered && (NEVER_RENDERS.includes(after.state) || violations.length === 0)) {
      violations.push({ type: after.state, text: after.reason });
    }
  }
  if (violations.length > 0) {
    return { cellId, on, patch, violations, message: violations.map((v) => v.text).join(" "), ok: false };
  }
  const label = cellLabel(entry.id, entry.label);
  let message = `${on ? "Enabled" : "Disabled"} ${label}`;
  if (surface === "mini" && on && entry.id === "CurrentModel") message = "Enabled Shared Active Model (API/Zodovira off)";
  else if (surface === "mini" && on && (entry.id === "ApiActiveModel" || entry.id === "FrontierActiveModel")) message = `Enabled ${label} (Shared off)`;
  return { cellId, on, patch, violations, message, ok: true };
}

export interface CellRow {
  id: string;
  label: string;
  reason: string;
  // Surfaces whose plan lets this cell be toggled.
  chips: CockpitSurface[];
  disabled: boolean;
  tooltip: string;
  button: string;
  selected: boolean;
  state: EntryState;
}

function buttonLabel(entry: ProjectedCell, disabled: boolean): string {
  if (entry.selected) {
    if (entry.rendered) return disabled ? "REQUIRED" : "ON";
    if (entry.state === "intrinsic") return "FIXED";
    if (entry.state === "overflow") return "OVERFLOW";
    if (entry.state === "deduped") return "DEDUPED";
    return "HIDDEN";
  }
  if (!disabled) return "OFF";
  if (entry.state === "full") return "FULL";
  if (entry.state === "deduped") return "DUP";
  if (entry.state === "unsupported" || entry.state === "intrinsic") return "FIXED";
  return "LOCKED";
}

export function toggleableSurfaces(cellId: string, prefs: CockpitDisplayPrefs): CockpitSurface[] {
  return COCKPIT_SURFACES.filter((s) => planSurfaceCells(s, prefs, SURFACE_RULES).toggleable.some((c) => c.id === cellId));
}

export function cellRow(
  surface: CockpitSurface,
  prefs: CockpitDisplayPrefs,
  entry: ProjectedCell,
  scope: ProjectScopeView | null,
  options: ProjectionOptions = {},
): CellRow {
  const outcome = toggleCell(surface, prefs, entry.id, options);
  const usable = entry.selectable || entry.rendered;
  const disabled = !usable || !outcome.ok;
  const ownReason = entry.state !== "rendered" && entry.state !== "selectable";
  const reason = ownReason ? entry.reason : (outcome.violations[0]?.text ?? cellDescription(entry.id, surface, entry.selected, scope));
  return {
    id: entry.id,
    label: cellLabel(entry.id, entry.label),
    reason,
    chips: toggleableSurfaces(entry.id, prefs),
    disabled,
    tooltip: !usable ? entry.reason : outcome.violations.length > 0 ? outcome.message : reason,
    button: buttonLabel(entry, disabled),
    selected: entry.selected,
    state: entry.state,
  };
}

export interface SurfaceSummary {
  surface: CockpitSurface;
  name: string;
  capacityLabel: "HIDDEN" | "OPEN" | "FULL" | "SET";
  readout: string;
  lanes: string;
  extra: string;
  hidden: number;
  deduped: number;
}

export function surfaceSummary(projection: SurfaceProjection): SurfaceSummary {
  const surface = projection.surface;
  const unlimited = !Number.isFinite(SURFACE_RULES[surface].max);
  const readout = `${projection.capacity.rendered}/${unlimited ? "ALL" : projection.capacity.capacity}`;
  const fixed = projection.entries.filter((e) => e.structural || e.state === "intrinsic").length;
  const hidden = projection.hidden.length;
  const deduped = projection.deduped.length;
  const labels = { overflow: "HIDDEN", open: "OPEN", full: "FULL", set: "SET" } as const;
  return {
    surface,
    name: SURFACE_NAMES[surface],
    capacityLabel: labels[projection.capacityState],
    readout,
    lanes: `${projection.renderedCount} rendered lanes`,
    extra: hidden > 0 ? `${hidden} hidden` : deduped > 0 ? `${deduped} deduped` : fixed > 0 ? `+ ${fixed} fixed` : "",
    hidden,
    deduped,
  };
}

export interface ToggleMessage {
  surface: CockpitSurface;
  text: string;
  ok: boolean;
}

export function surfaceStatusLine(summary: SurfaceSummary, lastMessage: ToggleMessage | null): { text: string; tone: "green" | "amber" | "neutral" } {
  if (lastMessage && lastMessage.surface === summary.surface) return { text: lastMessage.text, tone: lastMessage.ok ? "green" : "amber" };
  const { name, readout } = summary;
  if (summary.hidden > 0) return { text: `${name} renders ${readout}; ${summary.hidden} selected hidden.`, tone: "neutral" };
  if (summary.deduped > 0) {
    const word = summary.deduped > 1 ? "selections" : "selection";
    return { text: `${name} renders ${readout}; ${summary.deduped} duplicate ${word} merged.`, tone: "neutral" };
  }
  if (summary.capacityLabel === "FULL") return { text: `${name} is full at ${readout}.`, tone: "neutral" };
  if (summary.capacityLabel === "SET") return { text: `${name} has no more available rendered cell types at ${readout}.`, tone: "neutral" };
  return { text: `Editing ${name} · ${readout} rendered`, tone: "neutral" };
}

export interface CellGroup {
  category: CellCategoryText;
  entries: ProjectedCell[];
  rendered: number;
}

export interface GroupLayout {
  columns: [CellGroup[], CellGroup[]];
  footer: CellGroup | null;
}

// The non-structural entries by category. With more than two groups the last
// spans the width below; the others go to the lighter column (weight 2 + the
// group's cells), ties to the left.
export function cellGroupLayout(projection: SurfaceProjection): GroupLayout {
  const groups: CellGroup[] = [];
  for (const category of CELL_CATEGORIES) {
    const entries = projection.entries.filter((e) => !e.structural && e.category === category.id);
    if (entries.length > 0) groups.push({ category, entries, rendered: entries.filter((e) => e.rendered).length });
  }
  const footer = groups.length > 2 ? (groups.pop() ?? null) : null;
  const columns: [CellGroup[], CellGroup[]] = [[], []];
  const weights = [0, 0];
  for (const group of groups) {
    const side = weights[1] < weights[0] ? 1 : 0;
    columns[side].push(group);
    weights[side] += 2 + group.entries.length;
  }
  return { columns, footer };
}
