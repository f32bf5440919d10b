// The main window's data loops: in Live the backend is read every 5 s (and
// the burn record with it); in the demo modes the settings and background
// status are read once beside the demonstration records.
// Rounds pause while the page is hidden, unless background monitoring keeps
// the window resident for alerts.
import { useEffect, useRef, useState } from "preact/hooks";
import { API_BASE } from "../../runtime/useCockpitMode";
import { normalizeSettings, type SettingsRecord } from "../settings/settings-record";
import {
  applyLiveRound,
  builtInDemoStats,
  fetchLiveRound,
  generatedDemoDays,
  jsonGetter,
  statsSkeleton,
  type LiveRecords,
  type Row,
} from "./live-data";

export const POLL_INTERVAL_MS = 5000;

export interface MainData {
  records: LiveRecords;
  burn: unknown;
  settings: SettingsRecord;
  sandboxState: unknown;
  setSettings(next: SettingsRecord): void;
}

function emptyRecords(appMode: string): LiveRecords {
  const demo = appMode !== "live";
  return {
    stats: demo ? builtInDemoStats() : statsSkeleton(),
    spending: demo ? generatedDemoDays(new Date()) : [],
    settingsBody: undefined,
    frontierLimits: null,
    frontierStats: null,
    backgroundStatus: null,
    liveStatsLoaded: false,
  };
}

function pageHidden(): boolean {
  return typeof document !== "undefined" && document.visibilityState === "hidden";
}

export function useMainData(appMode: string): MainData {
  const [records, setRecordsState] = useState<LiveRecords>(() => emptyRecords(appMode));
  const recordsRef = useRef(records);
  const setRecords = (next: LiveRecords) => {
    recordsRef.current = next;
    setRecordsState(next);
  };
  const [burn, setBurn] = useState<unknown>(null);
  const [settings, setSettingsState] = useState<SettingsRecord>(() => normalizeSettings({}));
  const [sandboxState, setSandboxState] = useState<unknown>(null);
  const monitoring = useRef(false);
  monitoring.current = settings.background_monitoring;
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const setSettings = (next: SettingsRecord) => {
    settingsRef.current = next;
    setSettingsState(next);
  };

  useEffect(() => {
    const get = jsonGetter(API_BASE);
    const modeHeader = { "X-Vexa-Mode": appMode };
    let stopped = false;
    let inFlight = false;
    const paused = () => pageHidden() && !monitoring.current;

    const liveRound = async () => {
      if (stopped || inFlight || paused()) return;
      inFlight = true;
      try {
        const round = await fetchLiveRound((path, headers) => get(path, { ...modeHeader, ...headers }));
        const burnAnswer = await get("/stats/burn_rate?source=live", modeHeader);
        if (stopped) return;
        const next = applyLiveRound(recordsRef.current, round);
        setRecords(next);
        if (next.settingsBody !== undefined) setSettings(normalizeSettings(next.settingsBody));
        setBurn(burnAnswer.ok ? burnAnswer.body : null);
      } catch (error) {
        if (!stopped) setRecords({ ...recordsRef.current, backgroundStatus: null });
        console.warn("Live refresh failed:", error);
      } finally {
        inFlight = false;
      }
    };

    const demoStart = async () => {
      const settingsAnswer = await get("/settings", modeHeader);
      let state: unknown = null;
      let candidate: unknown = undefined;
      if (appMode === "sandbox") {
        const sandbox = await get("/demo/sandbox/state", { "X-Vexa-Mode": "sandbox" });
        const body = (sandbox.ok ? sandbox.body : null) as Row | null;
        state = body?.state ?? null;
        if (body?.settings) candidate = body.settings;
      }
      const background = await get("/background/status", modeHeader);
      if (stopped) return;
      setSandboxState(state);
      if (candidate !== undefined) setSettings(normalizeSettings(candidate));
      else if (settingsAnswer.ok) setSettings(normalizeSettings(settingsAnswer.body));
      setRecords({ ...recordsRef.current, backgroundStatus: background.ok ? background.body : null });
    };

    // Demo modes show the built-in demonstration records, which do not change
    // between rounds, so only Live polls.
    if (appMode !== "live") {
      void demoStart();
      return () => {
        stopped = true;
      };
    }
    void liveRound();
    const timer = window.setInterval(() => void liveRound(), POLL_INTERVAL_MS);
    const onVisible = () => {
      if (!pageHidden()) void liveRound();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      stopped = true;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [appMode]);

  return { records, burn, settings, sandboxState, setSettings };
}
