// The projects HALO hands to the demo engine: the shell's stored provider
// state of the current demo mode, re-read on the inventory's rhythm. HALO's
// module graph has no project-inventory module, so it reads the same record
// here; outside the shell the engine falls back to the mode's local copy.
import { useEffect, useState } from "preact/hooks";
import { isDesktopShell, loadProviderState } from "../../runtime/index";
import { isObject, type JsonObject as Json } from "../../runtime/json";
import { startReloadTriggers } from "../../modules/useCockpitProjectScope/index";

const RELOAD_MS = 1500;

function projectsOf(state: unknown): Json | null {
  const projects = isObject(state) ? state.projects : undefined;
  return isObject(projects) && Object.keys(projects).length > 0 ? projects : null;
}

export function useDemoProjects(appMode: string): Json | null {
  const [projects, setProjects] = useState<Json | null>(null);
  useEffect(() => {
    if ((appMode !== "showcase" && appMode !== "sandbox") || !isDesktopShell()) {
      setProjects(null);
      return undefined;
    }
    let alive = true;
    let shown = "null";
    const show = (next: Json | null) => {
      const key = JSON.stringify(next);
      if (!alive || key === shown) return;
      shown = key;
      setProjects(next);
    };
    const stop = startReloadTriggers({
      reload: () => {
        loadProviderState(appMode).then(
          (state) => show(projectsOf(state)),
          () => show(null),
        );
      },
      intervalMs: RELOAD_MS,
    });
    return () => {
      alive = false;
      stop();
    };
  }, [appMode]);
  return projects;
}
