// The detail panel's limit writes as pure steps: the ARMED / BYPASSED flip
// of a project's enforced monthly budget, and the proposal SAVE SETTINGS
// builds from the edited fields, checked against the policy it would replace.
import {
  asObject,
  bucketObject,
  cloneJson,
  mergeLegacyEdits,
  setBucket,
  validatePolicyChange,
  type BucketRef,
  type JsonObject,
  type LimitPolicy,
  type LimitViolation,
} from "../../shared";

export const MSG_ARM_SAVE_FAILED = "Limit settings save failed. Previous state retained.";
export const MSG_SAVE_FAILED = "Limit settings save failed.";
export const MSG_SAVE_UNAVAILABLE = "Settings save is unavailable.";
export const MSG_PROPOSAL_FAILED = "Limit settings save failed. Proposal retained.";

const monthlyRef = (name: string): BucketRef => ({ path: ["projects", name], unit: "dollars", window: "monthly" });

export function hasEnforcedProfile(profiles: unknown, name: string): boolean {
  return bucketObject(profiles, monthlyRef(name)) !== null;
}

// The profiles with the project's monthly budget switched on or off; null
// when the project has no enforced monthly budget. With `create`, a project
// without one gets it armed at that limit: live, only the service's policy
// is enforced, so arming must reach it rather than the page's flags alone.
export function flipProjectArming(
  profiles: unknown,
  name: string,
  create: { limit: number; warning: number } | null = null,
): { profiles: LimitPolicy; bypass: boolean } | null {
  const bucket = bucketObject(profiles, monthlyRef(name));
  if (!bucket) {
    if (!create) return null;
    return { profiles: setBucket(profiles, monthlyRef(name), { enabled: true, limit: create.limit, warning: create.warning }), bypass: false };
  }
  const enabled = bucket.enabled !== true;
  return { profiles: setBucket(profiles, monthlyRef(name), { ...bucket, enabled }), bypass: !enabled };
}

export interface SaveProposal {
  proposal: LimitPolicy;
  violations: LimitViolation[];
}

// The edited project laid into the baseline without validation, then
// checked as a change of the baseline, so a save that breaks the hierarchy
// goes to review instead of to the service.
export function projectSaveProposal(baseline: LimitPolicy, name: string, project: JsonObject, patch: JsonObject): SaveProposal {
  const before = { limitProfiles: cloneJson(baseline), projects: { [name]: cloneJson(project) } };
  const edited: JsonObject = { ...cloneJson(project), ...cloneJson(patch) };
  delete edited.revenue;
  delete edited.profit;
  if (project.revenue !== undefined) edited.revenue = project.revenue;
  if (project.profit !== undefined) edited.profit = project.profit;
  const merged = mergeLegacyEdits(before, { ...before, projects: { [name]: edited } }, { validate: false });
  const proposal = asObject(merged.limitProfiles);
  return { proposal, violations: validatePolicyChange(baseline, proposal) };
}
