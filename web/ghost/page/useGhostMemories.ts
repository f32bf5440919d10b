// What the Ghost remembers between polls: the last trusted monitored page
// (45 s), the same-page pressure (30 min) and the grounded model in
// memory, and the per-thread lower-bound floor in local storage (14 days).
import type { JsonObject as Json } from "../../runtime/json";
import { useEffect, useRef, useState } from "preact/hooks";
import {
  CONTEXT_FLOOR_STORAGE_KEY,
  captureMonitoredPage,
  captureSamePageMemory,
  lookupThreadFloor,
  nextGroundedModelMemory,
  normalizeThreadFloorStore,
  pressureFromStatus,
  proposeThreadFloor,
  resolveContextGauge,
  updateThreadFloorStore,
  type ContextFloorStore,
  type GhostView,
  type GroundedModelMemory,
  type RememberedMonitoredPage,
  type SamePagePressureMemory,
  type ThreadContextFloor,
} from "../../modules/ghost-surface-state/index";

function readFloorStore(): ContextFloorStore {
  try {
    const text = window.localStorage.getItem(CONTEXT_FLOOR_STORAGE_KEY);
    return normalizeThreadFloorStore(text === null ? null : JSON.parse(text));
  } catch {
    return normalizeThreadFloorStore(null);
  }
}

function writeFloorStore(store: ContextFloorStore): void {
  try {
    window.localStorage.setItem(CONTEXT_FLOOR_STORAGE_KEY, JSON.stringify(store));
  } catch {
    // Storage full or blocked: the floor lives on in memory.
  }
}

export interface GhostMemories {
  data: Json;
  floor: ThreadContextFloor | null;
  pressureMemory: SamePagePressureMemory | null;
  groundedModel: GroundedModelMemory | null;
  // Called with each new view, after render.
  observe: (view: GhostView) => void;
}

export function useGhostMemories(rawData: Json, appMode: string, nowMs: number): GhostMemories {
  const remembered = useRef<RememberedMonitoredPage | null>(null);
  const pressureMemory = useRef<SamePagePressureMemory | null>(null);
  const groundedModel = useRef<GroundedModelMemory | null>(null);
  const [floorStore, setFloorStore] = useState<ContextFloorStore>(readFloorStore);
  const floorRef = useRef(floorStore);
  floorRef.current = floorStore;

  const resolved = resolveContextGauge(rawData.contextGauge, remembered.current, appMode, nowMs);
  const data = resolved.remembered ? { ...rawData, contextGauge: resolved.contextGauge } : rawData;

  useEffect(() => {
    const capture = captureMonitoredPage(rawData.contextGauge);
    if (capture) remembered.current = capture;
    const candidate = proposeThreadFloor(pressureFromStatus(data), data.contextGauge);
    if (!candidate) return;
    const next = updateThreadFloorStore(floorRef.current, candidate, appMode);
    if (next !== floorRef.current) {
      writeFloorStore(next);
      setFloorStore(next);
    }
  }, [rawData, appMode]);

  return {
    data,
    floor: lookupThreadFloor(floorStore, data.contextGauge, appMode, nowMs),
    pressureMemory: pressureMemory.current,
    groundedModel: groundedModel.current,
    observe: (view: GhostView) => {
      if (!view.operational.visual_subdued) {
        const memory = captureSamePageMemory(view.operational);
        if (memory) pressureMemory.current = memory;
      }
      groundedModel.current = nextGroundedModelMemory(groundedModel.current, view.modelInput);
    },
  };
}
