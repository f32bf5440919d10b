// For every cell a surface offers: whether it is rendered, and if not, why
// (capacity, overflow, a duplicate of another readout, fixed hero content,
// or a form that cannot draw it). The reason is shown to the user as is.
import type { CockpitDisplayPrefs, CockpitSurface } from "../useCockpitProjectScope/index";
import { EXPLICIT_MODEL_CELLS, SPEND_PRIORITY, SURFACE_RULES, isModelCell, isSpendCell, miniLaneKey, titleCaseLabel, type CellId } from "./cell-catalogue";
import { planSurfaceCells, type CapacityState, type PlannedCell, type SurfaceRuleTable } from "./surface-plan";
import { resolveVisualForm, type VisualFormId } from "./visual-forms";

export type EntryState = "required" | "rendered" | "selectable" | "full" | "overflow" | "deduped" | "intrinsic" | "unsupported";

export interface ProjectedCell extends PlannedCell {
  rendered: boolean;
  selectable: boolean;
  state: EntryState;
  reason: string;
  laneKey?: string;
}

export interface ProjectionOptions {
  visualFormId?: string;
  spendValuesById?: Partial<Record<string, string>>;
  spendIdentitiesById?: Partial<Record<string, string>>;
  slotBackingsById?: Partial<Record<string, string>>;
  policyStatusById?: Partial<Record<string, string>>;
  intrinsicMetricIds?: readonly string[];
}

export interface SurfaceProjection {
  surface: CockpitSurface;
  visualFormId: VisualFormId;
  entries: ProjectedCell[];
  rendered: ProjectedCell[];
  hidden: ProjectedCell[];
  deduped: ProjectedCell[];
  counts: Record<EntryState, number>;
  renderedCount: number;
  capacity: { rendered: number; capacity: number };
  capacityState: CapacityState;
}

export interface MiniFormCapacity {
  metricLanes: number;
  modelSlots: number;
  modelEntries: number;
}

export const MINI_FORM_CAPACITY: Readonly<Record<VisualFormId, Readonly<MiniFormCapacity>>> = Object.freeze({
  default: { metricLanes: 3, modelSlots: 1, modelEntries: 2 },
  aperture: { metricLanes: 2, modelSlots: 1, modelEntries: 2 },
  horizon: { metricLanes: 3, modelSlots: 1, modelEntries: 2 },
  prism: { metricLanes: 2, modelSlots: 1, modelEntries: 2 },
  vector: { metricLanes: 0, modelSlots: 1, modelEntries: 2 },
});

const HORIZON_DEFAULT_MIX: readonly CellId[] = ["Requests", "RPM", "Defcon"];
const FORM_NAMES: Record<string, string> = { horizon: "Horizon Mini", prism: "Prism Mini", vector: "Vector Mini" };
const AURA_FINANCIAL: readonly CellId[] = ["ProjectSpend", "Spend", "BudgetStatus"];
const AURA_ACTIVITY: readonly CellId[] = ["Requests", "RPM", "TPM", "SyncStatus", "Defcon"];

const R = {
  renderedSurface: "Rendered by the active surface.",
  overflow: "Selected but past this surface's broad capacity, so it is not rendered.",
  full: "This surface is at capacity. Turn another cell off first.",
  selectable: "Available for this surface.",
  renderedMini: "Rendered by the active Mini form when a visual lane is available.",
  selectableMini: "Available for this Mini form.",
  sharedModel: "Explicit API/Zodovira model readouts are visible, so the shared active model summary is suppressed on this surface.",
  rpmBacking: "Requests and RPM currently resolve to the same backing field, so only the total Requests readout is rendered.",
  policyChip: "The active policy chip already shows this budget status, so this duplicate status readout is merged.",
  spendSurface: "Another selected spend readout currently resolves to the same spend value, so this surface shows one spend readout.",
};

function identityOf(id: string, options: ProjectionOptions): string {
  const identity = options.spendIdentitiesById?.[id];
  if (identity) return identity.toUpperCase();
  return (options.spendValuesById?.[id] ?? "").toUpperCase();
}

function set(entry: ProjectedCell, state: EntryState, reason: string, extra: Partial<ProjectedCell> = {}): void {
  entry.state = state;
  entry.reason = reason;
  entry.rendered = state === "rendered" || state === "required";
  entry.selectable = state === "selectable" || state === "rendered" || state === "full";
  Object.assign(entry, extra);
}

function dedupe(entry: ProjectedCell, reason: string): void {
  set(entry, "deduped", reason);
}

// Model entries on Mini: the shared cell gives way to explicit sources, and
// one stacked lane holds at most two readouts.
function miniModelRule(entries: ProjectedCell[], form: VisualFormId, limitEntries: number): void {
  const models = entries.filter((e) => isModelCell(e.id) && e.state !== "intrinsic");
  const explicitShown = models.some((e) => e.rendered && (EXPLICIT_MODEL_CELLS as readonly string[]).includes(e.id));
  const formName = FORM_NAMES[form];
  const sharedReason =
    form === "default"
      ? "Explicit API/Zodovira model sources already fill the Mini stacked model lane."
      : form === "aperture"
        ? "Explicit API/Zodovira model sources already fill Aura Mini's stacked model lane."
        : "Explicit API/Zodovira model sources already fill this Mini form's stacked model lane.";
  const stackReason =
    form === "default"
      ? "Mini stacks up to two explicit model sources."
      : form === "aperture"
        ? "Aura Mini stacks up to two model readouts in one compact lane."
        : `${formName} stacks up to two model readouts in one lane.`;
  let held = 0;
  for (const e of models) {
    if (e.id === "CurrentModel" && e.rendered && explicitShown) {
      dedupe(e, sharedReason);
    } else if (e.rendered) {
      if (held >= limitEntries) dedupe(e, stackReason);
      else held += 1;
    }
  }
  if (form !== "default" && form !== "aperture") {
    for (const e of models) {
      if (!e.rendered && e.state !== "deduped" && held >= limitEntries) dedupe(e, `${formName} already has a model readout selected.`);
    }
  }
}

function spendDuplicate(entry: ProjectedCell, seen: Set<string>, options: ProjectionOptions): boolean {
  if (!isSpendCell(entry.id)) return false;
  const identity = identityOf(entry.id, options);
  if (identity === "") return false;
  if (seen.has(identity)) return true;
  seen.add(identity);
  return false;
}

function miniDefaultForm(entries: ProjectedCell[], options: ProjectionOptions): void {
  miniModelRule(entries, "default", MINI_FORM_CAPACITY.default.modelEntries);
  const lanes = new Set<string>();
  const spendSeen = new Set<string>();
  const limit = MINI_FORM_CAPACITY.default.metricLanes;
  for (const e of entries) {
    const lane = e.laneKey ?? miniLaneKey(e.id);
    if (e.state === "intrinsic" || e.state === "deduped" || e.state === "overflow") continue;
    // The compact model lane sits beside the three metric lanes; counting it
    // would leave a selected third metric (Requests after Spend and DEFCON)
    // unrendered while the bar still had room for it.
    if (isModelCell(e.id) || e.structural) continue;
    if (e.rendered) {
      if (spendDuplicate(e, spendSeen, options)) {
        dedupe(e, "Another selected spend readout currently resolves to the same spend value, so Mini shows one spend readout.");
      } else if (lanes.has(lane) || lanes.size < limit) {
        lanes.add(lane);
      } else {
        set(e, "overflow", "Default Mini capacity renders up to 3 metric lanes plus compact model/source identity.");
      }
    } else if (e.state === "selectable" && !lanes.has(lane) && lanes.size >= limit) {
      set(e, "full", "Default Mini metric lanes are full at 3. Turn another rendered cell off first.");
    }
  }
}

function firstRendered(entries: ProjectedCell[], ids: readonly CellId[]): ProjectedCell | undefined {
  for (const id of ids) {
    const hit = entries.find((e) => e.id === id && e.rendered);
    if (hit) return hit;
  }
  return undefined;
}

function miniAuraForm(entries: ProjectedCell[], options: ProjectionOptions): void {
  miniModelRule(entries, "aperture", MINI_FORM_CAPACITY.aperture.modelEntries);
  const financial = firstRendered(entries, AURA_FINANCIAL);
  const activity = firstRendered(entries, AURA_ACTIVITY);
  const spendSeen = new Set<string>();
  for (const e of entries) {
    if (e.state === "intrinsic" || isModelCell(e.id) || e.structural) continue;
    const label = titleCaseLabel(e.label);
    if ((AURA_FINANCIAL as readonly string[]).includes(e.id)) {
      if (e.rendered && e !== financial) dedupe(e, `${label} already fills Aura Mini's financial lane.`);
      else if (e.rendered && spendDuplicate(e, spendSeen, options)) {
        dedupe(e, "Another selected spend readout currently resolves to the same spend value, so Aura Mini shows one spend readout.");
      }
    } else if ((AURA_ACTIVITY as readonly string[]).includes(e.id)) {
      if (e.rendered && e !== activity) dedupe(e, `${label} already fills Aura Mini's activity lane.`);
    } else {
      set(e, "unsupported", "Aura Mini renders scope, one financial metric, one activity metric, context gauge, and structural policy only.");
    }
  }
}

function miniLaneForm(entries: ProjectedCell[], form: VisualFormId, options: ProjectionOptions): void {
  const cap = MINI_FORM_CAPACITY[form];
  const formName = FORM_NAMES[form];
  miniModelRule(entries, form, cap.modelEntries);
  const lanes = new Map<string, number>();
  const spendSeen = new Set<string>();
  for (const e of entries) {
    if (e.state === "intrinsic" || isModelCell(e.id) || e.structural || e.state === "deduped") continue;
    const label = titleCaseLabel(e.label);
    if (form === "vector") {
      set(e, "intrinsic", `Vector Mini derives ${label} intrinsically from the built-in hero and utility lanes.`, { selected: true });
      continue;
    }
    const lane = e.laneKey ?? miniLaneKey(e.id);
    if (!e.rendered) {
      if (e.state === "selectable" && !lanes.has(lane) && lanes.size >= cap.metricLanes) {
        set(e, "full", `${formName} metric lanes are full. Turn another rendered cell off first.`);
      }
      continue;
    }
    if (spendDuplicate(e, spendSeen, options)) {
      dedupe(e, "Another selected spend readout currently resolves to the same spend value, so Mini shows one spend readout.");
    } else if (lanes.has(lane)) {
      const sharing = lanes.get(lane) ?? 0;
      if (isSpendCell(e.id) && sharing < 2) lanes.set(lane, sharing + 1);
      else dedupe(e, `${formName} already fills this visual lane.`);
    } else if (lanes.size < cap.metricLanes) {
      lanes.set(lane, 1);
    } else {
      set(e, "overflow", `${formName} capacity renders the first ${cap.metricLanes} selected metric lanes for this form.`);
    }
  }
}

function emptyCounts(): Record<EntryState, number> {
  return { required: 0, rendered: 0, selectable: 0, full: 0, overflow: 0, deduped: 0, intrinsic: 0, unsupported: 0 };
}

export function projectSurfaceCells(
  surface: CockpitSurface,
  prefs: CockpitDisplayPrefs,
  rules: SurfaceRuleTable = SURFACE_RULES,
  options: ProjectionOptions = {},
): SurfaceProjection {
  const plan = planSurfaceCells(surface, prefs, rules);
  const form = resolveVisualForm(surface, {
    ...(prefs as unknown as Record<string, unknown>),
    ...(options.visualFormId ? { [`${surface}VisualForm`]: options.visualFormId } : {}),
  });
  const mini = surface === "mini";
  const intrinsic = new Set(options.intrinsicMetricIds ?? []);
  const entries: ProjectedCell[] = [...plan.structural, ...plan.toggleable]
    .sort((a, b) => (a.order[surface] ?? 999) - (b.order[surface] ?? 999))
    .map((cell) => ({
      ...cell,
      rendered: false,
      selectable: false,
      state: "selectable" as EntryState,
      reason: "",
      ...(mini ? { laneKey: miniLaneKey(cell.id) } : {}),
    }));

  for (const e of entries) {
    if (e.structural) {
      set(e, "required", `${titleCaseLabel(e.label)} is required structural chrome for ${surface}.`);
    } else if (mini) {
      set(e, e.selected ? "rendered" : "selectable", e.selected ? R.renderedMini : R.selectableMini);
      if (form === "horizon" && !e.selected && e.selectionSource === "default" && (HORIZON_DEFAULT_MIX as readonly string[]).includes(e.id)) {
        set(e, "rendered", `Horizon Mini includes ${titleCaseLabel(e.label)} in its default operator mix until you turn it off.`, { selected: true });
      }
    } else if (plan.enforced.some((c) => c.id === e.id)) {
      set(e, "rendered", R.renderedSurface);
    } else if (e.selected) {
      set(e, "overflow", R.overflow);
    } else if (!plan.canAddMore) {
      set(e, "full", R.full);
    } else {
      set(e, "selectable", R.selectable);
    }
    if (intrinsic.has(e.id)) {
      set(e, "intrinsic", `${titleCaseLabel(e.label)} is fixed: this visual form always renders it as built-in hero content.`, { selected: true });
    }
  }

  if (mini) {
    if (form === "aperture") miniAuraForm(entries, options);
    else if (form === "default") miniDefaultForm(entries, options);
    else miniLaneForm(entries, form, options);
  }

  const byId = (id: string) => entries.find((e) => e.id === id);
  const explicitRendered = entries.some((e) => e.rendered && (EXPLICIT_MODEL_CELLS as readonly string[]).includes(e.id));
  const spendSeen = new Map<string, string>();
  for (const id of SPEND_PRIORITY) {
    const e = byId(id);
    if (e?.rendered) {
      const identity = identityOf(id, options);
      if (identity !== "" && !spendSeen.has(identity)) spendSeen.set(identity, id);
    }
  }
  for (const e of entries) {
    if (!mini && e.id === "CurrentModel" && e.state === "required" && explicitRendered) {
      dedupe(e, R.sharedModel);
    } else if (e.id === "RPM" && e.rendered) {
      const requests = byId("Requests");
      const backing = options.slotBackingsById?.RPM ?? "";
      if (requests?.rendered && backing !== "" && backing === options.slotBackingsById?.Requests) dedupe(e, R.rpmBacking);
    } else if (e.id === "BudgetStatus" && e.rendered) {
      const own = options.policyStatusById?.BudgetStatus ?? "";
      if (own !== "" && own === options.policyStatusById?.PolicyChip) dedupe(e, R.policyChip);
    } else if (!mini && isSpendCell(e.id) && e.rendered) {
      const identity = identityOf(e.id, options);
      const owner = identity === "" ? undefined : spendSeen.get(identity);
      if (owner !== undefined && owner !== e.id) dedupe(e, R.spendSurface);
    }
  }

  const counts = emptyCounts();
  for (const e of entries) counts[e.state] += 1;
  const rendered = entries.filter((e) => e.rendered);
  const deduped = entries.filter((e) => e.selected && e.state === "deduped");
  const hidden = entries.filter((e) => e.selected && !e.rendered && e.state !== "deduped" && e.state !== "intrinsic");
  const renderedCount = mini ? new Set(rendered.map((e) => e.laneKey ?? e.id)).size : rendered.length;
  const cap = MINI_FORM_CAPACITY[form];
  const capacity = mini ? cap.metricLanes + (cap.modelSlots > 0 ? 1 : 0) : plan.effectiveMaximum;
  const capacityState: CapacityState = hidden.some((e) => e.state === "overflow")
    ? "overflow"
    : entries.some((e) => e.state === "full")
      ? "full"
      : plan.capacityState;
  return {
    surface,
    visualFormId: form,
    entries,
    rendered,
    hidden,
    deduped,
    counts,
    renderedCount,
    capacity: { rendered: renderedCount, capacity },
    capacityState,
  };
}
