// Selections tied to one view (the analysis preselection, the burn view's
// highlight) are dropped shortly after the user leaves that view, so coming
// back later starts clean, while a quick return keeps them.
import { useEffect, useState } from "preact/hooks";

export const SELECTION_EXPIRY_MS = 500;

export interface ExpiryTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const pageTimers: ExpiryTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

// Schedules the clear while the view is away; returns the cancel for the
// next change (the view returning first cancels it).
export function scheduleSelectionExpiry(onView: boolean, hasSelection: boolean, clear: () => void, timers: ExpiryTimers = pageTimers): () => void {
  if (onView || !hasSelection) return () => {};
  const handle = timers.setTimeout(clear, SELECTION_EXPIRY_MS);
  return () => timers.clearTimeout(handle);
}

export function useExpiringSelection<T>(activeView: string, ownView: string): [T | null, (next: T | null) => void] {
  const [value, setValue] = useState<T | null>(null);
  const onView = activeView === ownView;
  useEffect(() => scheduleSelectionExpiry(onView, value !== null, () => setValue(null)), [onView, value !== null]);
  return [value, setValue];
}
