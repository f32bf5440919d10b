// The project-scope hook every page uses once. Inside the shell the shell's
// file holds the scope and local storage mirrors it; in a plain browser
// local storage alone holds it.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { isCockpitWindow, isDesktopShell, loadCockpitProjectScope, onCockpitProjectScopeChanged, saveCockpitProjectScope } from "../../../runtime/index";
import { startRecordSync } from "../shared/record-sync";
import { readStoredJson, startReloadTriggers, writeStoredJson } from "../shared/reload-triggers";
import {
  COCKPIT_PROJECT_SCOPE_STORAGE_KEY,
  defaultCockpitProjectScope,
  normalizeProjectScope,
  projectScopesEqual,
  type CockpitProjectScope,
} from "./scope-record";
import { resolveProjectScopeView, type ProjectScopeView } from "./scope-view";

export const SCOPE_RELOAD_MS = 1200;

export type ScopeUpdate = unknown | ((current: CockpitProjectScope) => unknown);

export interface CockpitProjectScopeHook {
  scope: CockpitProjectScope;
  updateScope: (update: ScopeUpdate) => void;
  clearScope: () => void;
  projectScope: ProjectScopeView;
}

export function readStoredProjectScope(): CockpitProjectScope {
  return normalizeProjectScope(readStoredJson(COCKPIT_PROJECT_SCOPE_STORAGE_KEY) ?? {});
}

function initialScope(): CockpitProjectScope {
  if (isDesktopShell() && isCockpitWindow()) return defaultCockpitProjectScope();
  return readStoredProjectScope();
}

// What an update asks for: a text names a project (an empty text is the
// global scope); the scope keeps its own app mode, else takes the page's.
export function scopeFromUpdate(value: unknown, pageAppMode: string): CockpitProjectScope {
  const record = typeof value === "string" ? { projectName: value } : value;
  const scope = normalizeProjectScope(record ?? {});
  return scope.appMode !== "" ? scope : normalizeProjectScope({ ...scope, appMode: pageAppMode });
}

// Whether a scope survives a switch to `appMode`.
export function scopeKeptForMode(scope: CockpitProjectScope, appMode: string): boolean {
  return scope.appMode === appMode || (scope.mode === "global" && scope.projectName === "");
}

export function useCockpitProjectScope(appMode: string = "live", projects: unknown = {}): CockpitProjectScopeHook {
  const [scope, setScope] = useState<CockpitProjectScope>(initialScope);
  const current = useRef(scope);
  current.current = scope;
  const mode = useRef(appMode);
  mode.current = appMode;

  const adopt = useCallback((next: CockpitProjectScope) => {
    if (projectScopesEqual(current.current, next)) return;
    current.current = next;
    setScope(next);
  }, []);

  const updateScope = useCallback((update: ScopeUpdate) => {
    const value = typeof update === "function" ? (update as (s: CockpitProjectScope) => unknown)(current.current) : update;
    const next = scopeFromUpdate(value, mode.current);
    current.current = next;
    setScope(next);
    writeStoredJson(COCKPIT_PROJECT_SCOPE_STORAGE_KEY, next);
    // A failed save keeps the local copy.
    if (isDesktopShell()) saveCockpitProjectScope(next).catch(() => {});
  }, []);

  const clearScope = useCallback(() => updateScope({ mode: "global", projectName: "" }), [updateScope]);

  // Restarted on every change of the scope, so each change is followed by a
  // load issued after that change's save.
  const scopeKey = `${scope.mode}\u0000${scope.projectName}\u0000${scope.appMode}`;
  useEffect(() => {
    if (!isDesktopShell()) {
      const stopTriggers = startReloadTriggers({ reload: () => adopt(readStoredProjectScope()), intervalMs: null, loadAtStart: false });
      const onStorage = (event: StorageEvent) => {
        if (event.key === COCKPIT_PROJECT_SCOPE_STORAGE_KEY) adopt(readStoredProjectScope());
      };
      window.addEventListener("storage", onStorage);
      return () => {
        stopTriggers();
        window.removeEventListener("storage", onStorage);
      };
    }
    return startRecordSync({
      load: loadCockpitProjectScope,
      listen: onCockpitProjectScopeChanged,
      adopt: (record) => {
        const next = normalizeProjectScope(record);
        writeStoredJson(COCKPIT_PROJECT_SCOPE_STORAGE_KEY, next);
        adopt(next);
      },
      cockpitWindow: isCockpitWindow(),
      seed: () => {
        saveCockpitProjectScope(current.current).catch(() => {});
      },
      intervalMs: SCOPE_RELOAD_MS,
    });
  }, [adopt, scopeKey]);

  useEffect(() => {
    if (!scopeKeptForMode(current.current, appMode)) updateScope({ mode: "global", projectName: "", appMode });
  }, [appMode, updateScope]);

  const projectsKey = JSON.stringify(projects ?? {});
  const projectScope = useMemo(
    () => resolveProjectScopeView(projects, scope, appMode),
    // The projects are compared by content: pages rebuild the map on every poll.
    [projectsKey, scope, appMode],
  );

  return { scope, updateScope, clearScope, projectScope };
}
