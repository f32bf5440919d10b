// Moving an edited draft onto a newer stored policy: the draft's own bucket
// edits are replayed onto the current document, so another window's edits to
// other buckets survive, and edits both sides made to one bucket are reported.
import {
  SCOPE_MEMBERS,
  bucketObject,
  cloneJson,
  deleteBucket,
  diffPolicies,
  isObject,
  policyEqual,
  setBucket,
  type LimitPolicy,
  type PolicyChange,
} from "../policy/index";

export function rebaseDraft(baseline: LimitPolicy, draft: LimitPolicy, current: LimitPolicy): LimitPolicy {
  let out: LimitPolicy = isObject(current) ? cloneJson(current) : {};
  for (const change of diffPolicies(baseline, draft)) {
    const object = bucketObject(draft, change);
    out = object ? setBucket(out, change, object) : deleteBucket(out, change);
  }
  return out;
}

export function rebaseProfiles(baseline: LimitPolicy, draft: LimitPolicy, current: LimitPolicy): { profiles: LimitPolicy; overlaps: PolicyChange[] } {
  const profiles = rebaseDraft(baseline, draft, current);
  const base = isObject(baseline) ? baseline : {};
  const edited = isObject(draft) ? draft : {};
  const scopes = SCOPE_MEMBERS as readonly string[];
  for (const key of new Set([...Object.keys(base), ...Object.keys(edited)])) {
    if (scopes.includes(key) || policyEqual(base[key], edited[key])) continue;
    if (key in edited) profiles[key] = cloneJson(edited[key]);
    else delete profiles[key];
  }
  const theirs = new Map(diffPolicies(baseline, current).map((c) => [c.id, c]));
  const overlaps = diffPolicies(baseline, draft).filter((mine) => {
    const other = theirs.get(mine.id);
    return other !== undefined && !policyEqual(other.after, mine.after);
  });
  return { profiles, overlaps };
}
