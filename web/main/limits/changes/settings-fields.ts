// The settings fields the backend keeps beside the policy: the older global
// budget fields must always agree with the policy's global monthly bucket.
import { assertPolicyChange, bucketObject, cloneJson, isObject, limitsError, setBucket, type JsonObject, type LimitPolicy } from "../policy/index";

const GLOBAL_MONTHLY = { path: ["global"], unit: "dollars", window: "monthly" } as const;
const LEGACY_FIELDS = [
  ["budget_limit", "limit"],
  ["warning_limit", "warning"],
  ["budget_enforcement_enabled", "enabled"],
] as const;

export type SettingsPayload = JsonObject;

function globalMonthly(policy: unknown): JsonObject | null {
  return bucketObject(policy, { ...GLOBAL_MONTHLY, path: ["global"] });
}

export function settingsFromPolicy(policy: LimitPolicy): SettingsPayload {
  const payload: SettingsPayload = { enforced_limits_v1: cloneJson(policy) };
  const monthly = globalMonthly(policy);
  if (monthly) {
    payload.budget_limit = monthly.limit;
    payload.warning_limit = monthly.warning;
    payload.budget_enforcement_enabled = Boolean(monthly.enabled);
  }
  return payload;
}

export function syncLegacySettings(currentSettings: JsonObject, payload: SettingsPayload): SettingsPayload {
  const stored = isObject(currentSettings.enforced_limits_v1) ? currentSettings.enforced_limits_v1 : {};
  const carried = isObject(payload.enforced_limits_v1) ? payload.enforced_limits_v1 : null;
  let policy: LimitPolicy = cloneJson(carried ?? stored);
  const carriedMonthly = carried ? globalMonthly(carried) : null;
  if (carriedMonthly) {
    for (const [field, member] of LEGACY_FIELDS) {
      if (field in payload && payload[field] !== carriedMonthly[member]) {
        throw limitsError("legacy_mismatch", "Legacy global fields must match the canonical monthly policy.", ["global"]);
      }
    }
  }
  if (LEGACY_FIELDS.some(([field]) => field in payload)) {
    const base = globalMonthly(policy) ?? {
      enabled: currentSettings.budget_enforcement_enabled,
      limit: currentSettings.budget_limit ?? 0,
      warning: currentSettings.warning_limit ?? 0,
    };
    const next: JsonObject = { ...base };
    for (const [field, member] of LEGACY_FIELDS) if (field in payload) next[member] = payload[field];
    policy = setBucket(policy, { path: ["global"], unit: "dollars", window: "monthly" }, next);
  }
  assertPolicyChange(stored, policy);
  const out: SettingsPayload = { ...payload, enforced_limits_v1: policy };
  const monthly = globalMonthly(policy);
  if (monthly) for (const [field, member] of LEGACY_FIELDS) out[field] = monthly[member];
  return out;
}

export function withExpectedRevision(payload: SettingsPayload, revision: string | null | undefined, fallback?: string | null): SettingsPayload {
  const value = revision ?? fallback;
  return typeof value === "string" && value !== "" ? { ...payload, expected_limits_revision: value } : payload;
}
