// The routing editor of one project: explicit picks of registry providers
// and of their enabled models, with the project's unmatched records kept or
// struck out. Applying it answers the routing the store takes.
import type { JsonObject, ProjectListEntry } from "../../shared";
import { modelBelongs, registryModel, type Registry } from "./galaxy-layout";

export interface RoutingDraft {
  providers: string[];
  // The models the project had when the editor opened.
  assigned: string[];
  models: string[];
  unmatched: string[];
  keptUnmatched: string[];
}

const projectModels = (project: { models?: unknown }): string[] =>
  Array.isArray(project.models) ? project.models.filter((m): m is string => typeof m === "string") : [];

const ownedBy = (model: string, providers: string[], registry: Registry) => providers.some((p) => modelBelongs(registry, p, model));

export function routingDraft(project: Pick<ProjectListEntry, "providers"> & { models?: unknown }, registry: Registry): RoutingDraft {
  const providers = Object.keys(project.providers).filter((p) => p in registry);
  const models = projectModels(project);
  const owned = models.filter((m) => ownedBy(m, providers, registry));
  const unmatched = models.filter((m) => !owned.includes(m));
  return { providers, assigned: owned, models: owned, unmatched, keptUnmatched: [...unmatched] };
}

// Unpicking a provider drops the picked models it owns, and only those.
export function toggleRoutingProvider(draft: RoutingDraft, key: string, registry: Registry): RoutingDraft {
  if (!draft.providers.includes(key)) return { ...draft, providers: [...draft.providers, key] };
  const providers = draft.providers.filter((p) => p !== key);
  return { ...draft, providers, models: draft.models.filter((m) => !modelBelongs(registry, key, m) || ownedBy(m, providers, registry)) };
}

export function toggleRoutingModel(draft: RoutingDraft, model: string): RoutingDraft {
  const models = draft.models.includes(model) ? draft.models.filter((m) => m !== model) : [...draft.models, model];
  return { ...draft, models };
}

export function toggleUnmatched(draft: RoutingDraft, model: string): RoutingDraft {
  const kept = draft.keptUnmatched.includes(model) ? draft.keptUnmatched.filter((m) => m !== model) : [...draft.keptUnmatched, model];
  return { ...draft, keptUnmatched: kept };
}

// A provider's models the editor offers: those enabled in the store, and
// those already assigned (shown as disabled when not enabled).
export function eligibleModels(
  key: string,
  registry: Registry,
  enabled: readonly string[],
  assigned: readonly string[],
): Array<{ name: string; disabled: boolean }> {
  const row = registry[key];
  if (!row) return [];
  const on = new Set(enabled.map((m) => m.toLowerCase()));
  return row.models
    .filter((m) => on.has(m.name.toLowerCase()) || assigned.includes(m.name))
    .map((m) => ({ name: m.name, disabled: !on.has(m.name.toLowerCase()) }));
}

export interface Routing {
  providers: Record<string, JsonObject>;
  models: string[];
}

export function applyRouting(
  project: Pick<ProjectListEntry, "providers">,
  draft: RoutingDraft,
  registry: Registry,
  enabledModels: Readonly<Record<string, readonly string[]>>,
): Routing {
  const providers: Record<string, JsonObject> = {};
  for (const key of draft.providers) providers[key] = project.providers[key] ? { ...project.providers[key] } : { tpm: 0, cost: 0 };
  const enabled = (key: string, model: string) => {
    const entry = registryModel(registry, key, model);
    return entry !== null && (enabledModels[key] ?? []).some((e) => e.toLowerCase() === entry.name.toLowerCase());
  };
  const eligible = (model: string) =>
    draft.providers.some((key) => modelBelongs(registry, key, model) && (enabled(key, model) || draft.assigned.includes(model)));
  const models = draft.models.filter(eligible);
  for (const m of draft.keptUnmatched) if (draft.unmatched.includes(m) && !models.includes(m)) models.push(m);
  return { providers, models };
}
