// Which buckets constrain which, and the validation of a document and of a
// change to one. Checks report violation records; only assertPolicyChange
// throws.
import { bucketValueError } from "./amounts";
import { DOLLAR_WINDOWS, RATE_UNITS, bucketObject, enumerateBuckets, windowRank, type LimitBucket, type ScopePath } from "./document";
import { canonicalJson, hasOwn, isObject } from "./json";
import { normalizePolicyModel } from "./membership";
import { trimUnicodeWhitespace } from "../../../runtime/text/text-rules";

export type ViolationCode =
  | "invalid_number"
  | "ancestor_unknown"
  | "ambiguous_model"
  | "provider_unknown"
  | "hierarchy"
  | "invalid_shape"
  | "unsupported_window"
  | "unsupported_scope"
  | "legacy_mismatch";

export type LimitViolation = Partial<LimitBucket> & {
  path: ScopePath;
  code: ViolationCode | string;
  message: string;
  blockers: LimitBucket[];
  maximum?: number;
  relatedIds?: string[];
};

export const MSG_LIMITS_CONFLICT = "Limits conflict. Nothing saved.";

export class LimitsValidationError extends Error {
  readonly violations: LimitViolation[];
  constructor(violations: LimitViolation[]) {
    super(violations[0]?.message ?? MSG_LIMITS_CONFLICT);
    this.name = "LimitsValidationError";
    this.violations = violations;
  }
}

export function isLimitsValidationError(error: unknown): error is LimitsValidationError {
  return error instanceof LimitsValidationError;
}

export function limitsError(code: ViolationCode, message: string, path: ScopePath = []): LimitsValidationError {
  return new LimitsValidationError([{ path, code, message, blockers: [] }]);
}

export function isActive(bucket: LimitBucket): boolean {
  return bucket.enabled === true && bucketValueError(bucket.limit, bucket.unit) === null && (bucket.limit as number) > 0;
}

const samePath = (a: ScopePath, b: ScopePath) => a.length === b.length && a.every((part, i) => part === b[i]);
const isShape = (path: ScopePath, shape: string) => path.filter((_, i) => i % 2 === 0).join("/") === shape;

export function appliesTo(candidate: LimitBucket, target: LimitBucket): boolean {
  if (samePath(candidate.path, target.path) || candidate.path[0] === "global") return true;
  if (candidate.project !== undefined && candidate.project !== target.project) return false;
  if (candidate.provider !== undefined && !target.providers.includes(candidate.provider)) return false;
  if (candidate.model !== undefined) {
    if (target.model === undefined || normalizePolicyModel(candidate.model) !== normalizePolicyModel(target.model)) return false;
  }
  if (isShape(candidate.path, "models")) return !isShape(target.path, "models");
  if (isShape(candidate.path, "projects/models")) {
    return target.project !== undefined && target.provider !== undefined && target.model !== undefined;
  }
  if (isShape(candidate.path, "providers/models")) return target.project !== undefined && target.model !== undefined;
  return true;
}

// Same unit, and for dollars a window at least as long as the target's.
function sameMeasure(candidate: LimitBucket, target: LimitBucket): boolean {
  return candidate.unit === target.unit && windowRank(candidate.window) >= windowRank(target.window);
}

export function activeAncestors(document: unknown, target: LimitBucket): LimitBucket[] {
  return enumerateBuckets(document).filter((b) => b.id !== target.id && isActive(b) && sameMeasure(b, target) && appliesTo(b, target));
}

function hasUnknownCeiling(bucket: LimitBucket): boolean {
  return bucket.enabled !== false && (bucketValueError(bucket.limit, bucket.unit) !== null || typeof bucket.enabled !== "boolean");
}

export function unknownAncestors(document: unknown, target: LimitBucket): LimitBucket[] {
  return enumerateBuckets(document).filter((b) => b.id !== target.id && hasUnknownCeiling(b) && sameMeasure(b, target) && appliesTo(b, target));
}

// Lowest limit first, then the deeper scope, then the id.
export function byTightness(a: LimitBucket, b: LimitBucket): number {
  return (a.limit as number) - (b.limit as number) || b.path.length - a.path.length || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

function numberError(bucket: LimitBucket): string | null {
  return (
    bucketValueError(bucket.limit, bucket.unit) ??
    (bucket.warningProvided ? bucketValueError(bucket.warning, bucket.unit) : null) ??
    (typeof bucket.enabled !== "boolean" ? "Enabled must be true or false." : null) ??
    (bucket.warningProvided && (bucket.warning as number) > (bucket.limit as number) ? "Warning must not exceed its configured ceiling." : null)
  );
}

const parentPath = (bucket: LimitBucket) => bucket.path.slice(0, -2);

export function validatePolicy(document: unknown): LimitViolation[] {
  const buckets = enumerateBuckets(document);
  const violations: LimitViolation[] = [];
  const violation = (bucket: LimitBucket, code: ViolationCode, message: string, blockers: LimitBucket[] = []) => {
    const record: LimitViolation = { ...bucket, code, message, blockers };
    violations.push(record);
    return record;
  };
  for (const bucket of buckets) {
    const invalid = numberError(bucket);
    if (invalid) {
      violation(bucket, "invalid_number", invalid);
      continue;
    }
    if (!isActive(bucket)) continue;
    const unknown = unknownAncestors(document, bucket);
    if (unknown.length > 0) {
      violation(bucket, "ancestor_unknown", "An enabled ancestor has an unknown or invalid ceiling. Correct it before saving this policy.", unknown);
    }
    if (bucket.model !== undefined) {
      const parent = JSON.stringify(parentPath(bucket));
      const key = normalizePolicyModel(bucket.model);
      const aliases = buckets.filter(
        (b) =>
          b.model !== undefined && b.path.length === bucket.path.length && JSON.stringify(parentPath(b)) === parent && normalizePolicyModel(b.model) === key,
      );
      if (aliases.some((b) => b.model !== bucket.model)) {
        violation(
          bucket,
          "ambiguous_model",
          "Multiple model aliases occupy this scope. Keep one policy identity so an exact or dated alias cannot bypass it.",
        ).relatedIds = aliases.map((b) => b.id);
      }
      if (bucket.providers.length === 0) {
        violation(bucket, "provider_unknown", "Provider membership is unknown. Edit this policy under its provider before enabling it.");
      }
    }
    const lower = activeAncestors(document, bucket)
      .filter((b) => (b.limit as number) < (bucket.limit as number))
      .sort(byTightness);
    if (lower.length > 0) {
      const n = lower.length;
      violation(bucket, "hierarchy", `${bucket.label} ${bucket.window} exceeds ${n} active applicable limit${n === 1 ? "" : "s"}.`, lower).maximum = lower[0]
        .limit as number;
    }
  }
  return violations;
}

function changedBucketIds(before: unknown, after: unknown): Set<string> {
  const stored = (document: unknown) => new Map(enumerateBuckets(document).map((b) => [b.id, canonicalJson(bucketObject(document, b))]));
  const a = stored(before);
  const b = stored(after);
  const changed = new Set<string>();
  for (const [id, text] of b) if (a.get(id) !== text) changed.add(id);
  for (const id of a.keys()) if (!b.has(id)) changed.add(id);
  return changed;
}

type NodeKind = "root" | "provider" | "model" | "project" | "projectProvider";

const CHILD_SCOPES: Record<NodeKind, Partial<Record<string, NodeKind>>> = {
  root: { providers: "provider", models: "model", projects: "project" },
  provider: { models: "model" },
  model: {},
  project: { providers: "projectProvider", models: "model" },
  projectProvider: { models: "model" },
};

const differs = (a: unknown, b: unknown) => JSON.stringify(a) !== JSON.stringify(b);

function shapeViolations(before: unknown, after: unknown): LimitViolation[] {
  const out: LimitViolation[] = [];
  const add = (path: ScopePath, code: ViolationCode, message: string) => out.push({ path, code, message, blockers: [] });

  const walkBuckets = (before: Record<string, unknown>, node: Record<string, unknown>, path: ScopePath) => {
    if (hasOwn(node, "budget") && differs(before.budget, node.budget)) {
      if (!isObject(node.budget)) add(path, "invalid_shape", "Budget must be an object.");
      else {
        for (const [window, bucket] of Object.entries(node.budget)) {
          if (!differs(isObject(before.budget) ? before.budget[window] : undefined, bucket)) continue;
          if (!(DOLLAR_WINDOWS as readonly string[]).includes(window)) add(path, "unsupported_window", `${window} is not a supported dollar window.`);
          else if (!isObject(bucket)) add(path, "invalid_shape", "A budget bucket must be an object.");
        }
      }
    }
    for (const unit of RATE_UNITS) {
      if (!hasOwn(node, unit) || !differs(before[unit], node[unit])) continue;
      const member = node[unit];
      if (!isObject(member) || (hasOwn(member, "minute") && !isObject(member.minute))) {
        add(path, "invalid_shape", `${unit} must be a per-minute bucket object.`);
      } else if (hasOwn(member, "minute") && ["enabled", "limit", "warning"].some((k) => hasOwn(member, k))) {
        add(path, "invalid_shape", `${unit} cannot mix a per-minute wrapper with direct fields.`);
      }
    }
  };

  const walk = (beforeNode: unknown, node: unknown, path: ScopePath, kind: NodeKind) => {
    if (!isObject(node)) {
      add(path.slice(0, -2), "invalid_shape", "Limits must be objects.");
      return;
    }
    const prior = isObject(beforeNode) ? beforeNode : {};
    if (kind === "root") {
      if (hasOwn(node, "global") && differs(prior.global, node.global)) {
        if (!isObject(node.global)) add(["global"], "invalid_shape", "Limits must be objects.");
        else walkBuckets(isObject(prior.global) ? prior.global : {}, node.global, ["global"]);
      }
    } else {
      walkBuckets(prior, node, path);
      if (hasOwn(node, "global") && differs(prior.global, node.global)) add(path, "unsupported_scope", "global is only the top-level scope.");
    }
    for (const name of ["providers", "models", "projects"]) {
      if (!hasOwn(node, name) || !differs(prior[name], node[name])) continue;
      const map = node[name];
      const childKind = CHILD_SCOPES[kind][name];
      if (!isObject(map)) add(path, "invalid_shape", `${name} must be an object.`);
      else if (!childKind) add(path, "unsupported_scope", `${name} is not an enforced child scope here.`);
      else {
        const priorMap = isObject(prior[name]) ? (prior[name] as Record<string, unknown>) : {};
        for (const [id, child] of Object.entries(map)) {
          if (!differs(priorMap[id], child)) continue;
          if (trimUnicodeWhitespace(id) === "" || trimUnicodeWhitespace(id) !== id) {
            add([...path, name], "invalid_shape", "Scope identifiers must be nonempty and trimmed.");
            continue;
          }
          walk(priorMap[id], child, [...path, name, id], childKind);
        }
      }
    }
  };

  if (differs(before, after)) walk(before, after, [], "root");
  return out;
}

export function validatePolicyChange(before: unknown, after: unknown): LimitViolation[] {
  const changed = changedBucketIds(before, after);
  const kept = validatePolicy(after).filter(
    (v) => (v.id !== undefined && changed.has(v.id)) || v.blockers.some((b) => changed.has(b.id)) || (v.relatedIds ?? []).some((id) => changed.has(id)),
  );
  return [...kept, ...shapeViolations(before, after)];
}

export function assertPolicyChange<T>(before: unknown, after: T): T {
  const violations = validatePolicyChange(before, after);
  if (violations.length > 0) throw new LimitsValidationError(violations);
  return after;
}
