// The display-preference hook every surface uses once per page. Inside the
// shell the shell's file is the truth and local storage mirrors it; in a
// plain browser local storage alone holds the record.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { isCockpitWindow, isDesktopShell, loadCockpitDisplayPrefs, onCockpitDisplayPrefsChanged, saveCockpitDisplayPrefs } from "../../../runtime/index";
import { startRecordSync } from "../shared/record-sync";
import { readStoredJson, startReloadTriggers, writeStoredJson } from "../shared/reload-triggers";
import {
  COCKPIT_DISPLAY_STORAGE_KEY,
  DEFAULT_COCKPIT_DISPLAY_PREFS,
  cockpitDisplayPrefsEqual,
  normalizeCockpitDisplayPrefs,
  type CockpitDisplayPrefs,
} from "./prefs-record";

export const PREFS_RELOAD_MS = 1200;

export type DisplayPrefsUpdate =
  Partial<CockpitDisplayPrefs> | Record<string, unknown> | ((current: CockpitDisplayPrefs) => Partial<CockpitDisplayPrefs> | Record<string, unknown>);

export interface CockpitDisplayPrefsHook {
  prefs: CockpitDisplayPrefs;
  updatePrefs: (update: DisplayPrefsUpdate) => void;
  updatePref: (key: string, value: unknown) => void;
}

export function readStoredDisplayPrefs(): CockpitDisplayPrefs {
  const stored = readStoredJson(COCKPIT_DISPLAY_STORAGE_KEY);
  return stored === null ? { ...DEFAULT_COCKPIT_DISPLAY_PREFS } : normalizeCockpitDisplayPrefs(stored);
}

function initialPrefs(): CockpitDisplayPrefs {
  if (isDesktopShell() && isCockpitWindow()) return { ...DEFAULT_COCKPIT_DISPLAY_PREFS };
  return readStoredDisplayPrefs();
}

export function useCockpitDisplayPrefs(): CockpitDisplayPrefsHook {
  const [prefs, setPrefs] = useState<CockpitDisplayPrefs>(initialPrefs);
  const current = useRef(prefs);
  current.current = prefs;

  // Equal records keep the old object so nothing re-renders.
  const adopt = useCallback((next: CockpitDisplayPrefs) => {
    if (cockpitDisplayPrefsEqual(current.current, next)) return;
    current.current = next;
    setPrefs(next);
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) {
      const stopTriggers = startReloadTriggers({
        reload: () => adopt(readStoredDisplayPrefs()),
        intervalMs: null,
        loadAtStart: false,
      });
      const onStorage = (event: StorageEvent) => {
        if (event.key === COCKPIT_DISPLAY_STORAGE_KEY) adopt(readStoredDisplayPrefs());
      };
      window.addEventListener("storage", onStorage);
      return () => {
        stopTriggers();
        window.removeEventListener("storage", onStorage);
      };
    }
    const atStart = current.current;
    return startRecordSync({
      load: loadCockpitDisplayPrefs,
      listen: onCockpitDisplayPrefsChanged,
      adopt: (record) => {
        const next = normalizeCockpitDisplayPrefs(record);
        writeStoredJson(COCKPIT_DISPLAY_STORAGE_KEY, next);
        adopt(next);
      },
      cockpitWindow: isCockpitWindow(),
      seed: () => {
        saveCockpitDisplayPrefs(atStart as unknown as Record<string, unknown>).catch(() => {});
      },
      intervalMs: PREFS_RELOAD_MS,
    });
  }, [adopt]);

  const updatePrefs = useCallback((update: DisplayPrefsUpdate) => {
    const base = current.current;
    const patch = typeof update === "function" ? update(base) : update;
    const next = normalizeCockpitDisplayPrefs(typeof update === "function" ? patch : { ...base, ...patch });
    current.current = next;
    setPrefs(next);
    writeStoredJson(COCKPIT_DISPLAY_STORAGE_KEY, next);
    // A failed save keeps the local copy; the next poll settles the file's value.
    if (isDesktopShell()) saveCockpitDisplayPrefs(next as unknown as Record<string, unknown>).catch(() => {});
  }, []);

  const updatePref = useCallback((key: string, value: unknown) => updatePrefs((currentPrefs) => ({ ...currentPrefs, [key]: value })), [updatePrefs]);

  return { prefs, updatePrefs, updatePref };
}
