// The where-you-left-off poll: the overview at once, every 5 s and when the
// page shows again; never while the page is hidden or a poll is running.
// A failed poll marks the snapshot stale and keeps the last good one.
import { useEffect, useRef, useState } from "preact/hooks";
import type { JsonObject as Json } from "../limits/policy/json";
import { getActivityOverview, SERVICE, startVisiblePolling } from "../../runtime/index";
import { agentActivityResult } from "../agent-surface/index";
import { isObject } from "../../runtime/json";

export const OVERVIEW_POLL_MS = 5000;

export interface ActivityOverview {
  items: Json[] | null;
  atMs: number | null;
  stale: boolean;
}

export function useActivityOverview(enabled: boolean): ActivityOverview {
  const [state, setState] = useState<ActivityOverview>({ items: null, atMs: null, stale: false });
  const running = useRef(false);

  useEffect(() => {
    if (!enabled) return undefined;
    let alive = true;
    const poll = async () => {
      if (running.current) return;
      running.current = true;
      try {
        const r = await agentActivityResult<{ items?: unknown }>(getActivityOverview(SERVICE));
        if (!alive) return;
        const items = r.ok && r.data && Array.isArray(r.data.items) ? r.data.items.filter(isObject) : null;
        if (items !== null) setState({ items, atMs: Date.now(), stale: false });
        else setState((s) => ({ ...s, stale: true }));
      } finally {
        running.current = false;
      }
    };
    const stop = startVisiblePolling({ fetchData: () => void poll(), pollMs: OVERVIEW_POLL_MS });
    return () => {
      alive = false;
      stop();
    };
  }, [enabled]);

  return state;
}
