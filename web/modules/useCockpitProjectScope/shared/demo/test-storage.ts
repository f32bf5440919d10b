// A storage fake for the demo engine's tests: a map, optionally refusing writes.
import type { DemoStorage } from "./demo-storage";

export interface FakeStorage extends DemoStorage {
  entries: Map<string, string>;
  failWrites: boolean;
}

export function fakeStorage(initial: Record<string, string> = {}): FakeStorage {
  const entries = new Map(Object.entries(initial));
  const store: FakeStorage = {
    entries,
    failWrites: false,
    getItem: (key) => entries.get(key) ?? null,
    setItem: (key, value) => {
      if (store.failWrites) throw new Error("QuotaExceededError");
      entries.set(key, value);
    },
    removeItem: (key) => void entries.delete(key),
  };
  return store;
}
