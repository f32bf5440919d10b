// Reading the service's loosely typed JSON: the object guard and the number
// readers. An unknown value stays null; a caller that wants a default says so
// at the call (numberOr), so each call's rule for a missing figure is visible.
export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The record itself, else an empty one.
export function asObject(value: unknown): JsonObject {
  return isObject(value) ? value : {};
}

// A finite number (strings are not), as a guard for code that keeps the value.
export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// A finite number as is; anything else (strings included) is unknown.
export function finiteOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function numberOr(value: unknown, fallback: number): number {
  return finiteOrNull(value) ?? fallback;
}

// The record itself, else unknown.
export function objectOrNull(value: unknown): JsonObject | null {
  return isObject(value) ? value : null;
}

// A finite number, or text that reads as one (" 12.5 "), for the values a
// service or a stored record writes either way; blank text is unknown.
export function numericOrNull(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

// The range readers take a value already read or a raw one: a finite number
// passes their test, anything else is unknown. `positiveOrNull(numericOrNull(v))`
// reads numeric text too.
export function positiveOrNull(value: unknown): number | null {
  const n = finiteOrNull(value);
  return n !== null && n > 0 ? n : null;
}

export function nonNegativeOrNull(value: unknown): number | null {
  const n = finiteOrNull(value);
  return n !== null && n >= 0 ? n : null;
}

// A finite number held to [lo, hi]; unknown stays unknown.
export function clampedOrNull(value: unknown, lo: number, hi: number): number | null {
  const n = finiteOrNull(value);
  return n === null ? null : Math.min(hi, Math.max(lo, n));
}

export function numericOr(value: unknown, fallback: number): number {
  return numericOrNull(value) ?? fallback;
}

// Two answers the same as JSON (absent and null alike): a poll keeps its old
// record for an equal answer, so nothing that reads it draws again.
export function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

function isPlainObject(value: unknown): value is JsonObject {
  if (!isObject(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

// `next`, with every part equal to the same part of `prev` taken from `prev`:
// all of `prev` when nothing differs, else a new record whose unchanged
// branches are the old objects. A poll whose answer moved only a time stamp
// then leaves every other branch as it was, so a memoised part that reads an
// unchanged branch draws nothing.
export function keepEqualParts<T>(prev: unknown, next: T): T {
  if (Object.is(prev, next)) return next;
  if (Array.isArray(prev) && Array.isArray(next)) {
    let same = prev.length === next.length;
    const out = next.map((item, i) => {
      const kept = keepEqualParts(prev[i], item);
      if (kept !== prev[i]) same = false;
      return kept;
    });
    return (same ? prev : out) as T;
  }
  if (isPlainObject(prev) && isPlainObject(next)) {
    const keys = Object.keys(next);
    let same = keys.length === Object.keys(prev).length;
    const out: JsonObject = {};
    for (const key of keys) {
      const kept = keepEqualParts(prev[key], next[key]);
      if (kept !== prev[key] || !Object.hasOwn(prev, key)) same = false;
      out[key] = kept;
    }
    return (same ? prev : out) as T;
  }
  return next;
}
