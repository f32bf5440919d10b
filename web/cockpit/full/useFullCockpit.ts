// The Full cockpit page's state: the data source by app mode, the packet,
// the signal overlay, the shell appearance, the window size it asks for and
// the detached preferences it keeps.
import type { JsonObject as Json } from "../../runtime/json";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { isDesktopShell, loadCockpitPrefs, resizeCockpit, saveCockpitPrefs, useAppMode, usePageVisible } from "../../runtime/index";
import { useVexaCockpitState } from "../../modules/useVexaCockpitState/index";
import { useCockpitProjectInventory } from "../../modules/useCockpitProjectInventory/index";
import { projectScopeBadge, useCockpitDisplayPrefs, useCockpitProjectScope } from "../../modules/useCockpitProjectScope/index";
import { budgetAlertBanner } from "../../modules/useCockpitProjectScope/index";
import { useDemoCockpitSnapshot } from "../../modules/useCockpitProjectScope/index";
import {
  cellValues,
  fullShellDescriptor,
  globalSpendDisplay,
  projectSurfaceCells,
  resolveVisualForm,
  signalState,
  spendIdentities,
} from "../../modules/cockpit-surface-capabilities/index";
import { buildCockpitPacket, type CockpitPacket } from "./packet";
import { liveSyncOffline, syncReadout, type SyncReadout } from "./sync-readout";
import { DETACHED_PREFS_KEY, mergeDetachedPrefs, parseStoredDetachedPrefs, shellSaveRecord, type DetachedCockpitPrefs } from "./detached-prefs";
import { RESIZE_DEBOUNCE_MS, sizeChanged, type WindowSize } from "./window-size";

function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage blocked: the page keeps its in-memory copy.
  }
}

// Load once in the shell; the first save waits until that load has settled
// so it carries the shell's own fields and is never refused.
function useDetachedPrefs(): DetachedCockpitPrefs {
  const [prefs, setPrefs] = useState<DetachedCockpitPrefs>(() => parseStoredDetachedPrefs(readLocal(DETACHED_PREFS_KEY)));
  const [settled, setSettled] = useState(!isDesktopShell());
  useEffect(() => {
    if (!isDesktopShell()) return;
    let alive = true;
    loadCockpitPrefs().then(
      (record) => {
        if (!alive) return;
        setPrefs((p) => mergeDetachedPrefs(p, record));
        setSettled(true);
      },
      () => alive && setSettled(true),
    );
    return () => {
      alive = false;
    };
  }, []);
  useEffect(() => {
    if (!settled) return;
    if (isDesktopShell()) saveCockpitPrefs(shellSaveRecord(prefs)).catch(() => {});
    else writeLocal(DETACHED_PREFS_KEY, prefs);
  }, [settled, prefs]);
  return prefs;
}

// The window takes the size of the page's form. A request the shell did not
// take (its bridge still starting under load, say) is tried again, and the
// size is asked again whenever the window is shown, so the window never keeps
// a size the page did not choose.
const RESIZE_RETRY_MS = 1000;
const RESIZE_ATTEMPTS = 5;

function useWindowResize(size: WindowSize): void {
  const last = useRef<WindowSize | null>(null);
  const [retry, setRetry] = useState(0);
  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      last.current = null;
      setRetry((n) => n + 1);
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, []);
  useEffect(() => {
    if (!isDesktopShell() || !sizeChanged(last.current, size)) return undefined;
    let attempts = 0;
    let timer = 0;
    let alive = true;
    const send = () => {
      attempts += 1;
      const args = size.placement ? { width: size.width, height: size.height, placement: size.placement } : { width: size.width, height: size.height };
      resizeCockpit(args).then(
        () => {
          if (alive) last.current = size;
        },
        () => {
          if (alive && attempts < RESIZE_ATTEMPTS) timer = window.setTimeout(send, RESIZE_RETRY_MS);
        },
      );
    };
    timer = window.setTimeout(send, RESIZE_DEBOUNCE_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [size.width, size.height, size.placement, retry]);
}

// The page's clock ticks only while its window shows; showing it brings the
// clock up to date at once.
function useClock(ms: number): number {
  const [now, setNow] = useState(() => Date.now());
  const visible = usePageVisible();
  useEffect(() => {
    if (!visible) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(timer);
  }, [ms, visible]);
  return now;
}

export interface FullCockpit {
  appMode: string;
  live: boolean;
  packet: CockpitPacket;
  sync: SyncReadout;
  signal: ReturnType<typeof signalState>;
  shell: ReturnType<typeof fullShellDescriptor>;
  prefs: ReturnType<typeof useCockpitDisplayPrefs>;
  showAgentTracker: boolean;
  modeNote: string;
}

export function useFullCockpit(): FullCockpit {
  const { appMode, modeMeta, liveTelemetryEnabled: live } = useAppMode();
  const prefsHook = useCockpitDisplayPrefs();
  const prefs = prefsHook.prefs;
  const liveState = useVexaCockpitState({ enabled: live });
  const inventory = useCockpitProjectInventory({ appMode });
  const demo = useDemoCockpitSnapshot(appMode, inventory);
  const projects = live ? inventory : ((demo?.projects as Json | undefined) ?? inventory);
  const { projectScope } = useCockpitProjectScope(appMode, projects);
  const detached = useDetachedPrefs();
  const now = useClock(1000);

  // Live: nothing to show until the first poll answered.
  const snapshot: Json | null = live ? (liveState.lastSyncMs > 0 ? (liveState as unknown as Json) : null) : demo;
  const offline = live && liveSyncOffline(liveState);
  const sync = syncReadout({
    live,
    isLive: liveState.isLive,
    syncError: liveState.syncError,
    lastSyncMs: live ? liveState.lastSyncMs : demo ? now : 0,
    hasDemoSnapshot: demo !== null,
    nowMs: now,
    modeAccent: modeMeta.accent,
  });
  const form = resolveVisualForm("full", prefs);
  const global = !live && snapshot ? globalSpendDisplay(typeof snapshot.totalSpend === "number" ? snapshot.totalSpend : null, projectScope) : null;
  const identities = spendIdentities(snapshot, projectScope, global);

  const packet = useMemo(() => {
    const projection = projectSurfaceCells("full", prefs, undefined, { spendValuesById: identities.values, spendIdentitiesById: identities.identities });
    const selected = projection.rendered.filter((e) => !e.structural);
    const cells = snapshot
      ? cellValues(selected, snapshot, {
          liveTelemetry: live,
          modeLabel: modeMeta.label,
          modeAccent: modeMeta.accent,
          syncError: offline ? (liveState.syncError ?? "Backend unreachable") : null,
          stale: sync.stale,
          syncAgeText: sync.ageText,
          scopeView: projectScope,
          prefs,
          globalSpend: global?.value ?? null,
        })
      : [];
    const banner = budgetAlertBanner(
      appMode,
      (snapshot?.currentBudgetAlert as never) ?? null,
      snapshot?.killSwitchActive === true,
      (live ? liveState.notificationSummary : null) ?? null,
    );
    const badge = projectScopeBadge(projectScope, prefs.showProjectSpend === true || projectScope.viewMode !== "global");
    return buildCockpitPacket({
      snapshot,
      modeMeta,
      liveTelemetryEnabled: live,
      signalCells: cells,
      banner,
      projectViewBadge: { active: badge.active, label: badge.label, value: badge.value, color: badge.color },
      sync: { label: sync.label, tone: sync.tone },
      visualForm: form,
      horizonLaidBack: prefs.horizonFullLaidBack !== false,
      prismPulseRail: prefs.enablePrismPulseRail !== false,
      prismPulseRailOnly: prefs.enablePrismPulseRailOnly === true,
      showAgentTracker: prefs.showAgentTrackerFull === true,
      globalSpend: global?.value ?? null,
      now: new Date(now),
    });
    // The clock only matters through the sync readout's text.
  }, [snapshot, prefs, appMode, live, projectScope, sync.label, sync.tone, sync.stale, form]);

  const signal = useMemo(
    () =>
      signalState({
        appMode,
        live,
        currentModel: (snapshot?.currentModel as never) ?? null,
        apiModel: (snapshot?.apiActiveModel as never) ?? null,
        frontierModel: (snapshot?.frontierActiveModel as never) ?? null,
        frontierStatusLabel: ((snapshot?.frontierStatus as Json | undefined)?.label as string | undefined) ?? null,
        budgetAlert: (snapshot?.currentBudgetAlert as never) ?? null,
        killSwitchActive: snapshot?.killSwitchActive === true,
        defconLevel: snapshot?.defconLevel,
        notificationSummary: live ? liveState.notificationSummary : null,
        switches: prefs,
      }),
    [snapshot, appMode, live, prefs],
  );
  const shell = useMemo(() => fullShellDescriptor(prefs, modeMeta, signal, detached.opacity, form), [prefs, modeMeta, signal, detached.opacity, form]);
  useWindowResize(packet.geometry);

  return {
    appMode,
    live,
    packet,
    sync,
    signal,
    shell,
    prefs: prefsHook,
    showAgentTracker: prefs.showAgentTrackerFull === true && !packet.prismPulseRail.railOnly,
    modeNote: modeMeta.note,
  };
}
