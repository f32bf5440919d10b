// The writer slice: the settings record and the writes the views make
// through the root (the settings writer and why its last write was refused,
// project keys, the sandbox's writers with their busy flag and error, the
// confirmed kill switch). The background-monitoring setting is handed to the
// shell whenever it changes.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { API_BASE, setBackgroundMonitoring } from "../../runtime/index";
import { sandboxWriters } from "../data/sandbox-writers";
import { settingsWriter } from "../data/settings-writer";
import type { MainData } from "../data/useMainData";
import type { ViewSettingsWriter } from "../core/view-inputs";
import { projectKeyHandlers } from "../settings/project-keys";
import type { SettingsRecord } from "../settings/settings-record";
import { useLimitEnforcementHint } from "./useLimitEnforcementHint";

export function useSettingsWriters(
  appMode: string,
  data: MainData,
): [writer: ViewSettingsWriter, settingsRef: { current: SettingsRecord }, setSettingsError: (text: string) => void] {
  const { settings } = data;
  const [settingsError, setSettingsError] = useState("");
  const [sandboxBusy, setSandboxBusy] = useState(false);
  const [sandboxError, setSandboxError] = useState("");
  const limitEnforcementHint = useLimitEnforcementHint();
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const writer = useMemo(
    () =>
      settingsWriter({
        appMode,
        base: API_BASE,
        current: () => settingsRef.current,
        store: data.setSettings,
        setError: setSettingsError,
      }),
    [appMode],
  );

  const sandbox = useMemo(
    () =>
      sandboxWriters({
        appMode,
        base: API_BASE,
        storeSettings: data.setSettings,
        storeState: data.setSandboxState,
        setBusy: setSandboxBusy,
        setError: setSandboxError,
      }),
    [appMode],
  );

  useEffect(() => {
    void setBackgroundMonitoring(settings.background_monitoring);
  }, [settings.background_monitoring]);

  return [
    {
      settings,
      updateSetting: writer.updateSetting,
      saveLimitSettings: writer.saveLimitSettings,
      settingsError,
      projectKeys: projectKeyHandlers(settings, data.records.backgroundStatus, writer.updateSetting),
      limitEnforcementHint,
      sandbox: { ...sandbox, busy: sandboxBusy, error: sandboxError },
      setKillSwitchActive: (active) => data.setSettings({ ...settingsRef.current, kill_switch_active: active }),
    },
    settingsRef,
    setSettingsError,
  ];
}
