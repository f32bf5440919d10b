// The provider and model catalog: plain frozen data shared with the local
// service (which reads the same JSON file for its prices), so pages and
// service never disagree on a price. Nothing here talks to the backend.
import data from "./catalog-data.json";
import { isObject } from "../json";

export type ModelSourceType = "official_api" | "ui_alias" | "dom_observed" | "demo_fixture" | "local_runtime" | "unknown";
export type ModelStatus = "current" | "legacy" | "deprecated" | "alias" | "suspended" | "restricted" | "unavailable" | "retired" | "unknown";
export type ModelTier = "flagship" | "pro" | "standard" | "economy" | "legacy";
export type ModelCapability = "reasoning" | "coding" | "vision" | "tools" | "audio" | "search";
export type RecommendedUse = "default" | "developer" | "reasoning" | "budget" | "priciest";

// US dollars per million tokens.
export interface CostPer1M {
  input: number;
  output: number;
  cachedInput?: number;
}

export interface CatalogModel {
  id: string;
  name: string;
  provider: string;
  apiModelId: string | null;
  canonicalId?: string;
  versionUnknown?: boolean;
  family?: string;
  generation?: string;
  tier: ModelTier | string;
  caps: string[];
  specialist?: string;
  ctx: number | null;
  maxInput?: number | null;
  maxOutput?: number | null;
  costPer1M: CostPer1M | null;
  pricingNote?: string;
  modalities?: { input: string[]; output: string[] };
  endpoints?: string[];
  reasoningEfforts?: string[];
  defaultReasoningEffort?: string;
  aliases?: string[];
  routingAliases?: string[];
  domLabelAliases?: string[];
  geminiAppLabelAliases?: string[];
  aiStudioLabelAliases?: string[];
  thinkingModeAliases?: string[];
  limitAliases?: string[];
  billingAliases?: string[];
  googleRouteModelId?: string;
  status: ModelStatus | string;
  sourceType: ModelSourceType | string;
  needsVerification: boolean;
  verifiedAt?: string;
  releasedAt?: string;
  availability?: "preview" | "public_preview" | "general" | string;
  entitlement?: string;
  displayOrder?: number;
  recommendedFor?: string[];
  notes: string;
  sourceUrl?: string;
}

export interface ProviderMeta {
  key: string;
  name: string;
  color: string;
  accent: string;
  icon: string;
  tier: string;
}

export interface ProxyCaptureRow {
  provider: string;
  orgSync: boolean;
  proxyCapture: boolean;
  proxyCaptureTier: "SUPPORTED" | "PARTIAL" | string;
  proxyBasePath: string;
  proxySnippet: string;
}

function deepFreeze<T>(value: T): T {
  if ((isObject(value) || Array.isArray(value)) && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const child of Object.values(value)) deepFreeze(child);
  }
  return value;
}

export const MODEL_SOURCE_TYPES = deepFreeze([...data.sourceTypes]) as readonly ModelSourceType[];
export const MODEL_STATUSES = deepFreeze([...data.statuses]) as readonly ModelStatus[];
export const LIVE_PROVIDERS = deepFreeze([...data.liveProviders]) as readonly string[];

const providerUrls = new Map(data.providers.map((p) => [p.key, p.sourceUrl]));

export const PROVIDER_META: Readonly<Record<string, Readonly<ProviderMeta>>> = deepFreeze(
  Object.fromEntries(data.providers.map(({ key, name, color, accent, icon, tier }) => [key, { key, name, color, accent, icon, tier }])),
);

// The data file leaves out what every entry shares (its provider's page, the
// common note, the values of `entryDefaults`) and names a note many entries
// share by its key in `sharedNotes`; the loaded entries carry them all.
type Defaulted = "apiModelId" | "tier" | "ctx" | "costPer1M" | "status" | "sourceType" | "needsVerification";
type StoredModel = Omit<CatalogModel, "provider" | "notes" | Defaulted> &
  Partial<Pick<CatalogModel, Defaulted>> & { notes?: string; sharedNote?: keyof typeof data.sharedNotes };

export const MODEL_CATALOG: Readonly<Record<string, readonly CatalogModel[]>> = deepFreeze(
  Object.fromEntries(
    Object.entries(data.models as Record<string, StoredModel[]>).map(([provider, entries]) => [
      provider,
      entries.map(({ sharedNote, ...e }) => ({
        ...data.entryDefaults,
        ...e,
        provider,
        notes: e.notes ?? (sharedNote ? data.sharedNotes[sharedNote] : data.defaultNotes),
        sourceUrl: e.sourceUrl ?? providerUrls.get(provider),
      })),
    ]),
  ),
);

export const PROXY_CAPTURE: Readonly<Record<string, Readonly<ProxyCaptureRow>>> = deepFreeze(
  Object.fromEntries(data.proxyCapture.map((row) => [row.provider, row])),
);

export function catalogProviders(): string[] {
  return Object.keys(MODEL_CATALOG);
}

export function providerEntries(provider: string): readonly CatalogModel[] {
  return (
    MODEL_CATALOG[
      String(provider ?? "")
        .trim()
        .toLowerCase()
    ] ?? []
  );
}
