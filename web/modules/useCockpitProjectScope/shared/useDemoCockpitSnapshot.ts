// The detached cockpits' demo snapshot: built at once, every 5 s, and again
// when the sandbox overrides change in another window; cleared in live mode.
// The page's project inventory goes into the engine so simulated calls are
// attributed to the projects the user sees.
import { useEffect, useRef, useState } from "preact/hooks";
import { buildDemoPayload, readSandboxOverrides, SANDBOX_OVERRIDES_KEY } from "./demo/index";
import { demoCockpitSnapshot } from "./cockpit-demo-snapshot";

type Json = Record<string, unknown>;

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
    const timer = setInterval(build, DEMO_REBUILD_MS);
    const onStorage = (event: StorageEvent) => {
      if (mode === "sandbox" && event.key === SANDBOX_OVERRIDES_KEY) build();
    };
    window.addEventListener("storage", onStorage);
    return () => {
      clearInterval(timer);
      window.removeEventListener("storage", onStorage);
    };
  }, [appMode, projectsKey]);
  return snapshot;
}
