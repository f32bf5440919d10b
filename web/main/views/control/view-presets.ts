// Named cockpit layouts: which cells each preset shows on each surface, which
// preset the current preferences match, the patch that applies one in a
// single save, and what the Project-Focused preset's project-view flow reads.
import { COCKPIT_SURFACES, SURFACE_RULES, planSurfaceCells, type CellId } from "../../../modules/cockpit-surface-capabilities/index";
import type { CockpitDisplayPrefs, CockpitSurface, ProjectScopeView } from "../../../modules/useCockpitProjectScope/index";

export type PresetId = "default" | "project_focused" | "traffic_watch" | "guardrails" | "model_watch";
export type ProjectView = "global" | "all" | "project";
type Selections = Readonly<Record<CockpitSurface, readonly CellId[]>>;

export interface ViewPreset {
  id: PresetId;
  label: string;
  accent: string;
  summary: string;
  focus: CockpitSurface;
  description: string;
  selections(view: ProjectView): Selections;
}

const fixed = (s: Selections) => () => s;

// Project-Focused swaps its first spend cell by view: the overall Spend,
// the project count across all projects, or the one project's spend.
function projectFocused(view: ProjectView): Selections {
  const lead: CellId = view === "global" ? "Spend" : view === "project" ? "ProjectSpend" : "ProjectCount";
  return {
    strip: [lead, "BudgetStatus", "Defcon"],
    hud: [lead, "BudgetStatus", "Defcon"],
    mini: ["CurrentModel", lead, "BudgetStatus"],
    full: [lead, "BudgetStatus", "Runway", "Defcon", "Requests"],
  };
}

export const VIEW_PRESETS: readonly ViewPreset[] = Object.freeze([
  {
    id: "default",
    label: "Default",
    accent: "#A5B4FC",
    summary: "Balanced multi-surface layout",
    focus: "hud",
    description: "Restore the balanced default cockpit mix across Strip, HUD, Mini, and Full.",
    selections: fixed({
      strip: ["Spend", "Velocity", "Defcon"],
      hud: ["Spend", "Requests", "Defcon"],
      mini: ["CurrentModel", "Spend", "Defcon"],
      full: ["Spend", "Requests", "Runway", "Defcon", "ApiActiveModel", "FrontierActiveModel"],
    }),
  },
  {
    id: "project_focused",
    label: "Project-Focused",
    accent: "#6EE7B7",
    summary: "Scoped project watch",
    focus: "full",
    description: "A unified project-view flow that can watch all projects or one selected project with the same premium cockpit shell.",
    selections: projectFocused,
  },
  {
    id: "traffic_watch",
    label: "Traffic Watch",
    accent: "#67E8F9",
    summary: "Live request flow",
    focus: "hud",
    description: "Prioritize spend, request volume, throughput, and frontier posture for operators watching live traffic pressure.",
    selections: fixed({
      strip: ["Spend", "Requests", "Velocity"],
      hud: ["Spend", "Requests", "RPM", "TPM", "FrontierStatus"],
      mini: ["CurrentModel", "Spend", "Requests"],
      full: ["Spend", "Requests", "RPM", "TPM", "FrontierStatus", "ApiActiveModel", "FrontierActiveModel"],
    }),
  },
  {
    id: "guardrails",
    label: "Guardrails",
    accent: "#F59E0B",
    summary: "Budget + delivery posture",
    focus: "full",
    description: "Keep budget pressure, kill posture, and delivery readiness in view when operating near limits.",
    selections: fixed({
      strip: ["Spend", "BudgetStatus", "Defcon"],
      hud: ["Spend", "BudgetStatus", "Defcon", "Notifications", "KillSwitch"],
      mini: ["Spend", "BudgetStatus", "Defcon"],
      full: ["Spend", "Runway", "BudgetStatus", "KillSwitch", "Defcon", "Notifications"],
    }),
  },
  {
    id: "model_watch",
    label: "Model Watch",
    accent: "#C084FC",
    summary: "Source + model identity",
    focus: "mini",
    description: "Emphasize API versus Zodovira model identity, frontier activity, and the supporting spend and request context around model changes.",
    selections: fixed({
      strip: ["Spend", "FrontierStatus", "Defcon"],
      hud: ["Spend", "FrontierStatus", "ApiActiveModel", "FrontierActiveModel", "Requests"],
      mini: ["CurrentModel", "Spend", "FrontierStatus"],
      full: ["Spend", "FrontierStatus", "ApiActiveModel", "FrontierActiveModel", "Requests"],
    }),
  },
] as ViewPreset[]);

export function presetById(id: string): ViewPreset | null {
  return VIEW_PRESETS.find((p) => p.id === id) ?? null;
}

export function projectViewOf(scope: Pick<ProjectScopeView, "viewMode"> | null): ProjectView {
  const mode = scope?.viewMode;
  return mode === "global" || mode === "project" ? mode : "all";
}

// Every toggleable cell of every surface set to its membership, so the
// preset reads as active afterwards whatever was chosen before.
export function presetPatch(preset: ViewPreset, prefs: CockpitDisplayPrefs, view: ProjectView): Record<string, boolean> {
  const selections = preset.selections(view);
  const patch: Record<string, boolean> = {};
  for (const surface of COCKPIT_SURFACES) {
    const wanted = selections[surface];
    for (const cell of planSurfaceCells(surface, prefs, SURFACE_RULES).toggleable) patch[cell.surfacePrefKey] = wanted.includes(cell.id);
  }
  return patch;
}

export function activePreset(prefs: CockpitDisplayPrefs, view: ProjectView): ViewPreset | null {
  const plans = COCKPIT_SURFACES.map((s) => planSurfaceCells(s, prefs, SURFACE_RULES));
  return (
    VIEW_PRESETS.find((preset) => {
      const selections = preset.selections(view);
      return plans.every((plan) => plan.toggleable.every((cell) => cell.selected === selections[plan.surface].includes(cell.id)));
    }) ?? null
  );
}

export function presetBadge(active: ViewPreset | null): string {
  if (!active) return "CUSTOM OVERRIDE";
  return active.id === "project_focused" ? `${active.label.toUpperCase()} · PROJECT VIEW` : `${active.label.toUpperCase()} ACTIVE`;
}

export function presetCardBadge(preset: ViewPreset, active: ViewPreset | null): "ACTIVE NOW" | "PROJECT PRESET" | "PRESET" {
  if (active?.id === preset.id) return "ACTIVE NOW";
  return preset.id === "project_focused" ? "PROJECT PRESET" : "PRESET";
}

export interface ProjectFlowRecord {
  tone: string;
  chip: string;
  title: string;
  detail: string;
  action: string;
  picker: string;
}

export function projectFlowRecord(active: boolean, scope: ProjectScopeView): ProjectFlowRecord {
  const view = projectViewOf(scope);
  if (!active) {
    return {
      tone: "#94A3B8",
      chip: "PROJECT PRESET",
      title: "Project-Focused available",
      detail: "Apply Project-Focused to choose explicit all-project aggregation or one selected project.",
      action: "APPLY PROJECT VIEW",
      picker: scope.allProjectsCount > 0 ? "PROJECT TARGET" : "NO PROJECTS",
    };
  }
  if (view === "global") {
    return {
      tone: "#A5B4FC",
      chip: "GLOBAL · ACTIVE",
      title: "Global overall view",
      detail: "Project-Focused is using the overall operator view. This is separate from explicit all-project aggregation.",
      action: "REAPPLY GLOBAL VIEW",
      picker: "PROJECT TARGET",
    };
  }
  if (view === "all") {
    return {
      tone: "#7DD3FC",
      chip: "ALL PROJECTS · ACTIVE",
      title: "All Projects project view",
      detail:
        "Project-Focused stays aggregated across every project. Shared posture remains visible while single-project spend stays intentionally off until you choose a project.",
      action: "REAPPLY PROJECT VIEW",
      picker: "PROJECT TARGET",
    };
  }
  if (scope.hasProject) {
    const name = scope.selectedProjectName;
    return {
      tone: "#6EE7B7",
      chip: "SINGLE PROJECT · ACTIVE",
      title: `${name} in focus`,
      detail: `Project-Focused is scoped to ${name}. Choosing another project reapplies the same view immediately.`,
      action: "REAPPLY PROJECT VIEW",
      picker: "PROJECT TARGET",
    };
  }
  const none = scope.allProjectsCount === 0;
  return {
    tone: "#FDBA74",
    chip: "SINGLE PROJECT · NO PROJECT",
    title: none ? "No projects available" : "No project selected yet",
    detail: none
      ? "Single Project mode is selected, but there are no projects available in the current mode."
      : "Single Project mode is selected, but no project is scoped yet. Choose one project to bring project-spend cells online.",
    action: "REAPPLY PROJECT VIEW",
    picker: none ? "NO PROJECTS" : "SELECT PROJECT",
  };
}

export interface PresetMessage {
  text: string;
  tone: "violet" | "amber";
}

export function presetAppliedMessage(preset: ViewPreset, scope: ProjectScopeView): PresetMessage {
  if (preset.id !== "project_focused") return { text: `Applied ${preset.label} as a curated Strip, HUD, Mini, and Full layout.`, tone: "violet" };
  const view = projectViewOf(scope);
  const head = `Applied ${preset.label}.`;
  if (view === "global") return { text: `${head} Global overall view is now active.`, tone: "violet" };
  if (view === "all") return { text: `${head} All Projects view is now active.`, tone: "violet" };
  if (scope.hasProject) return { text: `${head} Project view is now scoped to ${scope.selectedProjectName}.`, tone: "violet" };
  return { text: `${head} ${scope.detail}`, tone: "amber" };
}

export const SINGLE_PROJECT_READY = "Single Project is ready. Choose a project to finish the Project-Focused scope.";

// The repeat of the last preset message under the cards.
export function presetFootnote(message: string, active: ViewPreset | null): string {
  return `${message}${active ? ` Active profile: ${active.label}.` : " Manual edits now read as Custom."}`;
}

export interface ScopeBox {
  label: string;
  color: string;
}

// The Cockpit Display tab's scope box.
export function displayScopeBox(active: ViewPreset | null, scope: ProjectScopeView): ScopeBox {
  if (active?.id === "project_focused" && scope.viewMode === "all") return { label: "PROJECT VIEW · ALL PROJECTS", color: "#7DD3FC" };
  if (scope.hasProject) return { label: `PROJECT VIEW · ${scope.selectedProjectName.toUpperCase()}`, color: "#6EE7B7" };
  return { label: "GLOBAL", color: "rgba(255,255,255,0.72)" };
}
