// @vitest-environment happy-dom
// The store inside the shell, through the real bridge wrappers, against a
// fake of the shell's provider-state file that keeps a revision and refuses
// a save whose base revision is stale with the shell's own text.
import { afterEach, describe, expect, it } from "vitest";
import { fakeShim, installShim } from "../../../runtime/bridge/test-shim";
import { canonicalJson } from "../policy/index";
import { applyLimitProposal } from "../save/index";
import {
  MSG_MIRROR_CONFLICT,
  MSG_NATIVE_UNREADABLE,
  PROVIDER_STATE_KEYS,
  ProviderStateStore,
  cacheFailingMessage,
  shellProviderState,
  type StorageLike,
  type Timers,
} from "./index";

const NATIVE_CONFLICT = "Limits changed in another Vexa window. Nothing was saved natively; reopen this window to review the current limits.";

function nativeFile(initial: unknown = null) {
  const file = { state: initial as unknown, revision: 0, saves: [] as Array<{ base: unknown; state: unknown }>, readable: true };
  const revisionText = () => file.revision.toString(16).padStart(16, "0");
  const shim = fakeShim({
    load_provider_state_with_revision: () => {
      if (!file.readable) throw "provider state file is corrupt";
      return { policy_revision: revisionText(), state: file.state };
    },
    save_provider_state: (args?: Record<string, unknown>) => {
      file.saves.push({ base: args?.basePolicyRevision, state: args?.state });
      if (args?.basePolicyRevision !== revisionText()) throw NATIVE_CONFLICT;
      file.state = args?.state;
      file.revision += 1;
      return revisionText();
    },
  });
  return { file, shim };
}

function storage({ full = false } = {}): StorageLike & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => {
      if (full) throw new Error("full");
      data.set(k, v);
    },
  };
}

function timers(): Timers & { fire(): void; delays: number[] } {
  const queue: Array<() => void> = [];
  const delays: number[] = [];
  return {
    delays,
    setTimeout: (fn, ms) => {
      queue.push(fn);
      delays.push(ms);
    },
    clearTimeout: () => {},
    setInterval: () => 0,
    clearInterval: () => {},
    fire: () => queue.splice(0).forEach((fn) => fn()),
  };
}

function windowStore(mode: "sandbox" | "live", errors: string[] = [], options: { full?: boolean; clock?: ReturnType<typeof timers> } = {}) {
  return new ProviderStateStore({
    mode,
    shell: shellProviderState,
    storage: storage(options),
    reportError: (t) => errors.push(t),
    timers: options.clock ?? timers(),
  });
}

const monthly = (limit: number) => ({ global: { budget: { monthly: { enabled: true, limit, warning: 0 } } } });

afterEach(() => installShim(undefined));

describe("native provider-state persistence", () => {
  it("mirrors each change with the revision it last loaded and moves the revision forward", async () => {
    const { file, shim } = nativeFile();
    installShim(shim);
    const store = windowStore("sandbox");
    await store.settled();
    store.setLimitTimeScale("daily");
    await store.settled();
    store.setLimitDisplayMode("tokens");
    await store.settled();
    expect(file.saves.map((s) => s.base)).toEqual(["0000000000000000", "0000000000000001"]);
    expect((file.state as { limitTimeScale: string }).limitTimeScale).toBe("daily");
    expect(store.getSnapshot().persistenceError).toBeNull();
  });

  it("reports a second window's change, writes nothing natively and keeps the other window's file", async () => {
    const { file, shim } = nativeFile();
    installShim(shim);
    const errors: string[] = [];
    const first = windowStore("sandbox", errors);
    const second = windowStore("sandbox");
    await Promise.all([first.settled(), second.settled()]);
    second.setLimitTimeScale("hourly");
    await second.settled();
    const theirs = canonicalJson(file.state);

    first.setLimitTimeScale("daily");
    await first.settled();
    expect(errors).toEqual([MSG_MIRROR_CONFLICT]);
    expect(first.getSnapshot().persistenceError).toBe(MSG_MIRROR_CONFLICT);
    expect(canonicalJson(file.state)).toBe(theirs);

    await expect(first.commitLimitProfiles(monthly(300), {})).rejects.toThrow(NATIVE_CONFLICT);
    const applied = await applyLimitProposal({
      appMode: "sandbox",
      baseline: {},
      proposed: monthly(300),
      declared: [{ id: '[["global"],"dollars","monthly"]', after: { enabled: true, limit: 300, warning: 0 } }],
      commitLocal: first.commitLimitProfiles,
    });
    expect([applied.status, applied.message]).toEqual([
      "conflict",
      "Sandbox limits changed in another Vexa window. Nothing saved. Recalculate to review the current limits.",
    ]);
    expect(canonicalJson(file.state)).toBe(theirs);
  });

  it("after a second window's change, a reload shows that window's state and later saves build on it", async () => {
    const { file, shim } = nativeFile();
    installShim(shim);
    const first = windowStore("sandbox");
    const second = windowStore("sandbox");
    await Promise.all([first.settled(), second.settled()]);
    second.setLimitTimeScale("hourly");
    await second.settled();
    first.setLimitDisplayMode("tokens");
    await first.settled();
    expect(first.getSnapshot().persistenceError).toBe(MSG_MIRROR_CONFLICT);

    await first.reloadLimitProfiles();
    expect([first.getSnapshot().persistenceError, first.getState().limitTimeScale]).toEqual([null, "hourly"]);
    const result = await first.commitLimitProfiles(monthly(300));
    expect(result.persisted).toEqual(["Sandbox native limits store"]);
    expect(file.state).toMatchObject({ limitTimeScale: "hourly", limitProfiles: monthly(300) });
  });

  it("saves a reviewed commit natively and into the browser cache", async () => {
    const { file, shim } = nativeFile();
    installShim(shim);
    const store = windowStore("sandbox");
    await store.settled();
    const result = await store.commitLimitProfiles(monthly(300), {});
    expect(result).toEqual({ persisted: ["Sandbox native limits store"], notPersisted: [] });
    expect((file.state as { limitProfiles: unknown }).limitProfiles).toMatchObject(monthly(300));
    expect((file.state as { limits: { global: unknown } }).limits.global).toEqual({ limit: 300, warning: 0 });
  });

  it("retries an unreadable native store every 5000 ms and offers edits made meanwhile for review", async () => {
    const { file, shim } = nativeFile({ limitProfiles: monthly(500) });
    file.readable = false;
    installShim(shim);
    const errors: string[] = [];
    const clock = timers();
    const store = windowStore("sandbox", errors, { clock });
    await store.settled();
    expect(errors).toEqual([MSG_NATIVE_UNREADABLE]);
    expect(clock.delays).toEqual([5000]);
    store.updateLimitProfiles(monthly(200));
    await store.settled();
    expect(file.saves).toEqual([]);

    clock.fire();
    await store.settled();
    expect(clock.delays).toEqual([5000, 5000]);
    file.readable = true;
    clock.fire();
    await store.settled();
    const snapshot = store.getSnapshot();
    expect([snapshot.persistenceError, snapshot.nativeUnreadable, snapshot.hydrated]).toEqual([null, false, true]);
    expect(snapshot.state.limitProfiles).toMatchObject(monthly(500));
    expect(snapshot.unreadableEdits).toMatchObject({ baseline: monthly(500), proposed: monthly(200) });
    await store.acceptUnreadableEdits();
    expect((file.state as { limitProfiles: unknown }).limitProfiles).toMatchObject(monthly(200));
  });

  it("still reaches the native store when browser storage is full, and says the cache is stale", async () => {
    const { file, shim } = nativeFile();
    installShim(shim);
    const errors: string[] = [];
    const store = windowStore("sandbox", errors, { full: true });
    await store.settled();
    store.setLimitTimeScale("daily");
    await store.settled();
    expect((file.state as { limitTimeScale: string }).limitTimeScale).toBe("daily");
    expect(errors).toEqual([cacheFailingMessage("sandbox")]);
    expect(store.getSnapshot().persistenceError).toBe(cacheFailingMessage("sandbox"));
  });

  it.each([
    ["an empty native store gets the state the view shows", null, ["0000000000000000"]],
    ["a native copy that was loaded is not written back", { limitTimeScale: "hourly" }, []],
  ])("once hydrated, %s", async (_, initial, bases) => {
    const { file, shim } = nativeFile(initial);
    installShim(shim);
    const store = windowStore("sandbox");
    store.persistViewState();
    await store.settled();
    store.persistViewState();
    store.persistViewState();
    await store.settled();
    expect(file.saves.map((s) => s.base)).toEqual(bases);
    if (initial === null) expect((file.state as { demoProjectSeedVersion: string }).demoProjectSeedVersion).toBe("sandbox-projects-v1");
  });

  it("loads the native copy over the browser cache, keeping logos only the page holds", async () => {
    const { shim } = nativeFile({ projects: { Atlas: { limit: 5 } }, demoProjectSeedVersion: "sandbox-projects-v1" });
    installShim(shim);
    const cache = storage();
    cache.data.set(
      PROVIDER_STATE_KEYS.sandbox,
      JSON.stringify({ projects: { Atlas: { limit: 1, logo: "data:image/png;base64,AA" } }, demoProjectSeedVersion: "sandbox-projects-v1" }),
    );
    const store = new ProviderStateStore({ mode: "sandbox", shell: shellProviderState, storage: cache, reportError: () => {}, timers: timers() });
    expect(store.getSnapshot().hydrated).toBe(false);
    await store.settled();
    expect(store.getState().projects.Atlas).toMatchObject({ limit: 5, logo: "data:image/png;base64,AA" });
  });
});
