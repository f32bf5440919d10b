// What a model and a provider look like on screen: titles, the alias line,
// badges, provider colours and the registry of providers with their models.
import { LIVE_PROVIDERS, MODEL_CATALOG, PROVIDER_META, type CatalogModel, type ProviderMeta } from "./catalog";
import { currentModels, isLiveEligible, type CatalogView } from "./queries";
import { madeOnFirstUse } from "../made-on-first-use";

export interface ModelBadge {
  kind: string;
  label: string;
}

export interface ModelPresentation {
  primaryTitle: string;
  secondaryLabel: string | null;
  canonicalTitle: string;
  aliasTitle: string;
  sourceAliasLabel: string | null;
  rawObservedModel: string | null;
  observedLiveRaw: boolean;
  liveEligible: boolean;
  catalogStatus: string;
  catalogSourceType: string;
  badges: ModelBadge[];
}

// Entries and observed records alike: the catalog fields plus what a caller
// observed about the model.
export type PresentableModel = Partial<CatalogModel> & {
  providerKey?: string;
  displayName?: string;
  rawLabel?: string;
  raw?: string;
  observedLiveRawModel?: string;
  rawObservedModel?: string;
  observedLiveRaw?: boolean;
  observedRaw?: boolean;
  catalogDisplayName?: string;
};

export interface PresentationOptions {
  provider?: string;
  observedLiveRawModel?: string;
  observedLiveRaw?: boolean;
}

const UI_SUFFIX = /\s*\((ChatGPT UI|Gemini UI|Claude UI)\)\s*$/i;
const UI_NAMES: Record<string, string> = { openai: "ChatGPT UI", google: "Gemini UI", anthropic: "Claude UI" };

const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v.trim() : null);

function splitUiSuffix(label: string): { title: string; suffix: string | null } {
  const m = UI_SUFFIX.exec(label);
  return m ? { title: label.slice(0, m.index), suffix: m[1] } : { title: label, suffix: null };
}

function findEntry(provider: string, id: string): CatalogModel | null {
  return (MODEL_CATALOG[provider] ?? []).find((e) => e.id === id) ?? null;
}

export function modelPresentation(entry: PresentableModel, options: PresentationOptions = {}): ModelPresentation {
  const provider = String(options.provider ?? entry.providerKey ?? entry.provider ?? "")
    .trim()
    .toLowerCase();
  const rawObserved = text(options.observedLiveRawModel) ?? text(entry.observedLiveRawModel) ?? text(entry.rawObservedModel);
  const observed = rawObserved !== null || Boolean(options.observedLiveRaw || entry.observedLiveRaw || entry.observedRaw);

  const label = text(entry.displayName) ?? text(entry.name) ?? text(entry.rawLabel) ?? text(entry.raw) ?? text(entry.id) ?? rawObserved ?? "Unknown";
  const { title: labelTitle, suffix } = splitUiSuffix(label);
  const canonical = entry.canonicalId && entry.canonicalId !== entry.id ? findEntry(provider, entry.canonicalId) : null;
  const canonicalTitle = canonical ? splitUiSuffix(canonical.name).title : labelTitle;
  const isUiAlias = entry.sourceType === "ui_alias";
  const sourceAliasLabel = suffix ?? (isUiAlias ? (UI_NAMES[provider] ?? "Web/UI") : null);
  const primaryTitle = (observed && rawObserved) || (canonical ? canonicalTitle : labelTitle) || "Unknown";

  let secondaryLabel: string | null = null;
  if (observed) {
    const catalogTitle = text(entry.catalogDisplayName) ?? (labelTitle !== rawObserved ? labelTitle : canonicalTitle);
    if (catalogTitle && catalogTitle !== rawObserved) secondaryLabel = `Catalog: ${catalogTitle}`;
  } else if (isUiAlias) {
    secondaryLabel = `${sourceAliasLabel ?? "Web/UI"} alias${labelTitle !== primaryTitle ? `: ${labelTitle}` : ""}`;
  } else if (text(entry.rawLabel) && entry.rawLabel !== primaryTitle) {
    secondaryLabel = `Observed label: ${entry.rawLabel}`;
  }

  const liveEligible = isLiveEligible(entry as CatalogModel, provider || undefined);
  const status = String(entry.status ?? "unknown");
  const sourceType = String(entry.sourceType ?? "unknown");
  const badges: ModelBadge[] = [];
  if (observed) badges.push({ kind: "observed-raw-live", label: "Observed raw Live" });
  if (liveEligible) badges.push({ kind: "live-eligible", label: "Live eligible" });
  if (status === "suspended" || status === "unavailable" || status === "restricted") {
    badges.push({ kind: "unavailable-suspended", label: status === "restricted" ? "Restricted access" : "Unavailable / suspended" });
  }
  if (entry.availability === "preview") badges.push({ kind: "preview", label: "Preview" });
  if (isUiAlias) badges.push({ kind: "web-ui-alias", label: "Web/UI alias" });
  const liveEligibleElsewhere =
    !LIVE_PROVIDERS.includes(provider) && status === "current" && sourceType === "official_api" && !!entry.apiModelId && !entry.needsVerification;
  if (liveEligibleElsewhere) badges.push({ kind: "api-not-integrated", label: "API available, not Vexa-integrated" });
  if (sourceType === "demo_fixture" && !liveEligible) badges.push({ kind: "demo-sandbox", label: "Demo-only / Sandbox" });
  if (entry.needsVerification) badges.push({ kind: "needs-verification", label: "Needs verification" });
  if (status === "legacy" || status === "deprecated" || status === "retired") badges.push({ kind: "legacy-retired", label: "Legacy / retired" });
  if (!liveEligible && badges.length === 0) badges.push({ kind: "not-live", label: "Not Live-eligible" });

  return {
    primaryTitle,
    secondaryLabel,
    canonicalTitle,
    aliasTitle: labelTitle,
    sourceAliasLabel,
    rawObservedModel: rawObserved,
    observedLiveRaw: observed,
    liveEligible,
    catalogStatus: status,
    catalogSourceType: sourceType,
    badges,
  };
}

export interface ProviderRegistryRow extends ProviderMeta {
  models: CatalogView[];
}

// Each row's models are ordered when first read: the ordering compares texts
// with a collator, which the engine builds from its locale data, and made at
// module load it would be paid before the first window shows anything.
function registryRow(meta: ProviderMeta): Readonly<ProviderRegistryRow> {
  const models = madeOnFirstUse(() => currentModels(meta.key));
  return Object.freeze({
    ...meta,
    get models() {
      return models();
    },
  });
}

export const PROVIDER_REGISTRY: Readonly<Record<string, Readonly<ProviderRegistryRow>>> = Object.freeze(
  Object.fromEntries(Object.values(PROVIDER_META).map((meta) => [meta.key, registryRow(meta)])),
);

export interface ProviderDisplay {
  providerKey: string;
  name: string;
  color: string;
  accent: string;
  icon: string;
  tier: string;
  models: CatalogView[];
  isKnownProvider: boolean;
}

const titleCase = (word: string) => (word ? word[0].toUpperCase() + word.slice(1) : word);

export function providerDisplay(key: unknown, registry: Readonly<Record<string, Readonly<ProviderRegistryRow>>> = PROVIDER_REGISTRY): ProviderDisplay {
  const k = String(key ?? "")
    .trim()
    .toLowerCase();
  const row = registry[k];
  if (row) {
    return {
      providerKey: k,
      name: row.name || titleCase(k),
      color: row.color,
      accent: row.accent || row.color,
      icon: row.icon || k.charAt(0).toUpperCase(),
      tier: row.tier || "Unknown",
      models: row.models ?? [],
      isKnownProvider: true,
    };
  }
  const words = k.split(/[-_\s]+/).filter(Boolean);
  return {
    providerKey: k || "unknown",
    name: words.length ? words.map(titleCase).join(" ") : "Unknown provider",
    color: "#64748B",
    accent: "#94A3B8",
    icon: "?",
    tier: "Unknown",
    models: [],
    isKnownProvider: false,
  };
}

export function providerColor(key: unknown): string {
  return providerDisplay(key).color;
}
