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
