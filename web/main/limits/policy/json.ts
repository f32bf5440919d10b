// Plain-JSON helpers shared by the limit modules: every document they handle
// is untrusted JSON, so shape checks and copies go through these.
import { isObject, type JsonObject } from "../../../runtime/json";

export { asObject, isObject, type JsonObject } from "../../../runtime/json";

export function cloneJson<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function sortKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (!isObject(value)) return value;
  const out: JsonObject = {};
  for (const key of Object.keys(value).sort()) out[key] = sortKeys(value[key]);
  return out;
}

// JSON text with object keys sorted at every level: equal documents give
// equal text whatever order their members were written in.
export function canonicalJson(value: unknown): string {
  return JSON.stringify(sortKeys(value)) ?? "undefined";
}

export function policyEqual(a: unknown, b: unknown): boolean {
  return canonicalJson(a) === canonicalJson(b);
}

export function hasOwn(value: unknown, key: string): boolean {
  return isObject(value) && Object.prototype.hasOwnProperty.call(value, key);
}
