// Small presenters over the scope view: the scope badge, the project spend
// cell and the overview/unassigned totals of views that show the app total
// beside the projects.
import { numericOrNull } from "../../../runtime/json";
import { formatUsd } from "../shared/spend-format";
import type { ProjectScopeView } from "./scope-view";

export interface ProjectScopeBadge {
  active: boolean;
  label: string;
  value: string;
  detail: string;
  color: string;
  background: string;
  border: string;
}

const WHITE = { color: "rgba(255,255,255,0.62)", background: "rgba(255,255,255,0.04)", border: "rgba(255,255,255,0.10)" };
const SKY = { color: "#7DD3FC", background: "rgba(125,211,252,0.12)", border: "rgba(125,211,252,0.24)" };
const GREEN = { color: "#6EE7B7", background: "rgba(110,231,183,0.12)", border: "rgba(110,231,183,0.26)" };
const ORANGE = { color: "#FDBA74", background: "rgba(251,146,60,0.10)", border: "rgba(251,146,60,0.24)" };

export function projectScopeBadge(view: ProjectScopeView, showsProjectCell: boolean): ProjectScopeBadge {
  if (!showsProjectCell) {
    return {
      active: false,
      label: "GLOBAL VIEW",
      value: "All operator metrics",
      detail: "Cockpit is showing general multi-surface operator telemetry.",
      ...WHITE,
    };
  }
  if (view.viewMode === "global") {
    return {
      active: false,
      label: "GLOBAL VIEW",
      value: "Overall totals",
      detail: "Global overall view is active. This is separate from explicit all-project aggregation.",
      ...WHITE,
    };
  }
  if (view.viewMode === "all") {
    return {
      active: true,
      label: "PROJECT VIEW",
      value: "All Projects",
      detail: "All Projects view is active. Shared project posture stays visible while single-project spend remains off until you choose one project.",
      ...SKY,
    };
  }
  if (view.hasProject) {
    return {
      active: true,
      label: "PROJECT VIEW",
      value: view.selectedProjectName,
      detail: `Scoped to ${view.selectedProjectName}. Project-aware cells stay limited to this cockpit project.`,
      ...GREEN,
    };
  }
  return {
    active: true,
    label: "PROJECT VIEW",
    value: "No Project",
    detail: view.detail || "Project View is active, but no cockpit project is selected yet.",
    ...ORANGE,
  };
}

export interface ProjectSpendCell {
  state: "no_project" | "available" | "unverified" | "unavailable";
  value: string;
  amount: number | null;
}

export function projectSpendCell(view: ProjectScopeView): ProjectSpendCell {
  if (!view.hasProject) return { state: "no_project", value: "NO PROJECT", amount: null };
  if (view.projectSpendAvailable && view.projectSpend !== null) {
    return { state: "available", value: formatUsd(view.projectSpend), amount: view.projectSpend };
  }
  if (view.projectSpendStatus === "unverified") return { state: "unverified", value: "LIVE N/A", amount: null };
  return { state: "unavailable", value: "NO DATA", amount: null };
}

export interface OverviewTotalsInput {
  appMode: string;
  total: unknown;
  projectsTotal: unknown;
  projectsTotalAvailable: boolean;
  projectsTotalPartial: boolean;
  projectCount: number;
  attributed: unknown;
}

export interface OverviewTotals {
  overview: number | null;
  overviewBasis: "live_total" | "unknown" | "no_projects" | "projects_unavailable" | "simulated_all";
  unassigned: number | null;
  unassignedBasis: "live_unattributed" | "unknown" | "simulated";
}

// Absent, empty text, booleans and non-finite values are unknown, not zero.
export function projectOverviewTotals(input: OverviewTotalsInput): OverviewTotals {
  const total = numericOrNull(input.total);
  if (input.appMode === "live") {
    return { overview: total, overviewBasis: total === null ? "unknown" : "live_total", unassigned: null, unassignedBasis: "live_unattributed" };
  }
  if (total === null) return { overview: null, overviewBasis: "unknown", unassigned: null, unassignedBasis: "unknown" };
  const unassigned = Math.max(0, total - Math.max(0, numericOrNull(input.attributed) ?? 0));
  if (input.projectCount <= 0) return { overview: total, overviewBasis: "no_projects", unassigned: total, unassignedBasis: "simulated" };
  const projectsTotal = numericOrNull(input.projectsTotal);
  if (!input.projectsTotalAvailable || input.projectsTotalPartial || projectsTotal === null) {
    return { overview: null, overviewBasis: "projects_unavailable", unassigned, unassignedBasis: "simulated" };
  }
  return { overview: unassigned + projectsTotal, overviewBasis: "simulated_all", unassigned, unassignedBasis: "simulated" };
}
