// Repair of a loaded provider state and its merge over the mode's seed. A
// loaded state may come from an older version, from another mode's habits or
// from a hand-edited file: the repair keeps what is meaningful for the mode
// and the merge fills the rest from the seed.
import type { AppMode } from "../../../runtime/app-mode/app-mode";
import { asObject, cloneJson, isObject, policyEqual, type JsonObject } from "../policy/index";
import { normaliseProject } from "../projects/index";
import { catalogDisplayName, firstCurrentModels, liveModelNames, liveStoreProviders, providersWithLiveModels } from "./catalog";
import { BASE_GLOBAL_LIMIT, SEED_GLOBAL_LIMITS, SEED_VERSIONS, baseProjects, modeSeed, showcaseProjects, type ProviderState } from "./seeds";
import { isMaskedKey } from "./api-keys";

const OLD_XAI_LISTS = [
  ["Grok 3", "Grok 2"],
  ["Grok 4", "Grok 4 Fast Reasoning", "Grok Code Fast 1"],
];
const XAI_RENAMED: Record<string, string> = { "Grok 4 Fast Reasoning": "Grok 4.1 Fast", "Grok 4 Fast": "Grok 4.1 Fast" };
const XAI_DROPPED = new Set(["Grok 2 1212", "Grok 2", "Grok 2 Mini", "Grok 1.5"]);

const unique = (list: string[]) => [...new Set(list)];
const textList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);

function migrateXai(stored: string[]): string[] {
  const defaults = firstCurrentModels("xai");
  let touched = false;
  const kept: string[] = [];
  for (const name of stored) {
    if (XAI_RENAMED[name]) {
      kept.push(XAI_RENAMED[name]);
      touched = true;
    } else if (XAI_DROPPED.has(name)) touched = true;
    else kept.push(name);
  }
  const exactOld = OLD_XAI_LISTS.some((old) => old.length === stored.length && old.every((n, i) => n === stored[i]));
  if (touched) return unique([...defaults, ...kept]);
  return exactOld ? defaults : stored;
}

function repairModels(activeModels: unknown): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  for (const [provider, list] of Object.entries(asObject(activeModels))) {
    if (!Array.isArray(list)) continue;
    let names = textList(list);
    if (provider === "xai") names = migrateXai(names);
    out[provider] = unique(names.map((n) => catalogDisplayName(provider, n)));
  }
  return out;
}

const DEMO_KEYS = ["demoRequestCount", "demoTotalTokens", "demoLastCallCost", "demoLastModel", "demoLastProvider"];
const TRUTH_KEYS = ["spend_truth", "spendTruth", "spend_source", "spendSource"];

function carriesDemoEvidence(project: JsonObject): boolean {
  return TRUTH_KEYS.some((k) => typeof project[k] === "string" && (project[k] as string).toLowerCase().includes("demo")) || DEMO_KEYS.some((k) => k in project);
}

function isBaseDefaultProject(project: JsonObject): boolean {
  return Object.values(baseProjects()).some((base) => {
    if (project.id === base.id) return true;
    const sameSet = (a: unknown, b: unknown) => policyEqual([...textList(a)].sort(), [...textList(b)].sort());
    return (
      project.provider === base.provider &&
      project.limit === base.limit &&
      project.warning === base.warning &&
      project.spent === base.spent &&
      sameSet(project.models, base.models) &&
      sameSet(Object.keys(asObject(project.providers)), Object.keys(asObject(base.providers)))
    );
  });
}

// Providers and models a live state may hold, keeping an explicitly empty
// model list as the user's choice.
export function liveRepair(state: ProviderState): ProviderState {
  const allowed = liveStoreProviders();
  const activeProviders = unique(state.activeProviders.filter((p) => allowed.includes(p)));
  const activeModels: Record<string, string[]> = {};
  for (const provider of allowed) {
    if (!(provider in state.activeModels)) continue;
    const names = liveModelNames(provider);
    activeModels[provider] = unique(state.activeModels[provider].filter((n) => names.includes(n)));
  }
  return { ...state, activeProviders, activeModels };
}

function repairLive(state: JsonObject): JsonObject {
  const allowed = liveStoreProviders();
  let activeProviders = unique(textList(state.activeProviders).filter((p) => allowed.includes(p)));
  if (activeProviders.length === 0) activeProviders = providersWithLiveModels();
  const stored = repairModels(state.activeModels);
  const activeModels: Record<string, string[]> = {};
  for (const provider of allowed) {
    const names = liveModelNames(provider);
    const list = stored[provider];
    if (list !== undefined && list.length === 0) {
      activeModels[provider] = [];
      continue;
    }
    const valid = (list ?? []).filter((n) => names.includes(n));
    activeModels[provider] = valid.length > 0 ? valid : activeProviders.includes(provider) || names.length > 0 ? names.slice(0, 3) : [];
  }
  const projects: JsonObject = {};
  for (const [name, project] of Object.entries(asObject(state.projects))) {
    if (!isObject(project) || carriesDemoEvidence(project) || isBaseDefaultProject(project)) continue;
    projects[name] = normaliseProject(project, "preserveLimits");
  }
  const selected = textList(state.selectedAnalysisProjects).filter((n) => n in projects);
  return { ...state, activeProviders, activeModels, projects, selectedAnalysisProjects: selected };
}

function repairDemo(state: JsonObject, mode: AppMode): JsonObject {
  const seedGlobal = SEED_GLOBAL_LIMITS[mode]!;
  const limits = { ...asObject(state.limits) };
  const isBaseGlobal = policyEqual(limits.global, BASE_GLOBAL_LIMIT);
  if (isBaseGlobal) limits.global = { ...seedGlobal };
  const projects: JsonObject = {};
  for (const [name, project] of Object.entries(asObject(state.projects))) projects[name] = normaliseProject(project, "preserveLimits");
  const out: JsonObject = { ...state, limits, projects };
  if (state.demoProjectSeedVersion !== SEED_VERSIONS[mode]) {
    out.projects = mode === "showcase" ? showcaseProjects() : {};
    out.selectedAnalysisProjects = [];
    if (!isObject(limits.global)) limits.global = { ...seedGlobal };
    out.demoProjectSeedVersion = SEED_VERSIONS[mode];
  }
  return out;
}

export function repairState(mode: AppMode, loaded: unknown): JsonObject {
  const state: JsonObject = cloneJson(asObject(loaded));
  if ("activeModels" in state) state.activeModels = repairModels(state.activeModels);
  // Only masked forms are ever kept; anything else found in a stored state is
  // a key that must not sit here and is dropped.
  if (isObject(state.apiKeys)) {
    state.apiKeys = Object.fromEntries(Object.entries(state.apiKeys).filter(([, v]) => mode !== "live" && isMaskedKey(v)));
  }
  return mode === "live" ? repairLive(state) : repairDemo(state, mode);
}

// Each top-level field of the repaired state replaces the seed's; plain
// objects on both sides merge one level deep.
export function mergeOverSeed(mode: AppMode, repaired: JsonObject): ProviderState {
  const seed = modeSeed(mode) as JsonObject;
  const out: JsonObject = { ...seed };
  for (const [key, value] of Object.entries(repaired)) {
    out[key] = isObject(value) && isObject(seed[key]) ? { ...(seed[key] as JsonObject), ...value } : value;
  }
  return out as ProviderState;
}

export function loadedState(mode: AppMode, loaded: unknown): ProviderState {
  return mergeOverSeed(mode, repairState(mode, loaded));
}
