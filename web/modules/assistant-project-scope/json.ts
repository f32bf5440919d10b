// Reading the service's loosely typed JSON: records, and the texts in them.
export type Json = Record<string, unknown>;

export { asObject as obj, isObject } from "../../runtime/json";

// A string as is; anything else is no text.
export const text = (v: unknown): string => (typeof v === "string" ? v : "");

// A string, or a number written out, for values the service sends as either.
export const shownText = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
