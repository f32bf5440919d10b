// The stored app mode in local storage and its same-window change event.
// Storage that is missing or throws reads as "live" and writes are skipped.
import { APP_MODE_CHANGE_EVENT, APP_MODE_STORAGE_KEY, normalizeAppMode, type AppMode } from "./app-mode";

function storage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStoredAppMode(): AppMode {
  try {
    return normalizeAppMode(storage()?.getItem(APP_MODE_STORAGE_KEY));
  } catch {
    return "live";
  }
}

// Callers pass a normalised mode; the event tells this window's own listeners,
// since storage events reach only the other windows.
export function writeAppMode(mode: AppMode): void {
  try {
    storage()?.setItem(APP_MODE_STORAGE_KEY, mode);
  } catch {
    // Unwritable storage: the event below still switches this window.
  }
  if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(APP_MODE_CHANGE_EVENT, { detail: mode }));
}
