// Helpers of the limit editors: reading a bucket with the older per-node
// fallbacks, writing one checked bucket, the derived ceiling of a window
// without its own limit, slider ranges, and the page-wide proposal stash.
import { isFiniteNumber } from "../../../runtime/json";
import {
  bucketValueError,
  cloneJson,
  hasOwn as hasOwnMember,
  isObject,
  parseLimitInput,
  type DollarWindow,
  type JsonObject,
  type LimitUnit,
} from "../policy/index";

export const LIMIT_SLIDER_DEFAULTS = Object.freeze({
  dollars: Object.freeze({ provider: 200, model: 100 }),
  tpm: Object.freeze({ provider: 500000, model: 100000 }),
  rpm: Object.freeze({ provider: 250000, model: 50000 }),
});

export interface EditorBucket {
  enabled: boolean;
  limit: number;
  warning: number;
}

export interface EditorDefaults {
  enabled?: boolean;
  limit?: number;
  warning?: number;
}

function unwrapMinute(member: unknown): JsonObject | null {
  if (!isObject(member)) return null;
  return isObject(member.minute) ? member.minute : member;
}

export function readEditorBucket(node: unknown, unit: LimitUnit, window: string, defaults: EditorDefaults = {}): EditorBucket {
  const source = isObject(node) ? node : {};
  const bucket =
    unit === "dollars"
      ? isObject(source.budget) && isObject(source.budget[window])
        ? (source.budget[window] as JsonObject)
        : null
      : (unwrapMinute(isObject(source.rateLimits) ? source.rateLimits[unit] : undefined) ?? unwrapMinute(source[unit]));
  const monthly = unit === "dollars" && window === "monthly";
  const cap = unit === "rpm" ? source.rpmCap : unit === "tpm" ? source.tpmCap : undefined;
  const limitRaw =
    bucket && hasOwnMember(bucket, "limit")
      ? bucket.limit
      : monthly && source.limit !== undefined
        ? source.limit
        : cap !== undefined && unit !== "dollars"
          ? cap
          : (defaults.limit ?? 0);
  const limit = Number(limitRaw) || 0;
  const warningRaw =
    bucket && hasOwnMember(bucket, "warning")
      ? bucket.warning
      : monthly && source.warning !== undefined
        ? source.warning
        : defaults.warning !== undefined
          ? defaults.warning
          : isFiniteNumber(limitRaw)
            ? limitRaw * 0.8
            : 0;
  const flag = unit === "rpm" ? source.rpmEnabled : unit === "tpm" ? source.tpmEnabled : undefined;
  const enabledRaw = bucket && typeof bucket.enabled === "boolean" ? bucket.enabled : unit === "dollars" ? defaults.enabled : (flag ?? defaults.enabled);
  return { enabled: Boolean(enabledRaw), limit, warning: Number(warningRaw) || 0 };
}

function checkValue(value: unknown, unit: LimitUnit): void {
  const error = bucketValueError(value, unit) ?? parseLimitInput(value, unit).error;
  if (error) throw new Error(error);
}

function checkedBucket(unit: LimitUnit, value: EditorBucket): void {
  checkValue(value.limit, unit);
  checkValue(value.warning, unit);
  if (value.warning > value.limit) throw new Error("Warning must not exceed its configured ceiling.");
  if (typeof value.enabled !== "boolean") throw new Error("Limit enabled must be true or false.");
}

export function writeBucket(node: unknown, unit: LimitUnit, window: string, value: EditorBucket): JsonObject {
  checkedBucket(unit, value);
  const out: JsonObject = isObject(node) ? cloneJson(node) : {};
  const fields = { enabled: value.enabled, limit: value.limit, warning: value.warning };
  if (unit === "dollars") {
    const budget = isObject(out.budget) ? out.budget : {};
    budget[window] = { ...(isObject(budget[window]) ? (budget[window] as JsonObject) : {}), ...fields };
    out.budget = budget;
  } else {
    out[unit] = { ...(unwrapMinute(out[unit]) ?? {}), ...fields };
  }
  return out;
}

export function writeLegacyBucket(node: unknown, unit: LimitUnit, window: string, value: EditorBucket): JsonObject {
  if (unit === "dollars") {
    const out = writeBucket(node, unit, window, value);
    if (window === "monthly") {
      out.limit = value.limit;
      out.warning = Math.min(value.warning, value.limit);
    }
    return out;
  }
  checkedBucket(unit, value);
  const out: JsonObject = isObject(node) ? cloneJson(node) : {};
  const rateLimits = isObject(out.rateLimits) ? out.rateLimits : {};
  rateLimits[unit] = { ...(unwrapMinute(rateLimits[unit]) ?? {}), enabled: value.enabled, limit: value.limit, warning: value.warning };
  out.rateLimits = rateLimits;
  out[unit === "rpm" ? "rpmCap" : "tpmCap"] = value.limit;
  out[unit === "rpm" ? "rpmEnabled" : "tpmEnabled"] = value.enabled;
  return out;
}

export function editorStateKey(project: string | null, provider: string | null, unit: LimitUnit, window: string): string {
  return JSON.stringify([project, provider, unit, unit === "dollars" ? window : "minute"]);
}

export function derivedDollarCeiling(node: unknown, window: DollarWindow | string): number {
  if (window !== "hourly" && window !== "daily" && window !== "monthly") throw new Error("Unsupported dollar window.");
  const budget = isObject(node) && isObject(node.budget) ? node.budget : {};
  const bucket = (w: string) => (isObject(budget[w]) ? (budget[w] as JsonObject) : {});
  const limitOf = (w: string) => (isFiniteNumber(bucket(w).limit) ? (bucket(w).limit as number) : 0);
  const enabled = (w: string) => bucket(w).enabled === true;
  let value: number;
  if (limitOf(window) > 0) value = limitOf(window);
  else if (window === "monthly") value = 0;
  else if (window === "daily") value = enabled("monthly") ? limitOf("monthly") / 30 : 0;
  else if (enabled("daily") && limitOf("daily") > 0) value = limitOf("daily") / 24;
  else value = enabled("monthly") ? limitOf("monthly") / 720 : 0;
  const cents = Math.floor(value * 100 + 1e-9) / 100;
  return Number.isFinite(cents) ? cents : 0;
}

export function sliderMinimum(value: number, max = 100): number {
  return Math.max(1, Number.isFinite(max) ? max : 100, Number.isFinite(value) ? value : 0);
}

export function sliderMaximum(value: number, max = 100, { bounded = false }: { bounded?: boolean } = {}): number {
  const maximum = Number.isFinite(max) && max > 0 ? max : 100;
  const v = Number.isFinite(value) && value > 0 ? value : 0;
  if (bounded) return Math.max(1, maximum, v);
  const wanted = v * 1.5;
  if (wanted <= maximum) return maximum;
  const power = 10 ** Math.floor(Math.log10(wanted));
  for (const step of [1, 2, 2.5, 5, 10]) if (step * power >= wanted) return step * power;
  return 10 * power;
}

const stash = new Map<string, unknown>();

export function stashProposal(a: unknown, b: unknown, value: unknown): void {
  stash.set(JSON.stringify([a, b]), cloneJson(value));
}

export function takeStashedProposal<T = unknown>(a: unknown, b: unknown): T | null {
  const key = JSON.stringify([a, b]);
  if (!stash.has(key)) return null;
  const value = stash.get(key) as T;
  stash.delete(key);
  return value;
}
