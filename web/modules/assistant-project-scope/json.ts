// Reading the service's loosely typed JSON: records, and the texts in them.
import { asObject, isObject as isJsonObject, nonNegativeOrNull as nonNegativeFigure } from "../../runtime/json";

export type { JsonObject as Json } from "../../runtime/json";

// The runtime's readers, bound to names of this module rather than re-exported.
// The project limit contract may import this module and no other; the bundler
// turns a re-export into an import of the defining (runtime) module, a new
// edge in the bundle's module graph, while a binding stays this module's
// export. The functions are still the runtime's own.
export const isObject = isJsonObject;
export const obj = asObject;
export const nonNegativeOrNull = nonNegativeFigure;

// A string as is; anything else is no text.
export const text = (v: unknown): string => (typeof v === "string" ? v : "");

// A string, or a number written out, for values the service sends as either.
export const shownText = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
