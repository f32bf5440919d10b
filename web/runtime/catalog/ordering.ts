// How models are ordered everywhere: status first, then provider, the
// provider's own display order, evidence, tier, generation and title.
import { MODEL_CATALOG, PROVIDER_META, type CatalogModel } from "./catalog";
import { finiteOrNull } from "../json";
import { madeOnFirstUse } from "../made-on-first-use";

const collator = madeOnFirstUse(() => new Intl.Collator(undefined, { sensitivity: "base", numeric: true }));
export const compareText = (a: string, b: string): number => collator().compare(a, b);

type Orderable = Pick<CatalogModel, "id" | "name" | "status" | "sourceType" | "needsVerification" | "tier"> &
  Partial<Pick<CatalogModel, "provider" | "displayOrder" | "generation" | "canonicalId" | "releasedAt" | "costPer1M" | "ctx">>;

export function statusRank(entry: Pick<CatalogModel, "status" | "needsVerification">): number {
  switch (entry.status) {
    case "current":
      return 0;
    case "alias":
      return entry.needsVerification ? 2 : 1;
    case "legacy":
      return 3;
    case "deprecated":
      return 4;
    case "retired":
      return 5;
    case "suspended":
    case "unavailable":
    case "restricted":
      return 6;
    default:
      return 7;
  }
}

export function verificationRank(entry: Pick<CatalogModel, "sourceType" | "needsVerification">): number {
  if (!entry.needsVerification) return entry.sourceType === "official_api" ? 0 : 1;
  return entry.sourceType === "demo_fixture" ? 3 : 2;
}

const TIER_RANK: Record<string, number> = { flagship: 0, pro: 1, standard: 2, economy: 3, legacy: 4 };
export const tierRank = (tier: string): number => TIER_RANK[tier] ?? 5;

const UI_SUFFIX = /\s*\((?:ChatGPT|Gemini|Claude) UI\)\s*$/i;
export const stripUiSuffix = (name: string): string => name.replace(UI_SUFFIX, "");

function providerName(entry: Orderable): string {
  const key = entry.provider ?? "";
  return (PROVIDER_META[key]?.name ?? key).toLowerCase();
}

function canonicalEntry(entry: Orderable): CatalogModel | null {
  if (!entry.canonicalId || entry.canonicalId === entry.id) return null;
  return (MODEL_CATALOG[entry.provider ?? ""] ?? []).find((e) => e.id === entry.canonicalId) ?? null;
}

function displayTitle(entry: Orderable): string {
  const canonical = entry.status === "alias" ? canonicalEntry(entry) : null;
  return canonical ? stripUiSuffix(canonical.name) : stripUiSuffix(entry.name);
}

export function compareModels(a: Orderable, b: Orderable): number {
  return (
    statusRank(a) - statusRank(b) ||
    compareText(providerName(a), providerName(b)) ||
    (a.displayOrder ?? 999) - (b.displayOrder ?? 999) ||
    verificationRank(a) - verificationRank(b) ||
    tierRank(a.tier) - tierRank(b.tier) ||
    compareText(b.generation ?? "", a.generation ?? "") ||
    compareText(displayTitle(a), displayTitle(b)) ||
    compareText(a.id, b.id)
  );
}

export type SortMode = "default" | "name" | "model" | "provider" | "recency" | "cost-asc" | "cost-desc" | "ctx";

function releaseTime(entry: Orderable): number | null {
  const t = entry.releasedAt ? Date.parse(entry.releasedAt) : NaN;
  return Number.isFinite(t) ? t : null;
}

function firstGenerationNumber(entry: Orderable): number | null {
  const m = /\d+(?:\.\d+)?/.exec(entry.generation ?? "");
  return m ? Number(m[0]) : null;
}

function pricedAndVerified(entry: Orderable): boolean {
  const c = entry.costPer1M;
  return !!c && typeof c.input === "number" && typeof c.output === "number" && !entry.needsVerification;
}

const totalCost = (entry: Orderable): number => (entry.costPer1M ? entry.costPer1M.input + entry.costPer1M.output : 0);

function byRecency(a: Orderable, b: Orderable): number {
  const ta = releaseTime(a);
  const tb = releaseTime(b);
  if (ta !== null && tb !== null) return tb - ta;
  if (ta !== null) return -1;
  if (tb !== null) return 1;
  return (firstGenerationNumber(b) ?? -Infinity) - (firstGenerationNumber(a) ?? -Infinity) || 0;
}

function byCost(a: Orderable, b: Orderable, direction: 1 | -1): number {
  const pa = pricedAndVerified(a);
  const pb = pricedAndVerified(b);
  if (pa !== pb) return pa ? -1 : 1;
  return pa ? direction * (totalCost(a) - totalCost(b)) : 0;
}

function byContext(a: Orderable, b: Orderable): number {
  const fa = statusRank(a) <= 1;
  const fb = statusRank(b) <= 1;
  if (fa !== fb) return fa ? -1 : 1;
  const ca = finiteOrNull(a.ctx);
  const cb = finiteOrNull(b.ctx);
  if (ca !== null && cb !== null) return cb - ca;
  if (ca !== null) return -1;
  if (cb !== null) return 1;
  return 0;
}

export function sortModels(a: Orderable, b: Orderable, options: { sortBy?: SortMode | string } = {}): number {
  switch (options.sortBy) {
    case "model":
      return compareText(displayTitle(a), displayTitle(b)) || compareModels(a, b);
    case "provider":
      return compareText(providerName(a), providerName(b)) || compareModels(a, b);
    case "recency":
      return statusRank(a) - statusRank(b) || byRecency(a, b) || compareModels(a, b);
    case "cost-asc":
      return byCost(a, b, 1) || compareModels(a, b);
    case "cost-desc":
      return byCost(a, b, -1) || compareModels(a, b);
    case "ctx":
      return byContext(a, b) || compareModels(a, b);
    default:
      return compareModels(a, b);
  }
}
