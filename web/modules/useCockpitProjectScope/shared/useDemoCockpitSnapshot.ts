// The detached cockpits' demo snapshot: built at once, every 5 s while the
// window is shown (and at once when it is shown again), and again when the
// sandbox overrides change in another window; cleared in live mode.
// The page's project inventory goes into the engine so simulated calls are
// attributed to the projects the user sees.
import type { JsonObject as Json } from "../../../runtime/json";
import { useEffect, useRef, useState } from "preact/hooks";
import { startVisiblePolling } from "../../../runtime/visible-polling";
import { pacedIntervals } from "../../../runtime/motion/index";
import { buildDemoPayload, readSandboxOverrides, SANDBOX_OVERRIDES_KEY } from "./demo/index";
import { demoCockpitSnapshot } from "./cockpit-demo-snapshot";

export const DEMO_REBUILD_MS = 5000;

export function useDemoCockpitSnapshot(appMode: string, projects: Json | null | undefined): Json | null {
  const [snapshot, setSnapshot] = useState<Json | null>(null);
  const latestProjects = useRef<Json | null>(null);
  latestProjects.current = projects ?? null;
  const projectsKey = JSON.stringify(projects ?? {});
  useEffect(() => {
    if (appMode !== "showcase" && appMode !== "sandbox") {
      setSnapshot(null);
      return undefined;
    }
    const mode = appMode;
    const build = () => {
      const overrides = mode === "sandbox" ? readSandboxOverrides() : {};
      const given = latestProjects.current;
      const payload = buildDemoPayload(mode, mode === "sandbox" ? overrides : null, given && Object.keys(given).length > 0 ? given : null);
      setSnapshot(demoCockpitSnapshot(mode, payload, overrides));
    };
    build();
    const stopRebuilds = startVisiblePolling({ fetchData: build, pollMs: DEMO_REBUILD_MS, fetchAtStart: false, ...pacedIntervals });
    const onStorage = (event: StorageEvent) => {
      if (mode === "sandbox" && event.key === SANDBOX_OVERRIDES_KEY) build();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      stopRebuilds();
      window.removeEventListener("storage", onStorage);
    };
  }, [appMode, projectsKey]);
  return snapshot;
}
