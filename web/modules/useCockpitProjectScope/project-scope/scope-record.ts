// The cockpit project scope: global view, explicit all-projects aggregation,
// or one project, stamped with the app mode it was chosen in.
import type { AppMode } from "../../../runtime/index";
import { objectOrNull } from "../../../runtime/json";

export type ProjectScopeMode = "global" | "all" | "project";

export interface CockpitProjectScope {
  mode: ProjectScopeMode;
  projectName: string;
  appMode: AppMode | "";
}

export const COCKPIT_PROJECT_SCOPE_STORAGE_KEY = "vexa_cockpit_project_scope_v1";

export function defaultCockpitProjectScope(): CockpitProjectScope {
  return { mode: "global", projectName: "", appMode: "" };
}

function scopeAppMode(value: unknown): AppMode | "" {
  if (typeof value !== "string") return "";
  const text = value.trim().toLowerCase();
  return text === "live" || text === "showcase" || text === "sandbox" ? text : "";
}

// A bare text names a project; modes are compared exactly ("ALL" is not "all").
export function normalizeProjectScope(input: unknown): CockpitProjectScope {
  if (typeof input === "string") return { mode: "project", projectName: input.trim(), appMode: "" };
  const src = objectOrNull(input);
  if (!src) return defaultCockpitProjectScope();
  const projectName = typeof src.projectName === "string" ? src.projectName.trim() : "";
  const mode: ProjectScopeMode = src.mode === "project" || src.mode === "all" || src.mode === "global" ? src.mode : projectName !== "" ? "project" : "global";
  return { mode, projectName, appMode: scopeAppMode(src.appMode) };
}

export function projectScopesEqual(a: unknown, b: unknown): boolean {
  const left = normalizeProjectScope(a);
  const right = normalizeProjectScope(b);
  return left.mode === right.mode && left.projectName === right.projectName && left.appMode === right.appMode;
}
