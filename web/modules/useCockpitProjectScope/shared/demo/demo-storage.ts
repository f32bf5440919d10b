// Where the demo engine keeps what must survive a reload: the page's local
// storage by default, a fake in tests. Reads of missing or unreadable values
// give null and failed writes are skipped, so a full or blocked storage only
// costs persistence, never the payload.
export interface DemoStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function pageStorage(): DemoStorage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readJson(storage: DemoStorage | null, key: string): unknown {
  if (!storage) return null;
  try {
    const text = storage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

export function writeJson(storage: DemoStorage | null, key: string, value: unknown): void {
  if (!storage) return;
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or blocked storage: the in-memory state still serves this page.
  }
}

export { isObject as isRecord } from "../../../../runtime/json";

export function copyJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export const round4 = (n: number): number => Math.round(n * 10000) / 10000;
export const round6 = (n: number): number => Math.round(n * 1e6) / 1e6;
export const clamp = (n: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, n));
