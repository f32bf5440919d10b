// What a bucket effectively allows, how broad a bucket is in words, and the
// per-bucket difference between two documents (what a review shows and what
// a save declares).
import { bucketAt, enumerateBuckets, type BucketRef, type LimitBucket } from "./document";
import { activeAncestors, byTightness, isActive, unknownAncestors } from "./validate";
import { bucketValueError } from "./amounts";
import { canonicalJson } from "./json";

export interface EffectiveCeiling {
  kind: "bounded" | "unlimited" | "unknown";
  value: number | null;
  limitedBy: LimitBucket | null;
  unknown: LimitBucket[];
}

export function effectiveCeiling(document: unknown, ref: BucketRef): EffectiveCeiling {
  const bucket = bucketAt(document, ref);
  const selfUnknown = bucket.enabled !== false && (bucketValueError(bucket.limit, bucket.unit) !== null || typeof bucket.enabled !== "boolean");
  const ancestors = unknownAncestors(document, bucket);
  if (selfUnknown || ancestors.length > 0) {
    return { kind: "unknown", value: null, limitedBy: null, unknown: selfUnknown ? [bucket, ...ancestors] : ancestors };
  }
  const candidates = activeAncestors(document, bucket);
  if (isActive(bucket)) candidates.push(bucket);
  if (candidates.length === 0) return { kind: "unlimited", value: null, limitedBy: null, unknown: [] };
  const lowest = [...candidates].sort(byTightness)[0];
  return { kind: "bounded", value: lowest.limit as number, limitedBy: lowest.id === bucket.id ? null : lowest, unknown: [] };
}

// The value for comparisons: infinity when unlimited, null when unknown.
export function ceilingNumber(ceiling: EffectiveCeiling): number | null {
  if (ceiling.kind === "unlimited") return Infinity;
  return ceiling.kind === "bounded" ? ceiling.value : null;
}

export function bucketBreadth(bucket: Pick<LimitBucket, "path" | "project" | "provider" | "model">): string {
  const { project, provider, model } = bucket;
  if (bucket.path[0] === "global") return "Shared by all projects, providers and models";
  if (project === undefined) {
    if (provider !== undefined && model !== undefined) return `Shared by ${model} via ${provider} in every project`;
    if (model !== undefined) return `Shared by ${model} in every project`;
    return `Shared by every project using ${provider}`;
  }
  if (provider !== undefined && model !== undefined) return `Only ${model} via ${provider} in ${project}`;
  if (model !== undefined) return `${model} on every provider in ${project}`;
  if (provider !== undefined) return `Every ${provider} model in ${project}`;
  return `Every provider and model in ${project}`;
}

export interface BucketValues {
  enabled: unknown;
  limit: unknown;
  warning: unknown;
}

export type PolicyChange = LimitBucket & { before: BucketValues | null; after: BucketValues | null };

export interface DeclaredChange {
  id: string;
  after: BucketValues | null;
}

const valuesOf = (bucket: LimitBucket): BucketValues => ({ enabled: bucket.enabled, limit: bucket.limit, warning: bucket.warning });

export function diffPolicies(before: unknown, after: unknown): PolicyChange[] {
  const prior = new Map(enumerateBuckets(before).map((b) => [b.id, b]));
  const changes: PolicyChange[] = [];
  const seen = new Set<string>();
  for (const bucket of enumerateBuckets(after)) {
    seen.add(bucket.id);
    const old = prior.get(bucket.id);
    const a = valuesOf(bucket);
    const b = old ? valuesOf(old) : null;
    if (!b || canonicalJson(a) !== canonicalJson(b)) changes.push({ ...bucket, before: b, after: a });
  }
  for (const [id, old] of prior) if (!seen.has(id)) changes.push({ ...old, before: valuesOf(old), after: null });
  return changes;
}

export function declaredChanges(changes: PolicyChange[]): DeclaredChange[] {
  return changes.map((c) => ({ id: c.id, after: c.after }));
}

export function declarationsEqual(a: DeclaredChange[], b: DeclaredChange[]): boolean {
  const sort = (list: DeclaredChange[]) => [...list].sort((x, y) => (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
  return canonicalJson(sort(a)) === canonicalJson(sort(b));
}
