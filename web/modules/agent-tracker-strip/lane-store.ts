// The page's execution-lane store, shared with other windows through local
// storage. Every change runs under the Web Lock "vexa-execution-lanes" (when
// the platform has Web Locks) and first adopts whatever another window
// saved, so two windows never overwrite each other's lanes. A change that
// could not be written stays "pending" in this window; if another window
// then saves, the pending lanes are kept aside as a draft instead of lost.
import { LANES_KEY, LANES_LOCK, LANES_V1_KEY, defaultLaneStore, normalizeLaneStore, type LaneStore } from "./lanes";

export interface LaneStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

// The part of the Web Locks manager the store uses.
export interface LaneLocks {
  request(name: string, callback: () => Promise<unknown>): Promise<unknown>;
}

export interface LaneDraft {
  id: string;
  at: number;
  reason: "another_window_saved";
  snapshot: LaneStore;
  text: string;
}

export interface LaneStoreState {
  lanes: LaneStore;
  pending: boolean;
  drafts: LaneDraft[];
}

export interface ExecutionLaneStore {
  state(): LaneStoreState;
  refresh(): void;
  // null: the change gave back the same lanes; true: written; false: kept
  // in this window only.
  update(change: (lanes: LaneStore) => LaneStore): Promise<boolean | null>;
  dismissDraft(id: string): void;
  subscribe(listener: (state: LaneStoreState) => void): () => void;
}

export interface LaneStoreEnv {
  storage: LaneStorage | null;
  locks: LaneLocks | null;
  now: () => number;
}

function read(storage: LaneStorage | null, key: string): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

function write(storage: LaneStorage | null, key: string, text: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

function parse(text: string | null): { ok: true; value: unknown } | { ok: false } {
  if (text === null) return { ok: false };
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

export function createExecutionLaneStore(env: LaneStoreEnv): ExecutionLaneStore {
  let lanes: LaneStore;
  let baseline = read(env.storage, LANES_KEY);
  let pending = false;
  let drafts: LaneDraft[] = [];
  let draftCounter = 0;
  const listeners = new Set<(state: LaneStoreState) => void>();

  const current = parse(baseline);
  if (current.ok) {
    lanes = normalizeLaneStore(current.value);
  } else {
    const older = parse(read(env.storage, LANES_V1_KEY));
    if (older.ok) {
      lanes = normalizeLaneStore(older.value);
      // Migrate only over what this window read: another window may have
      // written the current form in the meantime.
      if (read(env.storage, LANES_KEY) === baseline) {
        const text = JSON.stringify(lanes);
        if (write(env.storage, LANES_KEY, text)) baseline = text;
        else pending = true;
      }
    } else {
      lanes = defaultLaneStore();
    }
  }

  const state = (): LaneStoreState => ({ lanes, pending, drafts });
  const notify = () => {
    const s = state();
    for (const listener of [...listeners]) listener(s);
  };

  const adoptStored = (): boolean => {
    const text = read(env.storage, LANES_KEY);
    if (text === null || text === baseline) return false;
    const parsed = parse(text);
    if (!parsed.ok) return false;
    if (pending) {
      const at = env.now();
      draftCounter += 1;
      drafts = [
        ...drafts,
        { id: `lanes-draft-${at}-${draftCounter}`, at, reason: "another_window_saved", snapshot: lanes, text: JSON.stringify(lanes, null, 2) },
      ];
      pending = false;
    }
    lanes = normalizeLaneStore(parsed.value);
    baseline = text;
    return true;
  };

  const apply = (change: (l: LaneStore) => LaneStore): boolean | null => {
    const adopted = adoptStored();
    const next = change(lanes);
    if (next === lanes || JSON.stringify(next) === JSON.stringify(lanes)) {
      if (adopted) notify();
      return null;
    }
    const text = JSON.stringify(next);
    const written = write(env.storage, LANES_KEY, text);
    if (written) baseline = text;
    pending = !written;
    lanes = next;
    notify();
    return written;
  };

  return {
    state,
    refresh() {
      if (adoptStored()) notify();
    },
    async update(change) {
      if (!env.locks) return apply(change);
      let result: boolean | null = null;
      let ran = false;
      try {
        await env.locks.request(LANES_LOCK, async () => {
          ran = true;
          result = apply(change);
        });
      } catch (error) {
        // A lock manager that refuses (e.g. an opaque origin) must not lose
        // the edit; a change that itself threw is passed on.
        if (ran) throw error;
        return apply(change);
      }
      return result;
    },
    dismissDraft(id) {
      if (!drafts.some((d) => d.id === id)) return;
      drafts = drafts.filter((d) => d.id !== id);
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
