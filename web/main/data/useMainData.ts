// The main window's data loops. Live: the backend is read every 5 s (seven
// requests in parallel) and the burn record beside it. Showcase and sandbox:
// the settings, sandbox state and background status are read once, and the
// demo engine's payload for the mode is applied at once and every 5 s.
// Live rounds and the burn loop stop while the page is hidden, unless
// background monitoring keeps the window resident for alerts; stopping or
// resuming them keeps every record.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { getBackgroundStatus, getBurnRate, getSandboxState, getSettings, pacedIntervals, SERVICE, startVisiblePolling } from "../../runtime/index";
import { isObject, keepEqualParts, objectOrNull, sameJson, type JsonObject } from "../../runtime/json";
import { buildDemoPayload, projectSignature, writeSandboxOverrides } from "../../modules/useCockpitProjectScope/index";
import { normalizeSettings, type SettingsRecord } from "../settings/settings-record";
import { demoRecords, sandboxOverrides, sandboxPayloadState } from "./demo-data";
import { holdUnshownStamps } from "./held-stamps";
import { answerOf, applyLiveRound, fetchLiveRound, freshRead, statsSkeleton, type LiveRecords, type Row } from "./live-data";

export const POLL_INTERVAL_MS = 5000;

export interface MainDataInputs {
  appMode: string;
  // From the mode's provider-state store.
  activeModels: Record<string, string[]> | null;
  projects: Record<string, unknown> | null;
}

export interface MainData {
  records: LiveRecords;
  burn: JsonObject | null;
  demoActivity: Row | null;
  settings: SettingsRecord;
  sandboxState: JsonObject | null;
  // The sandbox's own settings and state have been read (sandbox mode only).
  sandboxLoaded: boolean;
  setSettings(next: SettingsRecord): void;
  setSandboxState(next: unknown): void;
  // Reads the background status (and, in live, the settings) again now.
  refreshStatus(): Promise<void>;
}

function liveStart(): LiveRecords {
  return {
    stats: statsSkeleton(),
    spending: [],
    settingsBody: undefined,
    frontierLimits: null,
    frontierStats: null,
    backgroundStatus: null,
    liveStatsLoaded: false,
    statsAnswered: false,
  };
}

// Until the sandbox's own records are read, the engine plays the stored
// overrides (what the other surfaces play too).
function payloadFor(inputs: MainDataInputs, sandboxState: unknown, settings: SettingsRecord, loaded: boolean): unknown {
  const state = inputs.appMode === "sandbox" && loaded ? sandboxPayloadState(sandboxOverrides(sandboxState, settings), inputs.activeModels) : null;
  return buildDemoPayload(inputs.appMode, state, inputs.projects ?? null);
}

export function useMainData(inputs: MainDataInputs): MainData {
  const { appMode } = inputs;
  const demo = appMode !== "live";
  const initialDemo = () => (demo ? demoRecords(payloadFor(inputs, null, normalizeSettings({}), false), new Date()) : null);
  const [start] = useState(initialDemo);
  const [records, setRecordsState] = useState<LiveRecords>(() =>
    start
      ? { ...liveStart(), stats: start.stats, spending: start.spending, frontierStats: start.frontierStats, frontierLimits: start.frontierLimits }
      : liveStart(),
  );
  const recordsRef = useRef(records);
  // An answer the same as the one before redraws nothing: every poll would
  // otherwise redraw the whole window, which on a CPU-painted path repaints it.
  // One that moved only a time stamp keeps every other branch as it was.
  const setRecords = (answered: LiveRecords) => {
    const next = holdUnshownStamps(recordsRef.current, answered);
    const kept = keepEqualParts(recordsRef.current, next);
    if (kept === recordsRef.current) return;
    recordsRef.current = kept;
    setRecordsState(kept);
  };
  const [burn, setBurnState] = useState<JsonObject | null>(objectOrNull(start?.burn));
  const setBurn = (next: unknown) => {
    const read = objectOrNull(next);
    setBurnState((was) => (sameJson(was, read) ? was : read));
  };
  const [demoActivity, setDemoActivity] = useState<Row | null>(start?.demoActivity ?? null);
  const [settings, setSettingsState] = useState<SettingsRecord>(() => normalizeSettings(start?.settings ?? {}));
  const [sandboxState, setSandboxStateRaw] = useState<JsonObject | null>(null);
  const [demoLoaded, setDemoLoaded] = useState(false);
  const loadedRef = useRef(false);
  const settingsRef = useRef(settings);
  const sandboxRef = useRef(sandboxState);
  const inputsRef = useRef(inputs);
  inputsRef.current = inputs;
  const resident = settings.background_monitoring === true;
  const setSettings = (next: SettingsRecord) => {
    settingsRef.current = next;
    setSettingsState(next);
  };
  const setSandboxState = (next: unknown) => {
    const read = objectOrNull(next);
    if (sameJson(read, sandboxRef.current)) return;
    sandboxRef.current = read;
    setSandboxStateRaw(read);
  };

  const applyDemoPayload = () => {
    const next = demoRecords(payloadFor(inputsRef.current, sandboxRef.current, settingsRef.current, loadedRef.current), new Date());
    setRecords({ ...recordsRef.current, stats: next.stats, spending: next.spending, frontierStats: next.frontierStats, frontierLimits: next.frontierLimits });
    setBurn(next.burn);
    setDemoActivity(next.demoActivity);
    return next;
  };

  const modelsKey = JSON.stringify(inputs.activeModels ?? {});
  const projectNamesKey = JSON.stringify(Object.keys(inputs.projects ?? {}));

  // Live data loop: its records start over when the mode's active models or
  // projects change. The schedule below runs it.
  const liveRound = useRef<() => void>(() => {});
  const liveFresh = useRef(false);
  useEffect(() => {
    if (demo) return undefined;
    const modeHeader = { "X-Vexa-Mode": appMode };
    let stopped = false;
    let inFlight = false;
    setRecords(liveStart());
    const round = async () => {
      if (stopped || inFlight) return;
      inFlight = true;
      try {
        const answers = await fetchLiveRound(SERVICE, modeHeader);
        if (stopped) return;
        const next = applyLiveRound(recordsRef.current, answers);
        setRecords(next);
        if (next.settingsBody !== undefined) {
          const read = normalizeSettings(next.settingsBody);
          if (!sameJson(read, settingsRef.current)) setSettings(read);
        }
      } catch (error) {
        if (!stopped) setRecords({ ...recordsRef.current, backgroundStatus: null });
        console.warn("Live refresh failed:", error);
      } finally {
        inFlight = false;
      }
    };
    liveRound.current = () => void round();
    liveFresh.current = true;
    return () => {
      stopped = true;
      liveRound.current = () => {};
    };
  }, [appMode, modelsKey, projectNamesKey]);

  // Live burn loop: a failed fetch clears the record rather than keeping a stale rate.
  const burnRead = useRef<() => void>(() => {});
  useEffect(() => {
    if (demo) return undefined;
    let stopped = false;
    setBurn(null);
    const fetchBurn = async () => {
      const answer = await getBurnRate(SERVICE, freshRead({ "X-Vexa-Mode": appMode }));
      if (!stopped) setBurn(answer.ok ? answer.value : null);
    };
    burnRead.current = () => void fetchBurn();
    return () => {
      stopped = true;
      burnRead.current = () => {};
    };
  }, [appMode]);

  // Both live loops every 5 s while the window is seen, or hidden while
  // background monitoring keeps it resident. Shown again, both read at once.
  // Turning monitoring on or off moves only the schedule: a loop whose records
  // just started over reads at once, one that only changed schedule waits for
  // its next tick.
  useEffect(() => {
    if (demo) return undefined;
    const fresh = liveFresh.current;
    liveFresh.current = false;
    return startVisiblePolling({
      fetchData: () => {
        liveRound.current();
        burnRead.current();
      },
      pollMs: POLL_INTERVAL_MS,
      whileHidden: resident,
      fetchAtStart: fresh,
    });
  }, [appMode, modelsKey, projectNamesKey, resident]);

  // Demo data loop: one read of the backend's mode records, then the payload.
  useEffect(() => {
    if (!demo) return undefined;
    const modeHeader = { "X-Vexa-Mode": appMode };
    let stopped = false;
    let stopTicks = () => {};
    const startLoop = async () => {
      const settingsAnswer = answerOf(await getSettings(SERVICE, freshRead(modeHeader)));
      let state: unknown = null;
      let candidate: unknown;
      if (appMode === "sandbox") {
        const sandbox = answerOf(await getSandboxState(SERVICE, freshRead({ "X-Vexa-Mode": "sandbox" })));
        const body = sandbox.ok ? objectOrNull(sandbox.body) : null;
        state = body?.state ?? null;
        if (isObject(body?.settings)) candidate = body.settings;
      }
      const background = answerOf(await getBackgroundStatus(SERVICE, freshRead(modeHeader)));
      if (stopped) return;
      setSandboxState(appMode === "sandbox" ? state : null);
      if (candidate !== undefined) settingsRef.current = normalizeSettings(candidate);
      loadedRef.current = true;
      const applied = applyDemoPayload();
      const payloadSettings = candidate === undefined ? applied.settings : candidate;
      // The Master PIN is the device's, whatever the mode: its state comes from the backend's record.
      const pinSet = settingsAnswer.ok ? objectOrNull(settingsAnswer.body)?.kill_switch_pin_set : undefined;
      const chosen = normalizeSettings(payloadSettings);
      setSettings(typeof pinSet === "boolean" ? { ...chosen, kill_switch_pin_set: pinSet } : chosen);
      setRecords({ ...recordsRef.current, backgroundStatus: background.ok ? background.body : null });
      setDemoLoaded(true);
      // Demo records feed nothing while the window is hidden (no alert is
      // armed outside live mode), so the simulation pauses until it shows.
      stopTicks = startVisiblePolling({ fetchData: () => applyDemoPayload(), pollMs: POLL_INTERVAL_MS, fetchAtStart: false, ...pacedIntervals });
    };
    void startLoop();
    return () => {
      stopped = true;
      stopTicks();
    };
  }, [appMode]);

  // Sandbox overrides sink: every surface plays the page's sandbox state and
  // limits, once the sandbox's own records are read (before that the stored
  // overrides stand); outside sandbox they are cleared.
  const sink = appMode === "sandbox" ? sandboxOverrides(sandboxState, settings) : null;
  const sinkKey = JSON.stringify(sink);
  useEffect(() => {
    if (appMode === "sandbox" && !demoLoaded) return;
    writeSandboxOverrides(sink);
  }, [sinkKey, demoLoaded]);

  // The demo burn record and activity follow the overrides and projects at
  // once: before the paint of the change that moved them (a layout effect),
  // so both are one repaint. Of the projects, only what the engine plays
  // counts: the provider state's demo steps move every project's spend every
  // few seconds, and each move rebuilt the whole payload (and stored its
  // runtime again) between the demo ticks for a figure the engine ignores.
  const projectsKey = projectSignature(inputs.projects ?? {});
  const firstRebuild = useRef(true);
  useLayoutEffect(() => {
    if (firstRebuild.current) {
      firstRebuild.current = false;
      return;
    }
    if (demo) applyDemoPayload();
  }, [sinkKey, modelsKey, projectsKey]);

  // A fresh background status and settings record at once, after an action
  // that changes them (a key save, a collector run).
  const appModeRef = useRef(appMode);
  appModeRef.current = appMode;
  const refreshStatus = async () => {
    const mode = appModeRef.current;
    const [background, answer] = await Promise.all([
      getBackgroundStatus(SERVICE, freshRead({ "X-Vexa-Mode": mode })).then(answerOf),
      mode === "live" ? getSettings(SERVICE, freshRead()).then(answerOf) : null,
    ]);
    if (appModeRef.current !== mode) return;
    if (background.ok) setRecords({ ...recordsRef.current, backgroundStatus: background.body });
    if (answer?.ok) setSettings(normalizeSettings(answer.body));
  };

  const sandboxLoaded = appMode === "sandbox" && demoLoaded;
  return { records, burn, demoActivity, settings, sandboxState, sandboxLoaded, setSettings, setSandboxState, refreshStatus };
}
