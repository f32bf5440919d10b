// The re-read rhythm lives in the runtime; the stored-JSON helpers the
// cockpit's preference hooks share stay here.
export { startReloadTriggers, type ReloadTriggerOptions } from "../../../runtime/reload-triggers";
export { isObject } from "../../../runtime/json";

// Local storage that may be missing or throw: reads give null, writes are skipped.
export function readStoredJson(key: string): unknown {
  try {
    const text = typeof window === "undefined" ? null : window.localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

export function writeStoredJson(key: string, value: unknown): void {
  try {
    if (typeof window !== "undefined") window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or blocked storage: the in-memory value still stands.
  }
}
