// The app-mode hook of the detached pages: a thin view over followAppMode.
import { useEffect, useMemo, useState } from "preact/hooks";
import { isDesktopShell } from "../bridge/native-shim";
import { appModeMeta, type AppMode, type AppModeMeta } from "./app-mode";
import { readStoredAppMode } from "./mode-store";
import { followAppMode } from "./follow-app-mode";

export interface AppModeState {
  appMode: AppMode;
  modeMeta: Readonly<AppModeMeta>;
  liveTelemetryEnabled: boolean;
  desktopMode: boolean;
}

export function appModeState(appMode: AppMode, desktopMode: boolean): AppModeState {
  return { appMode, modeMeta: appModeMeta(appMode), liveTelemetryEnabled: appMode === "live", desktopMode };
}

export function useAppMode(): AppModeState {
  const [appMode, setAppMode] = useState<AppMode>(readStoredAppMode);
  useEffect(() => followAppMode(setAppMode), []);
  return useMemo(() => appModeState(appMode, isDesktopShell()), [appMode]);
}
