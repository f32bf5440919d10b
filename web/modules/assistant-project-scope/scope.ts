// The assistant's project scope: the project name answers are grounded to,
// kept per mode, and cleared when the project does not exist in the mode.
import { isObject, type Json } from "./json";

export const SCOPE_KEY = "vexa_assistant_project_scope_v1";
export const modeScopeKey = (mode: string): string => (mode === "showcase" || mode === "sandbox" ? `${SCOPE_KEY}_${mode}` : SCOPE_KEY);

export interface ProjectOption {
  name: string;
  active?: boolean;
  project?: unknown;
}

export type ScopeStatus = "no_project_selected" | "valid_in_mode" | "cleared_missing_in_mode";

export interface ScopeResolution {
  projectName: string;
  status: ScopeStatus;
  project: Json | null;
  previousProjectName: string;
}

export function resolveProjectScope(name: unknown, options: readonly unknown[] = [], projects: unknown = null): ScopeResolution {
  const wanted = String(name ?? "").trim();
  if (wanted === "") return { projectName: "", status: "no_project_selected", project: null, previousProjectName: "" };
  let found: Json | null = null;
  for (const o of options) {
    if (!isObject(o) || String(o.name ?? "").trim() !== wanted) continue;
    found = isObject(o.project) ? o.project : o;
    break;
  }
  if (!found && isObject(projects) && Object.prototype.hasOwnProperty.call(projects, wanted)) {
    const value = projects[wanted];
    found = isObject(value) ? value : {};
  }
  return found
    ? { projectName: wanted, status: "valid_in_mode", project: found, previousProjectName: wanted }
    : { projectName: "", status: "cleared_missing_in_mode", project: null, previousProjectName: wanted };
}

// The project options of a mode's project map: name, whether it is active and
// the record itself.
export function projectOptionsOf(projects: unknown): ProjectOption[] {
  if (!isObject(projects)) return [];
  return Object.entries(projects)
    .filter(([name]) => name.trim() !== "")
    .map(([name, value]) => ({ name, active: isObject(value) && value.active !== false, project: isObject(value) ? value : {} }));
}

// Where each mode's provider state (with its projects) is kept in local
// storage by the main window.
export const providerStateKey = (mode: string): string => `vexa_provider_${mode === "showcase" || mode === "sandbox" ? mode : "live"}`;

// The projects map of a stored provider state; unreadable reads as none.
export function storedProjects(text: string | null): Record<string, unknown> {
  if (text === null) return {};
  try {
    const state = JSON.parse(text);
    return isObject(state) && isObject(state.projects) ? state.projects : {};
  } catch {
    return {};
  }
}
