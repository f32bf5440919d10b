// The Ghost's preferences: read once from the shell at start (defaults
// outside the shell or on a failure), then every change saved at once with
// the app mode it was made in. A mode change after start returns the scope
// to Overview with AUTO project matching.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { loadGhostPrefs, saveGhostPrefs } from "../../runtime/index";
import { applyStoredGhostPrefs, defaultGhostPrefs, ghostPrefsPayload, type GhostPrefsState } from "../../modules/ghost-surface-state/index";

export interface GhostPrefsHook {
  loaded: boolean;
  prefs: GhostPrefsState;
  update: (change: Partial<GhostPrefsState>) => void;
}

export function useGhostPrefs(appMode: string): GhostPrefsHook {
  const [prefs, setPrefs] = useState<GhostPrefsState>(defaultGhostPrefs);
  const [loaded, setLoaded] = useState(false);
  const current = useRef(prefs);
  const mode = useRef(appMode);
  mode.current = appMode;
  const ready = useRef(false);

  useEffect(() => {
    let alive = true;
    loadGhostPrefs()
      .then((answer) => {
        if (!alive) return;
        const next = applyStoredGhostPrefs(answer, mode.current);
        current.current = next;
        setPrefs(next);
      })
      .catch((error) => console.warn("Ghost preferences could not be loaded:", error))
      .finally(() => {
        if (!alive) return;
        ready.current = true;
        setLoaded(true);
      });
    return () => {
      alive = false;
    };
  }, []);

  const update = useCallback((change: Partial<GhostPrefsState>) => {
    const next = { ...current.current, ...change };
    current.current = next;
    setPrefs(next);
    // A failed save keeps the choice on screen until the page reloads.
    if (ready.current) saveGhostPrefs(ghostPrefsPayload(next, mode.current)).catch(() => {});
  }, []);

  const seenMode = useRef(appMode);
  useEffect(() => {
    if (seenMode.current === appMode) return;
    seenMode.current = appMode;
    if (ready.current) update({ scope: "overview", projectScopeMode: "auto", projectName: null });
  }, [appMode, update]);

  return { loaded, prefs, update };
}
