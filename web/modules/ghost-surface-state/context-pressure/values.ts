// How the readiness model reads loosely typed backend JSON: numbers may come
// as numeric text, anything else that is not a finite number is absent.
export type { JsonObject as Json } from "../../../runtime/json";
export { clampedOrNull, objectOrNull as objectOf, numericOrNull as numberOf, positiveOrNull } from "../../../runtime/json";
import { numericOrNull as numberOf, type JsonObject as Json } from "../../../runtime/json";

export function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

// The first non-empty text among the keys, trimmed; "" when none.
export function firstText(record: Json | null, keys: readonly string[]): string {
  if (!record) return "";
  for (const key of keys) {
    const text = textOf(record[key]);
    if (text !== "") return text;
  }
  return "";
}

export function firstNumber(record: Json | null, keys: readonly string[]): number | null {
  if (!record) return null;
  for (const key of keys) {
    const n = numberOf(record[key]);
    if (n !== null) return n;
  }
  return null;
}

// The whole percent a ratio is shown as; the epsilon keeps 0.29 from
// reading 28 through binary rounding.
export function percentOfRatio(ratio: number): number {
  return Math.floor(ratio * 100 + 0.000000001);
}

export function deepCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}
