// The scope view model: the scope record and the page's projects turned into
// what the scoped cells show. Project spend counts only when it is verified;
// in live mode that needs the backend's own verification mark.
import { isObject, type JsonObject as Json, numericOrNull, nonNegativeOrNull } from "../../../runtime/json";
import { normalizeProjectScope, type CockpitProjectScope, type ProjectScopeMode } from "./scope-record";

export type ProjectRecord = Json;
export type ProjectsMap = Record<string, ProjectRecord>;

export type ScopeSelectionState = "global" | "all" | "selected" | "missing" | "none";
export type ProjectSpendStatus = "no_scope" | "all_projects" | "missing_scope" | "available" | "unverified" | "unavailable";
export type AllProjectsSpendStatus = "no_projects" | "unverified" | "unavailable" | "partial" | "available";

export interface ProjectScopeOption {
  name: string;
  active: boolean;
  color: string;
  project: ProjectRecord;
}

export interface ProjectScopeView {
  viewMode: ProjectScopeMode;
  scopeFromOtherMode: boolean;
  isAllProjects: boolean;
  requestedProjectName: string;
  selectedProjectName: string;
  selectionState: ScopeSelectionState;
  hasProject: boolean;
  project: ProjectRecord | null;
  projectNames: string[];
  options: ProjectScopeOption[];
  allProjectsCount: number;
  allProjectsSpendStatus: AllProjectsSpendStatus;
  allProjectsSpendAvailable: boolean;
  allProjectsSpend: number | null;
  allProjectsSpendPartial: boolean;
  allProjectsSpendProjectCount: number;
  allProjectsSpendSkippedCount: number;
  allProjectsBudgetLimitStatus: "no_projects" | "unavailable" | "available";
  allProjectsBudgetLimitAvailable: boolean;
  allProjectsBudgetLimit: number | null;
  allProjectsBudgetRemainingAvailable: boolean;
  allProjectsBudgetRemaining: number | null;
  detail: string;
  projectSpendStatus: ProjectSpendStatus;
  projectSpendAvailable: boolean;
  projectSpend: number | null;
  projectBudgetLimitAvailable: boolean;
  projectBudgetLimit: number | null;
  projectBudgetRemainingAvailable: boolean;
  projectBudgetRemaining: number | null;
}

export function projectsMapOf(value: unknown): ProjectsMap {
  if (!isObject(value)) return {};
  const out: ProjectsMap = {};
  for (const [name, record] of Object.entries(value)) out[name] = isObject(record) ? record : {};
  return out;
}

function spendNumber(project: ProjectRecord | null | undefined): number | null {
  if (!project) return null;
  const spent = project.spent;
  if (spent === null || spent === undefined || typeof spent === "boolean") return null;
  return numericOrNull(spent);
}

function spendVerified(project: ProjectRecord, appMode: string): boolean {
  if (appMode !== "live") return true;
  if (project.spendVerified === true) return true;
  return ["spend_truth", "spendTruth", "spend_source", "spendSource"].some((key) => project[key] === "verified");
}

function ownLimit(project: ProjectRecord | null | undefined): number | null {
  if (!project || !Object.prototype.hasOwnProperty.call(project, "limit")) return null;
  const limit = project.limit;
  return nonNegativeOrNull(limit);
}

export interface AllProjectsSpend {
  status: AllProjectsSpendStatus;
  available: boolean;
  amount: number | null;
  partial: boolean;
  projectCount: number;
  skippedCount: number;
}

export function allProjectsSpend(projects: ProjectsMap, appMode: string): AllProjectsSpend {
  const names = Object.keys(projects);
  if (names.length === 0) return { status: "no_projects", available: false, amount: null, partial: false, projectCount: 0, skippedCount: 0 };
  let sum = 0;
  let summed = 0;
  let skipped = 0;
  let unverified = 0;
  for (const name of names) {
    const spend = spendNumber(projects[name]);
    if (spend === null) {
      skipped += 1;
    } else if (!spendVerified(projects[name], appMode)) {
      skipped += 1;
      unverified += 1;
    } else {
      sum += spend;
      summed += 1;
    }
  }
  if (summed === 0) {
    return { status: unverified > 0 ? "unverified" : "unavailable", available: false, amount: null, partial: false, projectCount: 0, skippedCount: skipped };
  }
  return { status: skipped > 0 ? "partial" : "available", available: true, amount: sum, partial: skipped > 0, projectCount: summed, skippedCount: skipped };
}

function sortProjectNames(projects: ProjectsMap): string[] {
  return Object.keys(projects).sort((a, b) => {
    const activeA = projects[a].active === true ? 0 : 1;
    const activeB = projects[b].active === true ? 0 : 1;
    return activeA - activeB || a.localeCompare(b);
  });
}

export function resolveProjectScopeView(projectsInput: unknown, scopeInput: unknown, appMode: string = "live"): ProjectScopeView {
  const projects = projectsMapOf(projectsInput);
  let scope: CockpitProjectScope = normalizeProjectScope(scopeInput);
  const scopeFromOtherMode = scope.appMode !== "" && scope.appMode !== appMode;
  if (scopeFromOtherMode) scope = { mode: "global", projectName: "", appMode: appMode as CockpitProjectScope["appMode"] };
  const viewMode = scope.mode;
  const projectNames = sortProjectNames(projects);
  const requestedProjectName = viewMode === "project" ? scope.projectName : "";
  const found = requestedProjectName !== "" && Object.prototype.hasOwnProperty.call(projects, requestedProjectName);
  const selectedProjectName = found ? requestedProjectName : "";
  const project = found ? projects[requestedProjectName] : null;
  const selectionState: ScopeSelectionState =
    viewMode === "global" ? "global" : viewMode === "all" ? "all" : found ? "selected" : requestedProjectName !== "" ? "missing" : "none";

  const all = allProjectsSpend(projects, appMode);
  const limits = projectNames.map((name) => ownLimit(projects[name]));
  const budgetStatus = projectNames.length === 0 ? "no_projects" : limits.some((l) => l === null) ? "unavailable" : "available";
  const budgetLimit = budgetStatus === "available" ? limits.reduce<number>((sum, l) => sum + (l ?? 0), 0) : null;
  const budgetRemainingAvailable = budgetLimit !== null && all.available && !all.partial;

  const spend = spendNumber(project);
  const projectSpendAvailable = project !== null && spend !== null && spendVerified(project, appMode);
  const limit = ownLimit(project);
  const someProjects = projectNames.length > 0;
  let detail: string;
  let projectSpendStatus: ProjectSpendStatus;
  switch (selectionState) {
    case "global":
      detail = "Global cockpit view is active. This is the overall operator view, separate from explicit all-project aggregation.";
      projectSpendStatus = "no_scope";
      break;
    case "all":
      detail = someProjects
        ? "All Projects project view is active. Shared project posture stays visible while single-project spend stays unavailable until you choose one project."
        : "All Projects project view is active, but no projects are available in the current mode.";
      projectSpendStatus = "all_projects";
      break;
    case "missing":
      detail = `${requestedProjectName} is unavailable in the current mode.`;
      projectSpendStatus = "missing_scope";
      break;
    case "selected":
      if (projectSpendAvailable) {
        detail = `${selectedProjectName} is the active cockpit project scope.`;
        projectSpendStatus = "available";
      } else if (appMode === "live") {
        detail = `No verified live project spend is available for ${selectedProjectName} yet.`;
        projectSpendStatus = "unverified";
      } else {
        detail = "Project spend is unavailable for the current scoped project.";
        projectSpendStatus = "unavailable";
      }
      break;
    default:
      detail = someProjects ? "Single Project is ready. Choose a project to bring scoped cells online." : "No projects are available in the current mode.";
      projectSpendStatus = "no_scope";
  }
  const projectSpend = projectSpendAvailable ? spend : null;
  const projectBudgetRemainingAvailable = projectSpendAvailable && limit !== null;
  return {
    viewMode,
    scopeFromOtherMode,
    isAllProjects: viewMode === "all",
    requestedProjectName,
    selectedProjectName,
    selectionState,
    hasProject: project !== null,
    project,
    projectNames,
    options: projectNames.map((name) => ({
      name,
      active: projects[name].active === true,
      color: typeof projects[name].color === "string" ? (projects[name].color as string) : "",
      project: projects[name],
    })),
    allProjectsCount: projectNames.length,
    allProjectsSpendStatus: all.status,
    allProjectsSpendAvailable: all.available,
    allProjectsSpend: all.amount,
    allProjectsSpendPartial: all.partial,
    allProjectsSpendProjectCount: all.projectCount,
    allProjectsSpendSkippedCount: all.skippedCount,
    allProjectsBudgetLimitStatus: budgetStatus,
    allProjectsBudgetLimitAvailable: budgetLimit !== null,
    allProjectsBudgetLimit: budgetLimit,
    allProjectsBudgetRemainingAvailable: budgetRemainingAvailable,
    allProjectsBudgetRemaining: budgetRemainingAvailable ? Math.max(0, (budgetLimit ?? 0) - (all.amount ?? 0)) : null,
    detail,
    projectSpendStatus,
    projectSpendAvailable,
    projectSpend,
    projectBudgetLimitAvailable: limit !== null,
    projectBudgetLimit: limit,
    projectBudgetRemainingAvailable,
    projectBudgetRemaining: projectBudgetRemainingAvailable ? Math.max(0, (limit ?? 0) - (spend ?? 0)) : null,
  };
}
