import { describe, expect, it } from "vitest";
import { applyPoll, buildCockpitState, cockpitStaleness, initialCockpitState, normalizeCockpitSettings } from "./cockpit-state";
import { createCockpitPoller } from "./cockpit-poller";
import { POLL_REQUESTS, fetchPollAnswer, type PollAnswer, type PollAnswers, type PollRequestName } from "./poll-requests";
import { startVisiblePolling } from "./polling";
import { decidePlaybackOwner, emptyPlaybackState } from "./playback";

const NOW = Date.parse("2026-03-10T12:00:00Z");

function answers(bodies: Partial<Record<PollRequestName, unknown>>, failing: PollRequestName[] = []): PollAnswers {
  const out = {} as PollAnswers;
  for (const r of POLL_REQUESTS) {
    const failed = failing.includes(r.name) || !(r.name in bodies);
    out[r.name] = failed
      ? { ok: false, status: 0, body: r.fallback(), error: `${r.label} unavailable`, url: `http://127.0.0.1:9/${r.name}` }
      : { ok: true, status: 200, body: bodies[r.name], error: null, url: `http://127.0.0.1:9/${r.name}` };
  }
  return out;
}

const stats = {
  total_cost: 12.5,
  rpm: 4,
  tpm: 900,
  latency: 321,
  latency_label: "  ",
  total_tokens: 5000,
  total_requests: 40,
  vexa_budget_cycle: { spend_usd: 95, spend_known_rows: 10, spend_unknown_rows: 0 },
  providers: {
    openai: { requests: 3, cost: 1, models: { "gpt-4o": { requests: 3, last_activity: "2026-03-10T11:59:00Z" } } },
    idle: { requests: 0, cost: 0 },
  },
};
const settings = {
  budget_limit: 100,
  warning_limit: 90,
  budget_enforcement_enabled: true,
  provider_killswitches: { openai: true, google: false },
  model_killswitches: { "gpt-4o": 1 },
  projects: { fromSettings: {} },
};

describe("merging a poll's answers", () => {
  it("reads every answer when all succeed", () => {
    const state = buildCockpitState({
      answers: answers({
        stats,
        settings,
        burnRate: { total_burn_velocity: 1200, defcon: 2 },
        backgroundStatus: { frontier: { connected: true }, context_gauge: { band: "low" } },
        spending: [],
        notifications: {},
        frontierStats: null,
        recentReplay: { entries: ["skip", { cost: "0.25", provider: "openai", model: " gpt-4o ", timestamp: "t" }] },
      }),
      providerState: { projects: { apollo: { spent: 1 } } },
      nowMs: NOW,
    });
    expect(state).toMatchObject({
      isLive: true,
      liveRPM: 4,
      liveTPM: 1200,
      liveLatency: 321,
      liveLatencyLabel: "LATENCY",
      liveLatencyScope: "unavailable",
      totalSpend: 12.5,
      budgetSpend: 95,
      budgetLimit: 100,
      warningThreshold: 90,
      defconLevel: 2,
      activeProviders: ["openai"],
      activeProviderCount: 1,
      projects: { apollo: { spent: 1 } },
      projectCount: 1,
      killSwitchSummary: { globalActive: false, providerCount: 1, modelCount: 1, projectCount: 0, scopedActive: 2 },
      frontierStatus: { label: "FRONTIER LINK CONNECTED", detail: "Extension heartbeat is current." },
      latestCallCost: 0.25,
      latestCallCostStatus: "available",
      latestCallModel: "gpt-4o",
      apiActiveModel: { model: "gpt-4o", label: "GPT-4o" },
      currentModel: { source: "api" },
      contextGauge: { band: "low" },
      lastSyncMs: NOW,
      syncError: null,
    });
    expect(state.currentBudgetAlert).toMatchObject({ level: "warning", title: "Warning threshold reached", dismissible: true });
    expect(state.contextGaugeFetch).toMatchObject({ error: "", status: 200, request: { endpoint: "/background/status", cache: "no-store" } });
  });

  it.each([
    [1_767_355_200_000, "2026-01-02T12:00:00.000Z"],
    ["2026-01-02T12:00:00Z", "2026-01-02T12:00:00Z"],
    [null, null],
  ])("reads the latest call's time stamp %j", (timestamp, expected) => {
    const state = buildCockpitState({
      answers: answers({ stats, settings, recentReplay: { entries: [{ cost: 0.01, provider: "openai", model: "gpt-4o", timestamp }] } }),
      providerState: null,
      nowMs: NOW,
    });
    expect(state.latestCallTimestamp).toBe(expected);
  });

  it.each([
    [{ ...settings, warning_limit: 150 }, 100, "limit"],
    [{ ...settings, budget_limit: 0, warning_limit: 150 }, 150, null],
    [{ ...settings, budget_enforcement_enabled: false }, 0, null],
  ])("caps the warning at the enforced limit (%j)", (s, warning, level) => {
    const state = buildCockpitState({
      answers: answers({ stats: { ...stats, vexa_budget_cycle: { spend_usd: 120 } }, settings: s }),
      providerState: null,
      nowMs: NOW,
    });
    expect(state.warningThreshold).toBe(warning);
    expect(state.currentBudgetAlert?.level ?? null).toBe(level);
  });

  it("keeps unknown figures unknown when parts of the poll fail", () => {
    const state = applyPoll(initialCockpitState(), { answers: answers({ settings }, ["stats"]), providerState: null, nowMs: NOW });
    expect(state).toMatchObject({
      isLive: true,
      totalSpend: null,
      budgetSpend: null,
      dailySpend: null,
      latestCallCost: null,
      latestCallCostStatus: "unavailable",
      liveTPM: 0,
      defconLevel: 5,
      projects: { fromSettings: {} },
      lastSyncMs: NOW,
    });
    expect(state.contextGaugeFetch?.error).toBe("background status unavailable");
    expect(state.apiActiveModel?.label).toBe("—");
  });

  it("is not live when only secondary endpoints answer, yet counts as a sync", () => {
    const state = applyPoll(initialCockpitState(), { answers: answers({ burnRate: { defcon: 3 } }), providerState: null, nowMs: NOW });
    expect(state).toMatchObject({ isLive: false, defconLevel: 3, lastSyncMs: NOW, apiActiveModel: null, currentModel: null });
  });

  it("goes offline and keeps the last sync time when every request fails", () => {
    const synced = applyPoll(initialCockpitState(), { answers: answers({ stats, settings }), providerState: null, nowMs: NOW });
    const offline = applyPoll(synced, { answers: answers({}), providerState: null, nowMs: NOW + 3000 });
    expect(offline).toMatchObject({ isLive: false, lastSyncMs: NOW, syncError: "stats unavailable", totalSpend: 12.5 });
    const never = applyPoll(initialCockpitState(), { answers: answers({}), providerState: null, nowMs: NOW });
    expect(cockpitStaleness(never.lastSyncMs, NOW)).toBe("never");
  });

  it.each([
    [0, NOW, "never"],
    [NOW - 4999, NOW, "fresh"],
    [NOW - 5000, NOW, "recent"],
    [NOW - 15000, NOW, "stale"],
  ])("staleness of a sync at %d", (last, now, expected) => expect(cockpitStaleness(last, now)).toBe(expected));

  it.each([
    [
      {},
      {
        budget_limit: 0,
        background_recording: { enabled: true, frontier_enabled: true, api_enabled: true },
        warning_notifications: { in_app: true, channels: {} },
      },
    ],
    [
      { budget_limit: "40", kill_switch_active: "yes", background_recording: { frontier_enabled: false } },
      { budget_limit: 40, kill_switch_active: false, background_recording: { enabled: true, frontier_enabled: false } },
    ],
  ])("normalises settings %j", (input, expected) => expect(normalizeCockpitSettings(input)).toMatchObject(expected));
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("overlapping polls", () => {
  it("drops an older poll that finishes after a newer one", async () => {
    const pending = [deferred<PollAnswers>(), deferred<PollAnswers>()];
    let call = 0;
    const seen: number[] = [];
    const poller = createCockpitPoller({
      fetchAnswers: () => pending[call++].promise,
      loadProviderState: async () => null,
      onState: (s) => seen.push(s.liveRPM),
      now: () => NOW,
    });
    const older = poller.poll();
    const newer = poller.poll();
    pending[1].resolve(answers({ stats: { ...stats, rpm: 2 } }));
    await newer;
    pending[0].resolve(answers({ stats: { ...stats, rpm: 1 } }));
    await older;
    expect(seen).toEqual([2]);
    expect(poller.current().liveRPM).toBe(2);
  });

  it("turns a failing provider-state load into none and a thrown fetch into offline", async () => {
    const poller = createCockpitPoller({
      fetchAnswers: async () => {
        throw new Error("socket closed");
      },
      loadProviderState: async () => {
        throw "no shell";
      },
      onState: () => {},
    });
    await poller.poll();
    expect(poller.current()).toMatchObject({ isLive: false, syncError: "socket closed", lastSyncMs: 0 });
  });
});

describe("reading one answer", () => {
  const stats = POLL_REQUESTS[0];
  const respond = (status: number, body: string) => async () => new Response(body, { status });
  it.each([
    ["a JSON body", respond(200, '{"rpm":1}'), { ok: true, body: { rpm: 1 }, error: null }],
    ["an HTTP error", respond(503, "down"), { ok: false, status: 503, body: {}, error: "stats unavailable" }],
    ["a broken body", respond(200, "{"), { ok: false, body: {}, error: "stats JSON parse failed" }],
    [
      "a network error",
      async () => {
        throw new TypeError("Failed to fetch");
      },
      { ok: false, status: 0, error: "Failed to fetch" },
    ],
    [
      "a bare rejection",
      async () => {
        throw {};
      },
      { ok: false, error: "stats unavailable" },
    ],
  ])("%s", async (_name, fetchFn, expected) => {
    const answer: PollAnswer = await fetchPollAnswer(stats, "http://127.0.0.1:9", NOW, fetchFn as typeof fetch);
    expect(answer).toMatchObject(expected);
  });

  it("asks the background status for live data without caches", async () => {
    let seen: { url: string; init?: RequestInit } | null = null;
    const request = POLL_REQUESTS.find((r) => r.name === "backgroundStatus")!;
    await fetchPollAnswer(request, "http://127.0.0.1:9", NOW, (async (url: string, init?: RequestInit) => {
      seen = { url, init };
      return new Response("{}");
    }) as typeof fetch);
    expect(seen!.url).toBe(`http://127.0.0.1:9/background/status?mode=live&_vexa_ctx_ts=${NOW}`);
    expect(seen!.init).toMatchObject({ cache: "no-store", headers: { "X-Vexa-Mode": "live", "Cache-Control": "no-cache", Pragma: "no-cache" } });
  });
});

describe("startVisiblePolling", () => {
  function fakeDocument(state: DocumentVisibilityState) {
    const listeners = new Set<() => void>();
    return {
      visibilityState: state,
      addEventListener: (_: string, fn: () => void) => listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
      fire() {
        for (const fn of listeners) fn();
      },
      listeners,
    };
  }
  function fakeTimers() {
    const timers = new Map<number, () => void>();
    let next = 1;
    return {
      setIntervalFn: (fn: () => void) => {
        timers.set(next, fn);
        return next++;
      },
      clearIntervalFn: (h: unknown) => timers.delete(h as number),
      tick: () => [...timers.values()].forEach((fn) => fn()),
      timers,
    };
  }

  it("fetches at once, on every tick, stops while hidden and resumes at once when visible", () => {
    const doc = fakeDocument("visible");
    const t = fakeTimers();
    const seen: string[] = [];
    let fetches = 0;
    const stop = startVisiblePolling({ fetchData: () => fetches++, document: doc, onVisibilityChange: (s) => seen.push(String(s)), ...t });
    expect(fetches).toBe(1);
    t.tick();
    expect(fetches).toBe(2);
    doc.visibilityState = "hidden";
    doc.fire();
    expect(t.timers.size).toBe(0);
    t.tick();
    expect(fetches).toBe(2);
    doc.visibilityState = "visible";
    doc.fire();
    expect(fetches).toBe(3);
    expect(seen).toEqual(["hidden", "visible"]);
    stop();
    expect(t.timers.size).toBe(0);
    expect(doc.listeners.size).toBe(0);
  });

  it("leaves the start fetch to the caller when asked, and fetches on every tick and show after it", () => {
    const doc = fakeDocument("visible");
    const t = fakeTimers();
    let fetches = 0;
    startVisiblePolling({ fetchData: () => fetches++, fetchAtStart: false, document: doc, ...t });
    expect(fetches).toBe(0);
    expect(t.timers.size).toBe(1);
    t.tick();
    expect(fetches).toBe(1);
    doc.visibilityState = "hidden";
    doc.fire();
    doc.visibilityState = "visible";
    doc.fire();
    expect(fetches).toBe(2);
  });

  it("does nothing when disabled or when the page starts hidden", () => {
    const t = fakeTimers();
    let fetches = 0;
    startVisiblePolling({ fetchData: () => fetches++, enabled: false, document: fakeDocument("visible"), ...t });
    startVisiblePolling({ fetchData: () => fetches++, document: fakeDocument("hidden"), ...t });
    expect(fetches).toBe(0);
    expect(t.timers.size).toBe(0);
  });
});

describe("decidePlaybackOwner", () => {
  it("plays one key, holds it, keeps a gap and never repeats the same key", () => {
    let state = emptyPlaybackState();
    const step = (playbackKey: string, nowMs: number, visible = true) => {
      const d = decidePlaybackOwner(state, { visible, playbackKey, traversalMs: 1000, nowMs });
      state = d.state;
      return [d.action, d.waitMs];
    };
    expect(step("a", 0)).toEqual(["start", 1000]);
    expect(step("b", 400)).toEqual(["hold-active", 600]);
    expect(step("a", 1000)).toEqual(["quiet", 0]);
    expect(step("b", 1500)).toEqual(["wait-gap", 700]);
    expect(step("b", 2200)).toEqual(["start", 1000]);
    expect(step("b", 2300, false)).toEqual(["idle", 0]);
    expect(state).toEqual(emptyPlaybackState());
  });
});
