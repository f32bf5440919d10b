// Maps any observed model label to its catalog entry through one index built
// at load: id, API id, name and every alias, normalised, per provider.
import { asciiLowerCase, trimUnicodeWhitespace } from "../text/text-rules";
import { MODEL_CATALOG, type CatalogModel } from "./catalog";

// The service's price table reads labels by the same rule (label-cases.json).
export function normalizeModelLabel(text: unknown): string {
  let key = asciiLowerCase(trimUnicodeWhitespace(String(text ?? "")));
  if (key.startsWith("models/")) key = key.slice("models/".length);
  else key = key.replace(/^(?:(?:publishers|google|models)\/)+/, "");
  return key.replace(/\./g, "-").replace(/[\t\n\v\f\r ]+/g, "-");
}

const ALIAS_FIELDS = [
  "aliases",
  "routingAliases",
  "domLabelAliases",
  "geminiAppLabelAliases",
  "aiStudioLabelAliases",
  "limitAliases",
  "billingAliases",
] as const;

function buildIndex(): Map<string, CatalogModel> {
  const index = new Map<string, CatalogModel>();
  for (const [provider, entries] of Object.entries(MODEL_CATALOG)) {
    for (const entry of entries) {
      const labels: unknown[] = [entry.id, entry.apiModelId, entry.name];
      for (const field of ALIAS_FIELDS) labels.push(...(entry[field] ?? []));
      for (const label of labels) {
        if (typeof label !== "string") continue;
        const key = normalizeModelLabel(label);
        if (key !== "") index.set(`${provider}:${key}`, entry);
      }
    }
  }
  return index;
}

const LABEL_INDEX = buildIndex();

export function labelIndexSize(): number {
  return LABEL_INDEX.size;
}

export function lookupModel(provider: unknown, label: unknown): CatalogModel | null {
  const key = normalizeModelLabel(label);
  if (key === "") return null;
  return (
    LABEL_INDEX.get(
      `${String(provider ?? "")
        .trim()
        .toLowerCase()}:${key}`,
    ) ?? null
  );
}

export interface ModelIdentity {
  provider: string;
  id: string;
  canonicalId: string | null;
  versionUnknown: boolean;
  apiModelId: string | null;
  displayName: string;
  status: string;
  sourceType: string;
  needsVerification: boolean;
  raw: string;
}

export function resolveModelIdentity(provider: unknown, raw: unknown, options: { sourceType?: string } = {}): ModelIdentity {
  const providerKey = String(provider ?? "")
    .trim()
    .toLowerCase();
  const rawText = typeof raw === "string" ? raw.trim() : raw == null ? "" : String(raw);
  const entry = lookupModel(providerKey, rawText);
  if (!entry) {
    return {
      provider: providerKey,
      id: rawText || "unknown",
      canonicalId: null,
      versionUnknown: false,
      apiModelId: null,
      displayName: rawText || "Unknown",
      status: "unknown",
      sourceType: options.sourceType ?? "unknown",
      needsVerification: true,
      raw: rawText,
    };
  }
  const observedOnPage = options.sourceType === "dom_observed";
  return {
    provider: providerKey,
    id: entry.id,
    canonicalId: entry.versionUnknown ? null : (entry.canonicalId ?? entry.id),
    versionUnknown: Boolean(entry.versionUnknown),
    // A label read from a page proves no API identity unless the entry is one.
    apiModelId: observedOnPage && entry.sourceType !== "official_api" ? null : entry.apiModelId,
    displayName: entry.name,
    status: entry.status,
    sourceType: observedOnPage ? "dom_observed" : entry.sourceType,
    needsVerification: entry.needsVerification,
    raw: rawText,
  };
}
