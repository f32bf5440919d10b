// The agent-tracker hooks: usage polled from the backend in live mode while
// the window shows (with retention of the last trustworthy reading),
// synthetic usage in the demo modes, the shared manual reset trackers and the
// page's execution lanes.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { getAgentUsage, SERVICE, startVisiblePolling } from "../../runtime/index";
import { sameJson } from "../../runtime/json";
import { LANES_KEY, type LaneStore } from "./lanes";
import { createExecutionLaneStore, type ExecutionLaneStore, type LaneDraft, type LaneStoreState } from "./lane-store";
import { RESET_TRACKERS_KEY, TRACKERS_CHANGED_EVENT, normalizeTrackerStore, type ResetTrackerStore } from "./reset-trackers";
import {
  USAGE_AGENT_KEYS,
  applyMonotonicPercent,
  demoUsage,
  normalizeUsageEntry,
  retainUsage,
  type PercentMemory,
  type TrackerAgentId,
  type UsageMap,
} from "./usage";

export const USAGE_MEMORY_KEY = "vexa_agent_usage_last_trustworthy_v1";
export const USAGE_POLL_MS = 15000;
const REEVALUATE_MS = 30000;

function readJson(key: string): unknown {
  try {
    const text = window.localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or blocked: the page keeps its in-memory copy.
  }
}

export interface AgentUsageHook {
  usage: UsageMap;
  loaded: boolean;
}

export function useAgentUsage(enabled: boolean, pollMs: number = USAGE_POLL_MS): AgentUsageHook {
  const [usage, setUsage] = useState<UsageMap>({});
  const [loaded, setLoaded] = useState(false);
  const answer = useRef<unknown>({});
  const percents = useRef<PercentMemory>({});
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;

  // The readings as of now from the last answer. Equal readings keep the map
  // the page already has, so a poll or a re-evaluation that changes nothing
  // redraws nothing (the main window holds this hook at its root).
  const evaluate = useCallback(() => {
    const now = Date.now();
    const next = enabledRef.current ? liveUsage(answer.current, percents, now) : demoUsage(now);
    setUsage((was) => (sameJson(was, next) ? was : next));
  }, []);

  useEffect(() => startVisiblePolling({ fetchData: evaluate, pollMs: REEVALUATE_MS, fetchAtStart: false }), []);

  useEffect(() => {
    evaluate();
    if (!enabled) return undefined;
    let alive = true;
    const poll = async () => {
      // A failed poll shows the remembered readings, marked retained.
      const reply = await getAgentUsage(SERVICE);
      const body = reply.ok && reply.value !== null ? reply.value : {};
      if (!alive) return;
      answer.current = body;
      setLoaded(true);
      evaluate();
    };
    const stop = startVisiblePolling({ fetchData: () => void poll(), pollMs: Math.max(3000, pollMs) });
    return () => {
      alive = false;
      stop();
    };
  }, [enabled, pollMs]);

  const shownLoaded = enabled ? loaded : true;
  return useMemo(() => ({ usage, loaded: shownLoaded }), [usage, shownLoaded]);
}

// Live readings from one answer, with retention of the last trustworthy
// reading and percents that only move forward within a window.
function liveUsage(answer: unknown, percents: { current: PercentMemory }, now: number): UsageMap {
  const retained = retainUsage(answer, readJson(USAGE_MEMORY_KEY), now);
  if (retained.changed) writeJson(USAGE_MEMORY_KEY, retained.memory);
  const out: UsageMap = {};
  for (const [id, key] of Object.entries(USAGE_AGENT_KEYS) as [TrackerAgentId, string][]) {
    if (!(key in retained.snapshot)) continue;
    const step = applyMonotonicPercent(normalizeUsageEntry(id, retained.snapshot[key], now), percents.current, now);
    percents.current = step.memory;
    out[id] = step.entry;
  }
  return out;
}

export interface ResetTrackersHook {
  store: ResetTrackerStore;
  update: (change: (store: ResetTrackerStore) => ResetTrackerStore) => void;
}

export function useResetTrackers(): ResetTrackersHook {
  const [store, setStore] = useState<ResetTrackerStore>(() => normalizeTrackerStore(readJson(RESET_TRACKERS_KEY)));
  const current = useRef(store);
  current.current = store;

  useEffect(() => {
    const onChanged = (event: Event) => setStore(normalizeTrackerStore((event as CustomEvent).detail));
    const onStorage = (event: StorageEvent) => {
      if (event.key === RESET_TRACKERS_KEY) setStore(normalizeTrackerStore(readJson(RESET_TRACKERS_KEY)));
    };
    window.addEventListener(TRACKERS_CHANGED_EVENT, onChanged);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(TRACKERS_CHANGED_EVENT, onChanged);
      window.removeEventListener("storage", onStorage);
    };
  }, []);

  const update = useCallback((change: (s: ResetTrackerStore) => ResetTrackerStore) => {
    const next = change(current.current);
    if (next === current.current) return;
    current.current = next;
    setStore(next);
    writeJson(RESET_TRACKERS_KEY, next);
    window.dispatchEvent(new CustomEvent(TRACKERS_CHANGED_EVENT, { detail: next }));
  }, []);

  return { store, update };
}

// One lane store per page, made on first use so pages that never show lanes
// never read them.
let pageLaneStore: ExecutionLaneStore | null = null;

export function pageExecutionLaneStore(): ExecutionLaneStore {
  if (pageLaneStore === null) {
    let storage: Storage | null = null;
    try {
      storage = window.localStorage;
    } catch {
      storage = null;
    }
    const manager = typeof navigator !== "undefined" && "locks" in navigator ? navigator.locks : null;
    const locks = manager ? { request: (name: string, callback: () => Promise<unknown>) => manager.request(name, callback) } : null;
    pageLaneStore = createExecutionLaneStore({ storage, locks, now: () => Date.now() });
  }
  return pageLaneStore;
}

export interface ExecutionLanesExtras {
  drafts: LaneDraft[];
  pending: boolean;
  dismissDraft: (id: string) => void;
}

export function useExecutionLanes(): [LaneStore, (change: (lanes: LaneStore) => LaneStore) => Promise<boolean | null>, ExecutionLanesExtras] {
  const store = pageExecutionLaneStore();
  const [state, setState] = useState<LaneStoreState>(() => store.state());

  useEffect(() => {
    const unsubscribe = store.subscribe(setState);
    const onStorage = (event: StorageEvent) => {
      if (event.key === LANES_KEY) store.refresh();
    };
    window.addEventListener("storage", onStorage);
    store.refresh();
    setState(store.state());
    return () => {
      unsubscribe();
      window.removeEventListener("storage", onStorage);
    };
  }, [store]);

  const update = useCallback((change: (lanes: LaneStore) => LaneStore) => store.update(change), [store]);
  const dismissDraft = useCallback((id: string) => store.dismissDraft(id), [store]);
  return [state.lanes, update, { drafts: state.drafts, pending: state.pending, dismissDraft }];
}
