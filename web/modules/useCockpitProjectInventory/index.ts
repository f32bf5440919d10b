// The project inventory hook: keeps a page's project map in step with the
// shell's provider-state file of the page's app mode.
import { useEffect, useRef, useState } from "preact/hooks";
import { isDesktopShell, loadProviderState } from "../../runtime/index";
import { startReloadTriggers } from "../../runtime/reload-triggers";
import { initialProjectMap, inventoryFromProviderState, type ProjectMap } from "./inventory";

export { initialProjectMap, inventoryFromProviderState, type ProjectMap } from "./inventory";

export const INVENTORY_RELOAD_MS = 1500;

export interface ProjectInventoryOptions {
  appMode?: string;
  initialProjects?: unknown;
}

export function useCockpitProjectInventory(options: ProjectInventoryOptions = {}): ProjectMap {
  const appMode = options.appMode ?? "live";
  const initial = initialProjectMap(options.initialProjects);
  const initialKey = JSON.stringify(initial);
  const [projects, setProjects] = useState<ProjectMap>(initial);
  const shown = useRef(JSON.stringify(initial));
  const fallback = useRef(initial);
  fallback.current = initial;

  const show = (next: ProjectMap) => {
    const key = JSON.stringify(next);
    if (key === shown.current) return;
    shown.current = key;
    setProjects(next);
  };

  // The caller's projects changed (by content): follow them.
  useEffect(() => {
    show(fallback.current);
  }, [initialKey]);

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let alive = true;
    const reload = () => {
      loadProviderState(appMode).then(
        (state) => alive && show(inventoryFromProviderState(state, fallback.current)),
        () => alive && show(fallback.current),
      );
    };
    const stop = startReloadTriggers({ reload, intervalMs: INVENTORY_RELOAD_MS });
    return () => {
      alive = false;
      stop();
    };
  }, [appMode]);

  return projects;
}
