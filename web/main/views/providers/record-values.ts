// Reading the service's loosely typed answers: an object (else {}) and a
// finite number (else 0).
export type Row = Record<string, unknown>;
export const obj = (v: unknown): Row => (v && typeof v === "object" && !Array.isArray(v) ? (v as Row) : {});
export const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
