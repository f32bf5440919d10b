// The catalog questions the provider state asks: which providers and models
// a mode starts with and which a live state may keep.
import {
  PROVIDER_REGISTRY,
  currentModels,
  defaultModel,
  liveModels,
  liveProviders,
  lookupModel,
  providerEntries,
  proxyProviders,
} from "../../../runtime/catalog/index";

export const registryProviders = (): string[] => Object.keys(PROVIDER_REGISTRY);

export const firstCurrentModels = (provider: string): string[] =>
  currentModels(provider)
    .slice(0, 3)
    .map((m) => m.name);

export const liveModelNames = (provider: string): string[] => liveModels(provider).map((m) => m.name);

export const providersWithLiveModels = (): string[] => liveProviders();

// Providers whose traffic the capture proxy meters and that have models a
// live state may call: the only ones a live state keeps.
export const liveStoreProviders = (): string[] => proxyProviders().filter((p) => liveModels(p).length > 0);

export const defaultModelName = (provider: string): string => defaultModel(provider).name;

export function catalogDisplayName(provider: string, model: string): string {
  return lookupModel(provider, model)?.name ?? model;
}

export function findProviderForModel(name: unknown): string | null {
  const text = String(name ?? "").trim();
  if (text === "") return null;
  for (const provider of registryProviders()) {
    if (providerEntries(provider).some((m) => m.name === text || m.id === text) || lookupModel(provider, text)) return provider;
  }
  return null;
}

export function registryTiers(): string[] {
  const tiers: string[] = [];
  for (const row of Object.values(PROVIDER_REGISTRY)) if (row.tier && !tiers.includes(row.tier)) tiers.push(row.tier);
  return tiers;
}
