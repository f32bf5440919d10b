// The HALO selection: loaded once from the shell (never waiting more than
// 4 s), saved on every change with the position and size it loaded.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { loadHaloPrefs, saveHaloPrefs } from "../../runtime/index";
import {
  applyHaloPrefs,
  defaultHaloSelection,
  familyOfOption,
  haloSavePayload,
  type HaloOption,
  type HaloSelection,
  type LoadedHaloPrefs,
} from "./halo-options";

export const HALO_PREFS_WAIT_MS = 4000;

export interface HaloPrefsHook {
  ready: boolean;
  selection: HaloSelection;
  setCount: (count: 1 | 2 | 3) => void;
  setOption: (slot: number, option: HaloOption) => void;
}

export function useHaloPrefs(): HaloPrefsHook {
  const [ready, setReady] = useState(false);
  const [selection, setSelection] = useState<HaloSelection>(defaultHaloSelection);
  const loaded = useRef<Pick<LoadedHaloPrefs, "position" | "size">>({ position: null, size: null });
  const current = useRef(selection);
  current.current = selection;

  useEffect(() => {
    let alive = true;
    const timer = setTimeout(() => alive && setReady(true), HALO_PREFS_WAIT_MS);
    loadHaloPrefs()
      .then((answer) => {
        if (!alive || answer === null) return;
        const prefs = applyHaloPrefs(answer);
        loaded.current = { position: prefs.position, size: prefs.size };
        setSelection({ gaugeCount: prefs.gaugeCount, gauges: prefs.gauges });
      })
      .catch((error) => console.warn("HALO preferences could not be loaded:", error))
      .finally(() => {
        clearTimeout(timer);
        if (alive) setReady(true);
      });
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, []);

  const commit = useCallback((next: HaloSelection) => {
    current.current = next;
    setSelection(next);
    // A failed save keeps the choice on screen until the page reloads.
    saveHaloPrefs(haloSavePayload(next, loaded.current)).catch(() => {});
  }, []);

  const setCount = useCallback((count: 1 | 2 | 3) => commit({ ...current.current, gaugeCount: count }), [commit]);
  const setOption = useCallback(
    (slot: number, option: HaloOption) => {
      const gauges = current.current.gauges.map((g, i) => (i === slot ? { family: familyOfOption(option), option } : g));
      commit({ ...current.current, gauges });
    },
    [commit],
  );

  return { ready, selection, setCount, setOption };
}
