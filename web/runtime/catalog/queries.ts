// Per-provider questions of the catalog: which models are listed, which count
// for live telemetry, and which is the default, cheapest, priciest, largest
// or recommended one.
import { LIVE_PROVIDERS, MODEL_CATALOG, PROXY_CAPTURE, providerEntries, type CatalogModel, type CostPer1M } from "./catalog";
import { lookupModel } from "./lookup";
import { compareModels, sortModels } from "./ordering";

export interface ModelFilter {
  includeLegacy?: boolean;
  includeDeprecated?: boolean;
  includeAliases?: boolean;
  includeRetired?: boolean;
  includeSuspended?: boolean;
  includeUnavailable?: boolean;
  includeRestricted?: boolean;
  statuses?: readonly string[];
  verifiedOnly?: boolean;
  excludeDemoFixtures?: boolean;
}

export type CatalogView = CatalogModel & { caps: string[]; recommendedFor: string[]; needsVerification: boolean };

export function toCatalogView(entry: CatalogModel): CatalogView {
  return { ...entry, caps: [...(entry.caps ?? [])], recommendedFor: [...(entry.recommendedFor ?? [])], needsVerification: Boolean(entry.needsVerification) };
}

function statusSet(filter: ModelFilter): Set<string> {
  if (filter.statuses) return new Set(filter.statuses);
  const set = new Set(["current"]);
  if (filter.includeLegacy) set.add("legacy");
  if (filter.includeDeprecated) set.add("deprecated");
  if (filter.includeAliases) set.add("alias");
  if (filter.includeRetired) set.add("retired");
  if (filter.includeSuspended || filter.includeUnavailable) set.add("suspended");
  if (filter.includeUnavailable) set.add("unavailable");
  if (filter.includeRestricted || filter.includeUnavailable) set.add("restricted");
  return set;
}

const isDemo = (entry: CatalogModel) => entry.sourceType === "demo_fixture";

export function listModels(provider: string, filter: ModelFilter = {}): CatalogModel[] {
  const statuses = statusSet(filter);
  return providerEntries(provider).filter(
    (e) => statuses.has(e.status) && !(filter.verifiedOnly && e.needsVerification) && !(filter.excludeDemoFixtures && isDemo(e)),
  );
}

export function sortedModels(provider: string, filter: ModelFilter = {}): CatalogView[] {
  return listModels(provider, filter).map(toCatalogView).sort(compareModels);
}

export function currentModels(provider: string, filter: ModelFilter = {}): CatalogView[] {
  return sortedModels(provider, { ...filter, statuses: ["current"] });
}

export function modelsWithCapability(provider: string, cap: string, filter: ModelFilter = {}): CatalogView[] {
  return sortedModels(provider, filter).filter((e) => e.caps.includes(cap));
}

export function isLiveEligibleModel(entry: CatalogModel | null | undefined): boolean {
  return !!entry && entry.status === "current" && entry.sourceType === "official_api" && !!entry.apiModelId && !entry.needsVerification;
}

function providerHolding(entry: CatalogModel): string | null {
  for (const [provider, entries] of Object.entries(MODEL_CATALOG)) {
    if (entries.some((e) => e.id === entry.id && e.apiModelId === entry.apiModelId)) return provider;
  }
  return null;
}

export function isLiveEligible(entry: CatalogModel | null | undefined, provider?: string): boolean {
  if (!entry || !isLiveEligibleModel(entry)) return false;
  const key = provider !== undefined ? String(provider).trim().toLowerCase() : providerHolding(entry);
  return key !== null && LIVE_PROVIDERS.includes(key);
}

export function liveModels(provider: string): CatalogView[] {
  if (!LIVE_PROVIDERS.includes(String(provider).trim().toLowerCase())) return [];
  return currentModels(provider).filter((e) => isLiveEligibleModel(e));
}

export const hasLiveModels = (provider: string): boolean => liveModels(provider).length > 0;
export const liveProviders = (): string[] => LIVE_PROVIDERS.filter(hasLiveModels);

function proxySupported(provider: string): boolean {
  return PROXY_CAPTURE[String(provider).trim().toLowerCase()]?.proxyCaptureTier === "SUPPORTED";
}

export function proxyModels(provider: string): CatalogView[] {
  return proxySupported(provider) ? currentModels(provider).filter((e) => isLiveEligibleModel(e)) : [];
}

export const proxyProviders = (): string[] => Object.keys(PROXY_CAPTURE).filter((p) => proxyModels(p).length > 0);

export const UNKNOWN_MODEL: CatalogView = Object.freeze({
  id: "unknown",
  name: "Unknown",
  provider: "unknown",
  apiModelId: null,
  tier: "unknown",
  caps: [],
  ctx: null,
  costPer1M: null,
  status: "unknown",
  sourceType: "unknown",
  needsVerification: true,
  recommendedFor: [],
  notes: "",
}) as CatalogView;

const verifiedNonDemo = (e: CatalogModel) => !e.needsVerification && !isDemo(e);
const priced = (e: CatalogModel): e is CatalogModel & { costPer1M: CostPer1M } =>
  !!e.costPer1M && typeof e.costPer1M.input === "number" && typeof e.costPer1M.output === "number";
const cost = (e: CatalogModel) => (e.costPer1M ? e.costPer1M.input + e.costPer1M.output : 0);

// Narrows to the verified, non-demonstration entries when there are any.
function preferVerified(entries: CatalogView[]): CatalogView[] {
  const verified = entries.filter(verifiedNonDemo);
  return verified.length > 0 ? verified : entries;
}

export function defaultModel(provider: string): CatalogView {
  const current = currentModels(provider);
  return current.find((e) => e.recommendedFor.includes("default")) ?? current.find(verifiedNonDemo) ?? current[0] ?? UNKNOWN_MODEL;
}

function extremeBy(provider: string, keep: (e: CatalogView) => boolean, better: (a: CatalogView, b: CatalogView) => number): CatalogView {
  const pool = preferVerified(currentModels(provider).filter(keep));
  if (pool.length === 0) return defaultModel(provider);
  return [...pool].sort((a, b) => better(a, b) || sortModels(a, b))[0];
}

export const cheapestModel = (provider: string) => extremeBy(provider, priced, (a, b) => cost(a) - cost(b));
export const priciestModel = (provider: string) => extremeBy(provider, priced, (a, b) => cost(b) - cost(a));
export const largestContextModel = (provider: string) =>
  extremeBy(
    provider,
    (e) => typeof e.ctx === "number",
    (a, b) => (b.ctx ?? 0) - (a.ctx ?? 0),
  );

const strongCoder = (e: CatalogView) => e.caps.includes("coding") && (e.tier === "flagship" || e.tier === "pro");

export function recommendedModel(provider: string, profile: string): CatalogView {
  const p = String(profile ?? "")
    .trim()
    .toLowerCase();
  if (p === "budget") return cheapestModel(provider);
  if (p === "priciest") return priciestModel(provider);
  if (p === "largest-context") return largestContextModel(provider);
  const current = currentModels(provider);
  const tagged = current.find((e) => e.recommendedFor.includes(p));
  if (tagged) return tagged;
  if (p === "developer") return current.find(strongCoder) ?? defaultModel(provider);
  if (p === "reasoning") return current.find((e) => e.caps.includes("reasoning")) ?? defaultModel(provider);
  return defaultModel(provider);
}

export function modelsForProfile(provider: string, profile: string): CatalogView[] {
  const p = String(profile ?? "")
    .trim()
    .toLowerCase();
  if (p === "broadside") return sortedModels(provider);
  if (p === "developer") return sortedModels(provider).filter(strongCoder);
  if (p === "reasoning") return sortedModels(provider).filter((e) => e.caps.includes("reasoning"));
  const one = recommendedModel(provider, p);
  return one === UNKNOWN_MODEL ? [] : [one];
}

export interface ModelPricing {
  provider: string;
  id: string;
  costPer1M: CostPer1M | null;
  verified: boolean;
  needsVerification: boolean;
  sourceType: string;
}

export function modelPricing(provider: string, label: string): ModelPricing {
  const key = String(provider ?? "")
    .trim()
    .toLowerCase();
  const entry = lookupModel(key, label);
  if (!entry) {
    return { provider: key, id: label || "unknown", costPer1M: null, verified: false, needsVerification: true, sourceType: "unknown" };
  }
  return {
    provider: key,
    id: entry.id,
    costPer1M: entry.costPer1M,
    verified: priced(entry) && verifiedNonDemo(entry),
    needsVerification: entry.needsVerification,
    sourceType: entry.sourceType,
  };
}
