// How many cells a surface draws: structural slots, the selected toggleable
// cells up to the surface's maximum, padded up to its minimum, and the
// changes the cockpit settings must refuse.
import { cellSelection, type CellSelectionSource, type CockpitDisplayPrefs, type CockpitSurface } from "../useCockpitProjectScope/index";
import { SURFACE_NAMES, SURFACE_RULES, cellsOfferedOn, isStructuralCell, type CellDefinition, type SurfaceRule } from "./cell-catalogue";

export type CapacityState = "open" | "full" | "set" | "overflow";

export interface PlannedCell extends CellDefinition {
  structural: boolean;
  selected: boolean;
  selectionSource: CellSelectionSource;
  surfacePrefKey: string;
}

export interface SurfacePlan {
  surface: CockpitSurface;
  structural: PlannedCell[];
  toggleable: PlannedCell[];
  enforced: PlannedCell[];
  selected: PlannedCell[];
  unselected: PlannedCell[];
  minimum: number;
  defaultCount: number;
  maximum: number;
  canAddMore: boolean;
  capacityState: CapacityState;
  visibleCount: number;
  selectedCount: number;
  effectiveMaximum: number;
}

export type SurfaceRuleTable = Readonly<Record<CockpitSurface, Readonly<SurfaceRule>>>;

export function planSurfaceCells(surface: CockpitSurface, prefs: CockpitDisplayPrefs, rules: SurfaceRuleTable = SURFACE_RULES): SurfacePlan {
  const rule = rules[surface];
  const cells: PlannedCell[] = cellsOfferedOn(surface).map((cell) => {
    const structural = isStructuralCell(cell.id, surface);
    const choice = structural ? { shown: true, source: "default" as const } : cellSelection(prefs, cell.prefKey, surface, cell.defaults[surface] === true);
    return { ...cell, structural, selected: choice.shown, selectionSource: choice.source, surfacePrefKey: `${cell.prefKey}__${surface}` };
  });
  const structural = cells.filter((c) => c.structural);
  const toggleable = cells.filter((c) => !c.structural);
  const s = structural.length;
  const minimum = Math.max(0, rule.min - s);
  const defaultCount = Math.max(0, rule.default - s);
  const maximum = Math.max(0, rule.max - s);

  const selected = toggleable.filter((c) => c.selected);
  const unselected = toggleable.filter((c) => !c.selected);
  const enforced = selected.slice(0, maximum);
  for (const cell of toggleable) {
    if (enforced.length >= minimum) break;
    if (!enforced.includes(cell)) enforced.push(cell);
  }
  // Keep catalogue order after padding.
  enforced.sort((a, b) => toggleable.indexOf(a) - toggleable.indexOf(b));

  const canAddMore = unselected.length > 0 && enforced.length < maximum;
  const capacityState: CapacityState = canAddMore ? "open" : enforced.length >= maximum ? "full" : "set";
  return {
    surface,
    structural,
    toggleable,
    enforced,
    selected,
    unselected,
    minimum,
    defaultCount,
    maximum,
    canAddMore,
    capacityState,
    visibleCount: s + enforced.length,
    selectedCount: s + selected.length,
    effectiveMaximum: s + Math.min(maximum, toggleable.length),
  };
}

export type CellToggleVerdict = { ok: true; patch: Record<string, boolean> } | { ok: false; reason: string };

// A settings change of one cell on one surface: refused past the maximum or
// below the minimum; on Mini the shared and explicit model cells exclude
// each other. The projection's own refusal (a cell that would not render)
// is the caller's second check.
export function toggleSurfaceCell(
  surface: CockpitSurface,
  prefs: CockpitDisplayPrefs,
  cellId: string,
  on: boolean,
  rules: SurfaceRuleTable = SURFACE_RULES,
): CellToggleVerdict {
  const plan = planSurfaceCells(surface, prefs, rules);
  const cell = plan.toggleable.find((c) => c.id === cellId);
  if (!cell) return { ok: false, reason: `${cellId} is not offered on ${SURFACE_NAMES[surface]}.` };
  const name = SURFACE_NAMES[surface];
  const selectedAfter = plan.selected.length + (on && !cell.selected ? 1 : 0) - (!on && cell.selected ? 1 : 0);
  if (on && surface !== "mini" && selectedAfter > plan.maximum) return { ok: false, reason: `${name} is at capacity.` };
  if (!on && selectedAfter < plan.minimum) return { ok: false, reason: `${name} must stay above minimum visible cells.` };
  const patch: Record<string, boolean> = { [cell.surfacePrefKey]: on };
  if (surface === "mini" && on) {
    if (cellId === "CurrentModel") {
      patch.showApiActiveModel__mini = false;
      patch.showFrontierActiveModel__mini = false;
    } else if (cellId === "ApiActiveModel" || cellId === "FrontierActiveModel") {
      patch.showCurrentModel__mini = false;
    }
  }
  return { ok: true, patch };
}
