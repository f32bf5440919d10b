// Read helpers over a provider state, for the views.
import type { ProviderState } from "./seeds";
import { modelSlug } from "./seeds";

export const isProviderActive = (s: ProviderState, id: string) => s.activeProviders.includes(id);
export const isModelActive = (s: ProviderState, provider: string, model: string) => (s.activeModels[provider] ?? []).includes(model);
export const getActiveModels = (s: ProviderState, provider: string): string[] => s.activeModels[provider] ?? [];
export const getApiKey = (s: ProviderState, provider: string): string => s.apiKeys[provider] ?? "";
export const getLimit = (s: ProviderState, key: string) => s.limits[key] ?? { limit: 10, warning: 8 };
export const isUnlimited = (s: ProviderState, key: string): boolean => s.unlimitedFlags[key] === true;
export const getSliderMax = (s: ProviderState, key: string, fallback = 200): number => s.sliderMaxes[key] || fallback;
export const modelFlagKey = (model: string) => `model::${modelSlug(model)}`;
