// The Limits view's reading and writing of one scope's bucket by limit key
// ("global", "provider::{key}", "model::{id}", "project::{name}"), with the
// older monthly fields as the fallback a control shows.
import { isFiniteNumber } from "../../../runtime/json";
import { asObject, cloneJson, hasOwn, isObject, nodeAt, type JsonObject, type LimitPolicy, type LimitUnit, type ScopePath } from "../policy/index";
import { derivedDollarCeiling, writeBucket, type EditorBucket } from "../changes/index";
import { DEFAULT_FLIGHT_RULES } from "../flight-rules/index";

export const RATE_LIMIT_DEFAULTS = Object.freeze({
  rpm: Object.freeze({ limit: 1500, warning: 1200 }),
  tpm: Object.freeze({ limit: 80000000, warning: 64000000 }),
});

export const RATE_SLIDER_RANGES = Object.freeze({ rpm: 250000, tpm: 500000 });

export const EMPTY_LIMIT_POLICY: LimitPolicy = Object.freeze({
  global: {},
  providers: {},
  models: {},
  projects: {},
  flight_rules: DEFAULT_FLIGHT_RULES,
}) as LimitPolicy;

// A stored policy merged over the empty one: every scope map present, the
// flight rules the defaults overlaid by the stored ones; always a fresh copy.
export function withEmptyPolicy(stored: unknown): LimitPolicy {
  const source = asObject(stored);
  const out = cloneJson({ ...EMPTY_LIMIT_POLICY, ...source }) as JsonObject;
  for (const member of ["global", "providers", "models", "projects"]) if (!isObject(out[member])) out[member] = {};
  out.flight_rules = { ...cloneJson(DEFAULT_FLIGHT_RULES), ...asObject(source.flight_rules) };
  return out;
}

export function limitKeyPath(key: string, providers: readonly string[]): ScopePath {
  if (key === "global") return ["global"];
  const split = key.indexOf("::");
  if (split >= 0) {
    const kind = key.slice(0, split);
    const name = key.slice(split + 2);
    if (kind === "provider") return ["providers", name];
    if (kind === "model") return ["models", name];
    if (kind === "project") return ["projects", name];
  }
  return providers.includes(key) ? ["providers", key] : ["models", key];
}

function unwrapMinute(member: unknown): JsonObject | null {
  if (!isObject(member)) return null;
  return isObject(member.minute) ? member.minute : member;
}

export function bucketView(policy: unknown, path: ScopePath, legacyLimit = 0, legacyWarning = 0, unit: LimitUnit, window: string): EditorBucket {
  const node = nodeAt(policy, path);
  if (unit === "dollars") {
    const budget = asObject(node.budget);
    const bucket = isObject(budget[window]) ? (budget[window] as JsonObject) : null;
    const monthly = window === "monthly";
    const limit = bucket && hasOwn(bucket, "limit") && isFiniteNumber(bucket.limit) ? bucket.limit : monthly ? legacyLimit : 0;
    const warning = bucket && hasOwn(bucket, "warning") && isFiniteNumber(bucket.warning) ? bucket.warning : monthly ? legacyWarning : 0;
    return { enabled: bucket?.enabled === true, limit, warning };
  }
  const bucket = unwrapMinute(node[unit]);
  const defaults = RATE_LIMIT_DEFAULTS[unit];
  return {
    enabled: bucket?.enabled === true,
    limit: bucket && isFiniteNumber(bucket.limit) ? bucket.limit : defaults.limit,
    warning: bucket && isFiniteNumber(bucket.warning) ? bucket.warning : defaults.warning,
  };
}

// The dollar slider's range end: the monthly scale grows with the monthly
// limit; a daily (hourly) slider is bounded by an enabled monthly (daily)
// limit, and falls back to the given maximum when that limit is paused.
export function dollarSliderMax(policy: unknown, path: ScopePath, legacyLimit: number, legacyWarning: number, window: string, fallbackMax = 100): number {
  const m = Math.max(isFiniteNumber(fallbackMax) ? fallbackMax : 100, 1);
  const monthly = bucketView(policy, path, legacyLimit, legacyWarning, "dollars", "monthly");
  if (window === "monthly") return Math.max(monthly.limit, m);
  if (window === "daily") return monthly.enabled && monthly.limit > 0 ? Math.max(monthly.limit, 1) : m;
  const daily = bucketView(policy, path, legacyLimit, legacyWarning, "dollars", "daily");
  return daily.enabled && daily.limit > 0 ? Math.max(daily.limit, 1) : m;
}

const cents = (value: number) => Math.floor(value * 100 + 1e-9) / 100;

// The bucket a control writes when its limit is switched on or off: a dollar
// bucket without a limit takes the ceiling its broader windows imply (warning
// at 80 %), a rate bucket without one the rate defaults.
export function enforcementBucket(
  policy: unknown,
  path: ScopePath,
  unit: LimitUnit,
  window: string,
  enabled: boolean,
  legacy: { limit: number; warning: number },
): EditorBucket {
  const view = { ...bucketView(policy, path, legacy.limit, legacy.warning, unit, window), enabled };
  if (!enabled || view.limit !== 0) return view;
  if (unit === "dollars") {
    const limit = derivedDollarCeiling(nodeAt(policy, path), window);
    return { enabled, limit, warning: Math.min(cents(limit * 0.8), limit) };
  }
  return { enabled, ...RATE_LIMIT_DEFAULTS[unit] };
}

// One field edit of a bucket: a lower limit pulls the warning down with it;
// a warning never exceeds the limit.
export function editedBucket(current: EditorBucket, field: "limit" | "warning", value: number): EditorBucket {
  if (field === "limit") return { ...current, limit: value, warning: Math.min(current.warning, value) };
  return { ...current, warning: Math.min(value, current.limit) };
}

// Writes one bucket into a copy of the policy, creating the scope's node.
export function writeViewBucket(policy: unknown, path: ScopePath, unit: LimitUnit, window: string, bucket: EditorBucket): LimitPolicy {
  const out: JsonObject = isObject(policy) ? cloneJson(policy) : {};
  let cursor = out;
  for (let i = 0; i < path.length - 1; i += 1) {
    if (!isObject(cursor[path[i]])) cursor[path[i]] = {};
    cursor = cursor[path[i]] as JsonObject;
  }
  const last = path[path.length - 1];
  cursor[last] = writeBucket(cursor[last], unit, unit === "dollars" ? window : "minute", bucket);
  return out;
}

// Pauses every bucket of one scope (all dollar windows and both rates),
// keeping their values.
export function pauseScope(policy: unknown, path: ScopePath): LimitPolicy {
  const out: JsonObject = isObject(policy) ? cloneJson(policy) : {};
  const node = nodeAt(out, path);
  if (Object.keys(node).length === 0) return out;
  for (const bucket of Object.values(asObject(node.budget))) if (isObject(bucket)) bucket.enabled = false;
  for (const unit of ["rpm", "tpm"]) {
    const bucket = unwrapMinute(node[unit]);
    if (bucket) bucket.enabled = false;
  }
  return out;
}
