// A choice kept in local storage as JSON: read once (normalised), written
// back on every change; a storage that fails keeps the choice in the page.
import { useState } from "preact/hooks";

export function readStoredJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function writeStoredJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or unavailable: the choice lives for this page only.
  }
}

export function useStoredChoice<T>(key: string, normalize: (stored: unknown) => T): [T, (next: T) => void] {
  const [value, setValue] = useState<T>(() => normalize(readStoredJson(key)));
  return [
    value,
    // Written at once, not after the next render: a window closed right
    // after the change (or a page reading storage at once) keeps it.
    (next: T) => {
      writeStoredJson(key, next);
      setValue(next);
    },
  ];
}
