// The Limits view's save of its draft: the change is checked against the
// stored policy, written through the main window's settings saver (live, or
// any mode outside a closing save) and then into the provider-state store.
import { assertPolicyChange, asObject, nodeAt, type JsonObject, type LimitPolicy, type ProviderStateStore } from "../../shared";

export interface DraftSaveInput {
  appMode: string;
  stored: LimitPolicy;
  draft: LimitPolicy;
  revision: string | null;
  exiting: boolean;
  legacyKeys: readonly string[];
  projectNames: readonly string[];
  store: ProviderStateStore;
  onSaveLimitSettings(payload: JsonObject): Promise<unknown>;
}

export interface DraftSaveResult {
  policy: LimitPolicy;
  revision: string | null;
  // The service kept the policy but the local mirror refused it: the view
  // still moves to the answered revision, or every later save would conflict.
  mirrorError: string | null;
}

export function limitsPayload(appMode: string, draft: LimitPolicy, revision: string | null): JsonObject {
  const monthly = asObject(asObject(nodeAt(draft, ["global"]).budget).monthly);
  const payload: JsonObject = {
    budget_limit: Number(monthly.limit) || 0,
    warning_limit: Number(monthly.warning) || 0,
    budget_enforcement_enabled: monthly.enabled === true,
    enforced_limits_v1: draft,
  };
  if (appMode === "live") payload.expected_limits_revision = revision;
  return payload;
}

export async function saveLimitsDraft(input: DraftSaveInput): Promise<DraftSaveResult> {
  const { appMode, stored, draft, revision, exiting, store } = input;
  assertPolicyChange(stored, draft);
  const payload = limitsPayload(appMode, draft, revision);
  const answer = exiting && appMode !== "live" ? { ...payload } : await input.onSaveLimitSettings(payload);
  if (!answer) throw new Error("Save issue");
  const record = asObject(answer);
  const policy = (record.enforced_limits_v1 as LimitPolicy | undefined) ?? draft;
  const answered = typeof record.limits_revision === "string" ? record.limits_revision : revision;
  try {
    mirrorPolicy(store, policy, input.legacyKeys, input.projectNames);
  } catch (error) {
    return { policy, revision: answered, mirrorError: error instanceof Error && error.message ? error.message : "Save issue" };
  }
  return { policy, revision: answered, mirrorError: null };
}

// The store keeps a project's per-window buckets under `budget` and the
// monthly ceiling again in limit, warning and unlimited.
function mirrorPolicy(store: ProviderStateStore, policy: LimitPolicy, legacyKeys: readonly string[], projectNames: readonly string[]): void {
  store.updateLimitProfiles(policy);
  for (const key of legacyKeys) {
    const bucket = asObject(
      asObject(
        nodeAt(policy, key === "global" ? ["global"] : key.startsWith("provider::") ? ["providers", key.slice(10)] : ["models", key.replace(/^model::/, "")])
          .budget,
      ).monthly,
    );
    if (typeof bucket.limit === "number") store.updateLimit(key, { limit: bucket.limit, warning: bucket.warning });
  }
  for (const name of projectNames) {
    const budget = asObject(nodeAt(policy, ["projects", name]).budget);
    const bucket = asObject(budget.monthly);
    if (typeof bucket.limit === "number")
      store.updateProject(name, { budget, limit: bucket.limit, warning: bucket.warning, unlimited: bucket.enabled !== true });
  }
}
