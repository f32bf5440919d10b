// The detached cockpit's own preferences (opacity and pinning, plus what the
// shell's record carries). The shell's save takes exactly three fields, so
// the page sends those and nothing else.
import { isObject } from "../../runtime/json";
export const DETACHED_PREFS_KEY = "vexa_cockpit_detached_prefs_v1";

export interface DetachedCockpitPrefs {
  opacity: number;
  pinned: boolean;
  expanded?: boolean;
  [key: string]: unknown;
}

export const DEFAULT_DETACHED_PREFS: Readonly<DetachedCockpitPrefs> = Object.freeze({ opacity: 0.94, pinned: true });

export function mergeDetachedPrefs(base: DetachedCockpitPrefs, incoming: unknown): DetachedCockpitPrefs {
  if (!isObject(incoming)) return base;
  const out: DetachedCockpitPrefs = { ...base, ...incoming };
  if (typeof out.opacity !== "number" || !Number.isFinite(out.opacity)) out.opacity = base.opacity;
  if (typeof out.pinned !== "boolean") out.pinned = base.pinned;
  return out;
}

export function parseStoredDetachedPrefs(text: string | null): DetachedCockpitPrefs {
  if (text === null) return { ...DEFAULT_DETACHED_PREFS };
  try {
    return mergeDetachedPrefs({ ...DEFAULT_DETACHED_PREFS }, JSON.parse(text));
  } catch {
    return { ...DEFAULT_DETACHED_PREFS };
  }
}

// The record the shell's save takes: all three fields, nothing more.
export function shellSaveRecord(prefs: DetachedCockpitPrefs): { expanded: boolean; opacity: number; pinned: boolean } {
  return { expanded: prefs.expanded === true, opacity: prefs.opacity, pinned: prefs.pinned };
}
