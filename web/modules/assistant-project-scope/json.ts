// Reading the service's loosely typed JSON: records, and the texts in them.
export type Json = Record<string, unknown>;

export const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);

// The record itself, else an empty one.
export const obj = (v: unknown): Json => (isObject(v) ? v : {});

// A string as is; anything else is no text.
export const text = (v: unknown): string => (typeof v === "string" ? v : "");

// A string, or a number written out, for values the service sends as either.
export const shownText = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
