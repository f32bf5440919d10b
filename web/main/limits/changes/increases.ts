// Raising a limit together with every enabled limit above it that would
// otherwise block it, and resolving the hierarchy conflicts of a draft or a
// stored policy. Paused limits stay paused, nothing is lowered unless the
// user picks "match_effective", and every result is a new document plus its
// per-bucket difference so it can be reviewed before anything is written.
import {
  activeAncestors,
  bucketAt,
  bucketBreadth,
  bucketObject,
  bucketValueError,
  byTightness,
  ceilingNumber,
  cloneJson,
  diffPolicies,
  effectiveCeiling,
  enumerateBuckets,
  isEnforceableRef,
  refOf,
  setBucket,
  validatePolicy,
  validatePolicyChange,
  type BucketRef,
  type EffectiveCeiling,
  type LimitBucket,
  type LimitPolicy,
  type LimitViolation,
  type PolicyChange,
} from "../policy/index";

export type RequiredIncrease = LimitBucket & {
  current: number;
  proposed: number;
  requiredBy: string[];
  reason: string;
  breadth: string;
};

export type AffectedLimit = LimitBucket & { current: number; proposed: number };

export interface IncreaseProposal {
  status: "ready" | "noop" | "refused";
  target: LimitBucket;
  requested: number;
  before: EffectiveCeiling;
  after?: EffectiveCeiling;
  changes: RequiredIncrease[];
  affected: AffectedLimit[];
  diff: PolicyChange[];
  otherEdits: PolicyChange[];
  refusals: LimitViolation[];
  proposed: LimitPolicy | null;
}

const refusal = (target: LimitBucket, code: string, message: string): LimitViolation => ({ ...target, code, message, blockers: [] });

export function raiseBlockingParents(
  document: LimitPolicy,
  targets: BucketRef[],
  baseline: LimitPolicy = document,
): { proposed: LimitPolicy; changes: RequiredIncrease[] } {
  let proposed = cloneJson(document);
  const raised = new Map<string, { requiredBy: string[]; current: number }>();
  const queue = targets.map((t) => bucketAt(proposed, t));
  while (queue.length > 0) {
    const need = queue.shift()!;
    const level = need.limit as number;
    for (const parent of activeAncestors(proposed, need)) {
      if ((parent.limit as number) >= level) continue;
      const entry = raised.get(parent.id) ?? {
        requiredBy: [],
        current: (bucketObject(baseline, parent) ? bucketAt(baseline, parent).limit : parent.limit) as number,
      };
      const by = `${need.label} ${need.window}`;
      if (!entry.requiredBy.includes(by)) entry.requiredBy.push(by);
      raised.set(parent.id, entry);
      proposed = setBucket(proposed, parent, { ...bucketObject(proposed, parent), limit: level });
      queue.push(bucketAt(proposed, parent));
    }
  }
  const changes = enumerateBuckets(proposed)
    .filter((b) => raised.has(b.id))
    .sort(byTightness)
    .map((b): RequiredIncrease => {
      const { requiredBy, current } = raised.get(b.id)!;
      return { ...b, current, proposed: b.limit as number, requiredBy, reason: `Must be at least ${requiredBy.join(" and ")}`, breadth: bucketBreadth(b) };
    });
  return { proposed, changes };
}

export function affectedLimits(before: LimitPolicy, after: LimitPolicy, excludedIds: Iterable<string>): AffectedLimit[] {
  const excluded = new Set(excludedIds);
  const out: AffectedLimit[] = [];
  for (const bucket of enumerateBuckets(after)) {
    if (excluded.has(bucket.id)) continue;
    const current = ceilingNumber(effectiveCeiling(before, bucket));
    const proposed = ceilingNumber(effectiveCeiling(after, bucket));
    if (current !== null && proposed !== null && proposed > current) out.push({ ...bucket, current, proposed });
  }
  return out;
}

export function requestIncrease(
  document: LimitPolicy,
  ref: BucketRef,
  requested: number,
  { baseline = document }: { baseline?: LimitPolicy } = {},
): IncreaseProposal {
  const stored = bucketAt(document, ref);
  const refused = (violation: LimitViolation): IncreaseProposal => ({
    status: "refused",
    target: stored,
    requested,
    before: effectiveCeiling(baseline, ref),
    changes: [],
    affected: [],
    diff: [],
    otherEdits: [],
    refusals: [violation],
    proposed: null,
  });
  if (!isEnforceableRef(ref)) return refused(refusal(stored, "unsupported_scope", "This is not an enforced limit scope."));
  const requestError = bucketValueError(requested, ref.unit);
  if (requestError) return refused(refusal(stored, "invalid_number", requestError));
  const object = bucketObject(document, ref) ?? {};
  const warning = object.warning === undefined ? 0 : object.warning;
  if (bucketValueError(warning, ref.unit)) return refused(refusal(stored, "invalid_number", "Correct this policy’s warning first."));

  const edited = setBucket(document, ref, { ...object, enabled: true, limit: requested, warning: Math.min(warning as number, requested) });
  const { proposed, changes } = raiseBlockingParents(edited, [ref], baseline);
  const refusals = validatePolicyChange(baseline, proposed);
  const target = bucketAt(proposed, ref);
  if (refusals.length > 0) return { ...refused(refusals[0]), target, refusals };
  const diff = diffPolicies(baseline, proposed);
  const planned = new Set([target.id, ...changes.map((c) => c.id)]);
  return {
    status: diff.length > 0 ? "ready" : "noop",
    target,
    requested,
    before: effectiveCeiling(baseline, ref),
    after: effectiveCeiling(proposed, ref),
    changes,
    affected: affectedLimits(baseline, proposed, planned),
    diff,
    otherEdits: diff.filter((c) => !planned.has(c.id)),
    refusals: [],
    proposed,
  };
}

export interface DraftTarget {
  target: LimitBucket;
  requested: number;
  before: EffectiveCeiling;
  now: EffectiveCeiling;
  after: EffectiveCeiling;
}

export interface DraftResolution {
  status: "none" | "ready" | "refused";
  targets: DraftTarget[];
  changes: RequiredIncrease[];
  affected: AffectedLimit[];
  diff: PolicyChange[];
  otherEdits: PolicyChange[];
  refusals: LimitViolation[];
  proposed: LimitPolicy | null;
}

export function resolveRequiredIncreases(draft: LimitPolicy, baseline: LimitPolicy): DraftResolution {
  const changed = new Set(diffPolicies(baseline, draft).map((c) => c.id));
  const violations = validatePolicyChange(baseline, draft);
  const targets = violations.filter((v) => v.code === "hierarchy" && v.id !== undefined && changed.has(v.id)) as Array<LimitViolation & LimitBucket>;
  const refs = targets.map(refOf);
  const { proposed, changes } = raiseBlockingParents(draft, refs, baseline);
  const refusals = targets.length > 0 ? validatePolicyChange(baseline, proposed) : violations;
  const diff = diffPolicies(baseline, proposed);
  const planned = new Set([...targets.map((t) => t.id), ...changes.map((c) => c.id)]);
  const status = targets.length === 0 ? "none" : refusals.length > 0 ? "refused" : "ready";
  return {
    status,
    targets: refs.map((r) => ({
      target: bucketAt(proposed, r),
      requested: bucketAt(draft, r).limit as number,
      before: effectiveCeiling(baseline, r),
      now: effectiveCeiling(draft, r),
      after: effectiveCeiling(proposed, r),
    })),
    changes,
    affected: affectedLimits(baseline, proposed, planned),
    diff,
    otherEdits: diff.filter((c) => !planned.has(c.id)),
    refusals,
    proposed: status === "ready" ? proposed : null,
  };
}

export type ConflictStrategy = "match_effective" | "raise_parents";

export interface ConflictResolution {
  strategy: ConflictStrategy;
  status: "ready" | "noop" | "refused";
  diff: PolicyChange[];
  refusals: LimitViolation[];
  manual: LimitViolation[];
  affected: AffectedLimit[];
  effectiveChanges: LimitBucket[];
  spendIncrease: boolean;
  proposed: LimitPolicy | null;
}

export function resolveConflicts(document: LimitPolicy, strategy: ConflictStrategy | string): ConflictResolution {
  if (strategy !== "match_effective" && strategy !== "raise_parents") throw new Error("Unknown resolution strategy.");
  let copy = cloneJson(document);
  for (const bucket of enumerateBuckets(copy)) {
    const validLimit = bucketValueError(bucket.limit, bucket.unit) === null;
    if (
      validLimit &&
      bucket.warningProvided &&
      bucketValueError(bucket.warning, bucket.unit) === null &&
      (bucket.warning as number) > (bucket.limit as number)
    ) {
      copy = setBucket(copy, bucket, { ...bucketObject(copy, bucket), warning: bucket.limit });
    }
  }
  const setAside = new Set<string>();
  const rounds = enumerateBuckets(copy).length ** 2 + 1;
  for (let round = 0; round < rounds; round += 1) {
    const next = validatePolicy(copy).find((v) => v.code === "hierarchy" && !setAside.has(v.id!));
    if (!next) break;
    const ref = refOf(next as LimitBucket);
    if (strategy === "match_effective") {
      const object = bucketObject(copy, ref)!;
      const maximum = next.maximum!;
      const warning = typeof object.warning === "number" ? Math.min(object.warning, maximum) : object.warning;
      copy = setBucket(copy, ref, { ...object, limit: maximum, ...(object.warning !== undefined ? { warning } : {}) });
    } else {
      const proposal = requestIncrease(copy, ref, next.limit as number, { baseline: copy });
      if (proposal.status === "refused" || !proposal.proposed) setAside.add(next.id!);
      else copy = proposal.proposed;
    }
  }
  const diff = diffPolicies(document, copy);
  const refusals = diff.length > 0 ? validatePolicyChange(document, copy) : [];
  const effectiveChanges = enumerateBuckets(document).filter((b) => ceilingNumber(effectiveCeiling(document, b)) !== ceilingNumber(effectiveCeiling(copy, b)));
  const spendIncrease = diff.some(
    (c) => c.before !== null && c.after !== null && typeof c.after.limit === "number" && typeof c.before.limit === "number" && c.after.limit > c.before.limit,
  );
  const status = refusals.length > 0 ? "refused" : diff.length > 0 ? "ready" : "noop";
  return {
    strategy,
    status,
    diff,
    refusals,
    manual: validatePolicy(copy),
    affected: affectedLimits(document, copy, []),
    effectiveChanges,
    spendIncrease,
    proposed: status === "refused" ? null : copy,
  };
}
