// The live cockpit state hook of the detached pages: polls the backend every
// 3 s while the page is visible and condenses the answers into one record.
// Live only: demo modes switch it off and use the demo engine instead.
import { useEffect, useRef, useState } from "preact/hooks";
import { API_BASE, isDesktopShell, loadProviderState } from "../../runtime/index";
import { cockpitStaleness, initialCockpitState, type Staleness, type VexaCockpitState } from "./cockpit-state";
import { createCockpitPoller, type CockpitPoller } from "./cockpit-poller";
import { fetchPollAnswers } from "./poll-requests";
import { LIVE_POLL_MS, startVisiblePolling } from "./polling";

export interface CockpitStateOptions {
  pollMs?: number;
  enabled?: boolean;
}

export type VexaCockpitStateHook = VexaCockpitState & {
  staleness: Staleness;
  refresh: () => Promise<void>;
};

// Outside the shell there is no stored provider state; a rejection counts as none.
function liveProviderState(): Promise<unknown> {
  return isDesktopShell() ? loadProviderState("live").catch(() => null) : Promise.resolve(null);
}

export function useVexaCockpitState(options: CockpitStateOptions = {}): VexaCockpitStateHook {
  const pollMs = options.pollMs ?? LIVE_POLL_MS;
  const enabled = options.enabled ?? true;
  const [state, setState] = useState<VexaCockpitState>(initialCockpitState);
  const [staleness, setStaleness] = useState<Staleness>("never");
  const poller = useRef<CockpitPoller | null>(null);

  if (poller.current === null) {
    poller.current = createCockpitPoller({
      fetchAnswers: (nowMs) => fetchPollAnswers(API_BASE, nowMs),
      loadProviderState: liveProviderState,
      isHidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
      onState: (next) => {
        setState(next);
        setStaleness(cockpitStaleness(next.lastSyncMs, Date.now()));
      },
    });
  }

  useEffect(() => {
    const current = poller.current!;
    const stop = startVisiblePolling({
      fetchData: () => void current.poll(),
      pollMs,
      enabled,
      onVisibilityChange: () => setStaleness(cockpitStaleness(current.current().lastSyncMs, Date.now())),
    });
    return stop;
  }, [pollMs, enabled]);

  // Results still in flight after unmount are dropped.
  useEffect(() => () => poller.current?.stop(), []);

  return { ...state, staleness, refresh: poller.current.poll };
}
