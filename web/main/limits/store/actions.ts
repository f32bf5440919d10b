// The provider state's operations as pure transitions: each takes the
// current state and answers the next one (or the same object when nothing
// changes). Persisting the result is the store's job.
import { type JsonObject as Patch, numberOr } from "../../../runtime/json";
import type { AppMode } from "../../../runtime/app-mode/app-mode";
import { asObject, isObject, type JsonObject } from "../policy/index";
import { mergeLegacyEdits } from "../changes/index";
import { normaliseProject, type ProjectRecord } from "../projects/index";
import { firstCurrentModels, liveModelNames, liveStoreProviders } from "./catalog";
import { liveRepair } from "./repair";
import { modelSlug, type LegacyLimit, type ProviderState } from "./seeds";

function setUnset(flags: Record<string, boolean>, keys: string[]): Record<string, boolean> {
  const out = { ...flags };
  for (const key of keys) if (!(key in out)) out[key] = true;
  return out;
}

const repairFor = (mode: AppMode, state: ProviderState) => (mode === "live" ? liveRepair(state) : state);

export function toggleProvider(mode: AppMode, state: ProviderState, id: string): ProviderState {
  const active = state.activeProviders.includes(id);
  const activeProviders = active ? state.activeProviders.filter((p) => p !== id) : [...state.activeProviders, id];
  const activeModels = { ...state.activeModels };
  if (!active && !(id in activeModels)) {
    activeModels[id] = mode === "live" ? (liveStoreProviders().includes(id) ? liveModelNames(id).slice(0, 3) : []) : firstCurrentModels(id);
  }
  const next = repairFor(mode, { ...state, activeProviders, activeModels });
  const flags: string[] = [];
  if (!active && next.activeProviders.includes(id)) flags.push(`provider::${id}`);
  for (const model of next.activeModels[id] ?? []) flags.push(`model::${modelSlug(model)}`);
  return { ...next, unlimitedFlags: setUnset(next.unlimitedFlags, flags) };
}

export function toggleModel(mode: AppMode, state: ProviderState, provider: string, model: string): ProviderState {
  const list = state.activeModels[provider] ?? [];
  const holds = state.activeProviders.includes(provider) && list.includes(model);
  const activeModels = { ...state.activeModels, [provider]: holds ? list.filter((m) => m !== model) : [...new Set([...list, model])] };
  const activeProviders = holds || state.activeProviders.includes(provider) ? state.activeProviders : [...state.activeProviders, provider];
  const next = repairFor(mode, { ...state, activeProviders, activeModels });
  if (holds) return next;
  return { ...next, unlimitedFlags: setUnset(next.unlimitedFlags, [`provider::${provider}`, `model::${modelSlug(model)}`]) };
}

export function updateLimit(state: ProviderState, key: string, fieldOrPatch: string | Patch, value?: unknown): ProviderState {
  const old = asObject(state.limits[key]);
  const entry = typeof fieldOrPatch === "string" ? { ...old, [fieldOrPatch]: value } : { ...old, ...fieldOrPatch };
  return { ...state, limits: { ...state.limits, [key]: entry as unknown as LegacyLimit } };
}

// Throws the validation error when the edit would break the limit policy;
// the state is then left as it was.
export function updateProject(state: ProviderState, name: string, fieldOrPatch: string | Patch, value?: unknown): ProviderState {
  const project = state.projects[name];
  if (!isObject(project)) return state;
  const patch: Patch = typeof fieldOrPatch === "string" ? { [fieldOrPatch]: value } : fieldOrPatch;
  const edited: ProjectRecord = { ...project };
  for (const [field, v] of Object.entries(patch)) edited[field] = isObject(v) && isObject(project[field]) ? { ...(project[field] as JsonObject), ...v } : v;
  const candidate = { ...state, projects: { ...state.projects, [name]: edited } };
  const checked = mergeLegacyEdits(state, candidate) as ProviderState;
  const normalised = normaliseProject(edited, "preserveLimits");
  const next: ProviderState = { ...checked, projects: { ...state.projects, [name]: normalised } };
  if (normalised.unlimited !== undefined) next.unlimitedFlags = { ...state.unlimitedFlags, [`project::${name}`]: Boolean(normalised.unlimited) };
  return next;
}

export function setProjectRouting(state: ProviderState, name: string, routing: { providers?: unknown; models?: unknown }): ProviderState {
  const project = state.projects[name];
  if (!isObject(project)) return state;
  const edited = { ...project, providers: isObject(routing.providers) ? routing.providers : {}, models: Array.isArray(routing.models) ? routing.models : [] };
  return { ...state, projects: { ...state.projects, [name]: normaliseProject(edited, "preserveLimits") } };
}

export function addProject(state: ProviderState, name: string, data: Patch, now: number): ProviderState {
  const unlimited = typeof data.unlimited === "boolean" ? data.unlimited : data.unlimited !== undefined ? Boolean(data.unlimited) : true;
  const record = normaliseProject(
    { id: `p-${now}`, createdAt: now, ...data, spent: data.spent ?? 0, active: true, unlimited, providers: isObject(data.providers) ? data.providers : {} },
    "preserveLimits",
  );
  return { ...state, projects: { ...state.projects, [name]: record }, unlimitedFlags: { ...state.unlimitedFlags, [`project::${name}`]: unlimited } };
}

export function removeProject(state: ProviderState, name: string): ProviderState {
  const projects = { ...state.projects };
  delete projects[name];
  return { ...state, projects, selectedAnalysisProjects: state.selectedAnalysisProjects.filter((n) => n !== name) };
}

export function toggleProjectModel(state: ProviderState, name: string, model: string): ProviderState {
  const project = state.projects[name];
  if (!isObject(project)) return state;
  const models = Array.isArray(project.models) ? (project.models as string[]) : [];
  const next = models.includes(model) ? models.filter((m) => m !== model) : [...models, model];
  return { ...state, projects: { ...state.projects, [name]: { ...project, models: next } } };
}

export function toggleAnalysisProject(state: ProviderState, name: string): ProviderState {
  const list = state.selectedAnalysisProjects;
  return { ...state, selectedAnalysisProjects: list.includes(name) ? list.filter((n) => n !== name) : [...list, name] };
}

export function bulkSetModels(mode: AppMode, state: ProviderState, activeModels: Record<string, string[]>, activeProviders?: string[]): ProviderState {
  return repairFor(mode, { ...state, activeModels: { ...activeModels }, ...(activeProviders ? { activeProviders: [...activeProviders] } : {}) });
}

// One demo spend step: synthetic usage for the demo modes only.
export function demoSpendTick(state: ProviderState, random: () => number): ProviderState {
  let changed = false;
  const projects: Record<string, ProjectRecord> = {};
  for (const [name, project] of Object.entries(state.projects)) {
    projects[name] = project;
    if (!isObject(project) || project.active === false || typeof project.spent !== "number") continue;
    const providers = project.providers;
    const tpm = isObject(providers) ? Object.values(providers).reduce((sum: number, p) => sum + numberOr(asObject(p).tpm, 0), 0) : 1200;
    const increment = (tpm / 1_000_000) * (random() * 0.05);
    if (!(increment > 0)) continue;
    const cap = numberOr(project.limit, 500);
    const spent = Math.min(cap, project.spent + increment);
    if (spent !== project.spent) {
      projects[name] = { ...project, spent };
      changed = true;
    }
  }
  return changed ? { ...state, projects } : state;
}
