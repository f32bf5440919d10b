import { describe, expect, it } from "vitest";
import { bucketAt } from "../policy/index";
import { demoSpendTick, loadedState, modeSeed, ProviderStateStore, PROVIDER_STATE_KEYS, type ProviderState, type StorageLike, type Timers } from "./index";
import { firstCurrentModels } from "./catalog";

function memoryStorage(initial: Record<string, unknown> = {}, { full = false } = {}): StorageLike & { data: Map<string, string>; full: boolean } {
  const data = new Map(Object.entries(initial).map(([k, v]) => [k, JSON.stringify(v)]));
  return {
    data,
    full,
    getItem: (k) => data.get(k) ?? null,
    setItem(k, v) {
      if (this.full) throw new Error("QuotaExceededError");
      data.set(k, v);
    },
  };
}

const manualTimers = (): Timers & { fire(): void; pending: number } => {
  const queue: Array<() => void> = [];
  return {
    setTimeout: (fn) => queue.push(fn),
    clearTimeout: () => {},
    setInterval: () => 0,
    clearInterval: () => {},
    fire: () => queue.splice(0).forEach((fn) => fn()),
    get pending() {
      return queue.length;
    },
  };
};

const browserStore = (mode: "live" | "showcase" | "sandbox", storage = memoryStorage(), errors: string[] = []) =>
  new ProviderStateStore({ mode, shell: null, storage, reportError: (t) => errors.push(t), timers: manualTimers() });

describe("per-mode seeds", () => {
  it.each([
    ["live", { projects: 0, global: { limit: 50, warning: 40 }, version: undefined }],
    ["showcase", { projects: 4, global: { limit: 240, warning: 180 }, version: "showcase-projects-v2" }],
    ["sandbox", { projects: 0, global: { limit: 120, warning: 90 }, version: "sandbox-projects-v1" }],
  ] as const)("%s", (mode, expected) => {
    const seed = modeSeed(mode);
    expect({ projects: Object.keys(seed.projects).length, global: seed.limits.global, version: seed.demoProjectSeedVersion }).toEqual(expected);
  });

  it("starts a live state with only live-callable providers, fully unlimited", () => {
    const seed = modeSeed("live");
    expect(seed.activeProviders.length).toBeGreaterThan(0);
    for (const p of seed.activeProviders) {
      expect(seed.unlimitedFlags[`provider::${p}`]).toBe(true);
      for (const m of seed.activeModels[p]) expect(seed.unlimitedFlags[`model::${m.toLowerCase().replace(/\s+/g, "-")}`]).toBe(true);
    }
  });
});

describe("loaded state repair", () => {
  it("replaces an older showcase seed but keeps a customised global limit", () => {
    const state = loadedState("showcase", {
      demoProjectSeedVersion: "showcase-projects-v1",
      projects: { Old: { limit: 1 } },
      limits: { global: { limit: 77, warning: 60 } },
    });
    expect(Object.keys(state.projects)).toEqual(["CONSTELLATION FORGE", "AGENT OPS", "VISION DOCK", "OPEN MESH"]);
    expect(state.limits.global).toEqual({ limit: 77, warning: 60 });
    expect(loadedState("sandbox", { limits: { global: { limit: 50, warning: 40 } } }).limits.global).toEqual({ limit: 120, warning: 90 });
  });

  it("drops base default and demo projects from a live state, keeping real ones with unknown figures unknown", () => {
    const base = modeSeed("showcase");
    const state = loadedState("live", {
      projects: {
        "Deslop Engine": { id: "p1", limit: 10 },
        Copy: { ...base.projects["AGENT OPS"], spend_truth: "showcase_demo" },
        Real: { id: "r", limit: "abc", providers: { openai: { cost: "x" } } },
      },
      selectedAnalysisProjects: ["Deslop Engine", "Real"],
    });
    expect(Object.keys(state.projects)).toEqual(["Real"]);
    expect(state.projects.Real.limit).toBe("abc");
    expect((state.projects.Real.providers as Record<string, { cost: unknown }>).openai.cost).toBeNull();
    expect(state.selectedAnalysisProjects).toEqual(["Real"]);
  });

  it("migrates older xAI model lists onto the current defaults", () => {
    const state = loadedState("showcase", { activeModels: { xai: ["Grok 4", "Grok 4 Fast Reasoning", "Grok Code Fast 1"] } });
    const defaults = firstCurrentModels("xai");
    expect(state.activeModels.xai.slice(0, defaults.length)).toEqual(defaults);
    expect(new Set(state.activeModels.xai).size).toBe(state.activeModels.xai.length);
  });

  it("never keeps a provider key, only masked forms in the demo modes", () => {
    expect(loadedState("sandbox", { apiKeys: { openai: "sk-live-secret", xai: "••••abcd" } }).apiKeys).toEqual({ xai: "••••abcd" });
    expect(loadedState("live", { apiKeys: { xai: "••••abcd" } }).apiKeys).toEqual({});
  });
});

describe("store operations", () => {
  it("activates a provider through a model and sets only unset unlimited flags", () => {
    const storage = memoryStorage({ [PROVIDER_STATE_KEYS.sandbox]: { activeProviders: [], unlimitedFlags: { "provider::xai": false } } });
    const store = browserStore("sandbox", storage);
    const state = store.toggleModel("xai", "Grok Code Fast 1");
    expect(state.activeProviders).toContain("xai");
    expect(state.unlimitedFlags["provider::xai"]).toBe(false);
    expect(state.unlimitedFlags["model::grok-code-fast-1"]).toBe(true);
    expect(JSON.parse(storage.data.get(PROVIDER_STATE_KEYS.sandbox)!).activeProviders).toContain("xai");
  });

  it("refuses a project edit that breaks the limit hierarchy and keeps the state", () => {
    const store = browserStore("showcase");
    store.updateLimitProfiles({ global: { budget: { monthly: { enabled: true, limit: 300, warning: 200 } } } });
    const before = store.getState();
    expect(() => store.updateProject("AGENT OPS", { limit: 900, unlimited: false })).toThrow("Project AGENT OPS monthly exceeds 1 active applicable limit.");
    expect(store.getState()).toBe(before);
    const after = store.updateProject("AGENT OPS", { limit: 250, warning: 200, unlimited: false });
    expect(bucketAt(after.limitProfiles, { path: ["projects", "AGENT OPS"], unit: "dollars", window: "monthly" }).limit).toBe(250);
    expect(after.unlimitedFlags["project::AGENT OPS"]).toBe(false);
  });

  it("adds and removes projects with their analysis selection", () => {
    const store = browserStore("sandbox");
    store.addProject("Atlas", { color: "#F472B6" });
    store.toggleAnalysisProject("Atlas");
    expect(store.getState().projects.Atlas).toMatchObject({ spent: 0, active: true, unlimited: true });
    expect(store.getState().unlimitedFlags["project::Atlas"]).toBe(true);
    store.removeProject("Atlas");
    expect([Object.keys(store.getState().projects), store.getState().selectedAnalysisProjects]).toEqual([[], []]);
  });

  it("stores the state the view first shows, so the first legacy edit is folded into the policy", () => {
    const storage = memoryStorage();
    const store = browserStore("sandbox", storage);
    store.persistViewState();
    expect(JSON.parse(storage.data.get(PROVIDER_STATE_KEYS.sandbox)!).limits.global).toEqual({ limit: 120, warning: 90 });
    store.updateLimit("global", "limit", 150);
    expect(bucketAt(store.getState().limitProfiles, { path: ["global"], unit: "dollars", window: "monthly" })).toMatchObject({ limit: 150 });
  });

  it("reports a first view state that cannot be stored", () => {
    const errors: string[] = [];
    const store = browserStore("sandbox", memoryStorage({}, { full: true }), errors);
    store.persistViewState();
    store.persistViewState();
    expect(errors).toEqual(["Local limit settings could not be saved. Storage is full or unavailable."]);
  });

  it("undoes an action whose state cannot be stored and says what was not saved", async () => {
    const errors: string[] = [];
    const storage = memoryStorage({}, { full: true });
    const store = browserStore("sandbox", storage, errors);
    const before = store.getState();
    expect(store.setLimitDisplayMode("tokens")).toBe(before);
    await Promise.resolve();
    expect(errors).toEqual(["Limit display was not saved. Local limit settings could not be saved. Storage is full or unavailable."]);
    expect(store.getSnapshot().persistenceError).toBe(errors[0]);
  });

  it("keeps provider keys out of the state, holding only a masked form", async () => {
    const sent: string[] = [];
    const storage = memoryStorage();
    const store = new ProviderStateStore({
      mode: "sandbox",
      shell: null,
      storage,
      timers: manualTimers(),
      keyVault: { store: async (_m, _p, key) => void sent.push(key) },
    });
    expect(await store.updateApiKey("openai", "sk-test-1234567890")).toBe(true);
    expect(sent).toEqual(["sk-test-1234567890"]);
    expect(store.getState().apiKeys.openai).toBe("••••7890");
    expect(storage.data.get(PROVIDER_STATE_KEYS.sandbox)).not.toContain("sk-test");
  });

  it.each(["live", "sandbox"] as const)("records a key saved elsewhere only as its mask in %s, and forgets it when blank", (mode) => {
    const storage = memoryStorage();
    const store = new ProviderStateStore({ mode, shell: null, storage, timers: manualTimers() });
    store.recordSavedKey("openai", " sk-live-abcdef123456 ");
    expect(store.getState().apiKeys.openai).toBe("••••3456");
    expect(storage.data.get(PROVIDER_STATE_KEYS[mode]) ?? "").not.toContain("sk-live");
    store.recordSavedKey("openai", "  ");
    expect(store.getState().apiKeys).not.toHaveProperty("openai");
  });

  it("follows the credential store's masked keys, writing only on a change", () => {
    const storage = memoryStorage();
    const store = new ProviderStateStore({ mode: "live", shell: null, storage, timers: manualTimers() });
    store.recordSavedKey("openai", "sk-live-abcdef123456");
    const before = store.getState();
    expect(store.followVaultKeys({ openai: "••••3456" })).toBe(before);
    store.followVaultKeys({ anthropic: "••••wxyz" });
    expect(store.getState().apiKeys).toEqual({ anthropic: "••••wxyz" });
  });

  it("accrues demo spend from the default TPM up to the 500 cap when a project has no providers", () => {
    let state = { ...modeSeed("showcase"), projects: { Bare: { active: true, spent: 499.9999 }, Paused: { active: false, spent: 1 } } } as ProviderState;
    for (let i = 0; i < 10; i += 1) state = demoSpendTick(state, () => 0.99);
    expect([state.projects.Bare.spent, state.projects.Paused.spent]).toEqual([500, 1]);
    expect(demoSpendTick(state, () => 0)).toBe(state);
  });
});

describe("demo spend while the window is hidden", () => {
  // A window the test hides and shows, telling its listeners as the page does.
  function fakeWindow(start: DocumentVisibilityState) {
    const listeners = new Set<() => void>();
    const page = {
      visibilityState: start,
      addEventListener: (_: "visibilitychange", fn: () => void) => listeners.add(fn),
      removeEventListener: (_: "visibilitychange", fn: () => void) => listeners.delete(fn),
      set(state: DocumentVisibilityState) {
        page.visibilityState = state;
        for (const fn of [...listeners]) fn();
      },
    };
    return page;
  }

  it("keeps no tick while hidden, and advances once shown, on every tick, from where it stood", () => {
    const running = new Map<number, () => void>();
    let next = 0;
    const timers: Timers = {
      ...manualTimers(),
      setInterval: (fn) => (running.set(++next, fn), next),
      clearInterval: (h) => running.delete(h as number),
    };
    const tick = () => [...running.values()].forEach((fn) => fn());
    const page = fakeWindow("hidden");
    const store = new ProviderStateStore({ mode: "showcase", shell: null, storage: memoryStorage(), timers, random: () => 0.5, visibility: page });
    const before = store.getState();
    expect(running.size).toBe(0);

    page.set("visible");
    expect(running.size).toBe(1);
    const shown = store.getState();
    expect(shown).not.toBe(before);
    tick();
    const advanced = store.getState();
    expect(advanced).not.toBe(shown);

    page.set("hidden");
    expect(running.size).toBe(0);
    expect(store.getState()).toBe(advanced);
    store.dispose();
    expect(running.size).toBe(0);
  });
});
