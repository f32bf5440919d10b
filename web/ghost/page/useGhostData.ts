// The Ghost's page data: the live cockpit state in live mode (its own
// 3 s poll, paused while hidden), else the mode's demonstration data with
// the context gauge from the mode's own status poll.
import type { JsonObject as Json } from "../../runtime/json";
import { useVexaCockpitState } from "../../modules/useVexaCockpitState/index";
import { useDemoCockpitSnapshot } from "../../modules/useCockpitProjectScope/index";
import { useDemoStatusPoll } from "./status-poll";

export interface GhostDataHook {
  data: Json;
  refresh: () => Promise<void>;
}

export function useGhostData(appMode: string, visible: boolean, inventory: Json | null): GhostDataHook {
  const live = appMode === "live";
  const state = useVexaCockpitState({ enabled: live });
  // The demo snapshot is rebuilt only while shown; a hidden Ghost does no work.
  const demo = useDemoCockpitSnapshot(live || !visible ? "live" : appMode, inventory);
  const poll = useDemoStatusPoll(appMode, visible && !live);
  if (live) {
    const fetchError = state.contextGaugeFetch?.error ?? "";
    return {
      data: { ...(state as unknown as Json), appMode, contextGaugeSyncError: fetchError || state.syncError || "" },
      refresh: state.refresh,
    };
  }
  return {
    data: {
      ...(demo ?? { isDemo: true, isLive: false, appMode }),
      appMode,
      lastSyncMs: 0,
      contextGauge: poll.snapshot,
      contextGaugeSyncError: poll.error,
      contextGaugeFetch: poll.fetch,
      frontierContextPressure: null,
      frontierRuntimeDiagnostics: null,
    },
    refresh: async () => {},
  };
}
