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
