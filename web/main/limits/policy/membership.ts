// Which providers serve a model label, for deciding which provider limits
// constrain a model limit. Labels arrive as catalog ids, display names and API
// identifiers in several spellings, so they are compared after one
// normalisation; spellings that normalise alike pool their providers. The
// rows live in membership-data.json, which the service embeds whole, and the
// normalisation is the service's own (membership-cases.json holds both to it).
import { asciiLowerCase, trimUnicodeWhitespace } from "../../../runtime/text/text-rules";
import data from "./membership-data.json";

const MEMBERSHIP_ROWS: ReadonlyArray<{ readonly providers: readonly string[]; readonly labels: readonly string[] }> = data.rows;

// Unicode white space trimmed, ASCII lower-cased; inside the label only ASCII
// blanks and underscores count as separators.
export function normalizePolicyModel(label: unknown): string {
  let text = asciiLowerCase(trimUnicodeWhitespace(String(label ?? "")));
  if (text.startsWith("models/")) text = text.slice("models/".length);
  for (let i = 0; i < 2; i += 1) text = text.replace(/-preview(?:-?\d{2,4})?$/, "");
  text = text.replace(/-(?:latest|stable|exp)(?:-?\d+)?$/, "");
  text = text.replace(/-\d{4}-\d{2}-\d{2}$/, "");
  text = text.replace(/-\d{4,8}(?:-\d{2,4})?$/, "");
  text = text.replace(/\.(?=\d)/g, "-");
  text = text.replace(/[\t\n\v\f\r _]+/g, "-");
  text = text.replace(/-+/g, "-");
  return text.replace(/^-+|-+$/g, "");
}

function buildMembership(): Map<string, readonly string[]> {
  const pooled = new Map<string, Set<string>>();
  for (const { providers, labels } of MEMBERSHIP_ROWS) {
    for (const label of labels) {
      const key = normalizePolicyModel(label);
      const set = pooled.get(key) ?? new Set<string>();
      for (const provider of providers) set.add(provider);
      pooled.set(key, set);
    }
  }
  return new Map([...pooled].map(([key, set]) => [key, Object.freeze([...set].sort())]));
}

// Normalised label -> sorted provider keys.
export const MODEL_PROVIDER_MEMBERSHIP: ReadonlyMap<string, readonly string[]> = buildMembership();

export const KNOWN_POLICY_PROVIDERS: ReadonlySet<string> = new Set([...MODEL_PROVIDER_MEMBERSHIP.values()].flat());

export function modelProviders(label: unknown): readonly string[] {
  return MODEL_PROVIDER_MEMBERSHIP.get(normalizePolicyModel(label)) ?? [];
}
