import { describe, expect, it } from "vitest";
import { applyLiveRound, NOT_SENT, statsSkeleton, type Answer, type LiveRecords, type LiveRound } from "./live-data";
import { initialView, sanitizeProviderCaches, type KeyValueStore } from "../core/nav";
import { isUnlocked, rememberUnlock, UNLOCK_LIFETIME_MS } from "../security/vault-unlock";

const ok = (body: unknown): Answer => ({ ok: true, status: 200, body });
const failed: Answer = { ok: false, status: 500, body: { detail: "down" } };

function round(over: Partial<LiveRound> = {}): LiveRound {
  return { stats: ok({}), providers: ok({}), spending: ok([]), settings: ok({}), webLimits: ok({}), frontierStats: ok({}), background: ok({}), ...over };
}

const start: LiveRecords = {
  stats: { ...statsSkeleton(), total_cost: 4 },
  spending: [{ date: "Jan 1", amount: 2 }],
  settingsBody: undefined,
  frontierLimits: { claude: {} },
  frontierStats: { providers: {} },
  backgroundStatus: { frontier: {} },
  liveStatsLoaded: false,
  statsAnswered: false,
};

describe("a live round", () => {
  it("merges the stats over the skeleton with the providers answer and default flight rules", () => {
    const next = applyLiveRound(start, round({ stats: ok({ total_cost: 9, providers: { old: {} } }), providers: ok({ openai: { cost: 9 } }) }));
    expect(next.stats).toMatchObject({ total_cost: 9, latency_label: "LATENCY", providers: { openai: { cost: 9 } } });
    expect(next.stats.flight_rules).toMatchObject({ action_mode: "block", mode_label: "STANDARD BLOCKING" });
    expect(next.liveStatsLoaded).toBe(true);
  });

  it("falls back to the stats' own providers when the providers answer fails", () => {
    const next = applyLiveRound(start, round({ stats: ok({ providers: { google: { cost: 1 } } }), providers: failed }));
    expect(next.stats.providers).toEqual({ google: { cost: 1 } });
  });

  it("keeps the last good values of a failed round", () => {
    const next = applyLiveRound(
      start,
      round({ stats: NOT_SENT, spending: NOT_SENT, settings: failed, webLimits: failed, frontierStats: failed, background: failed }),
    );
    expect(next.stats).toBe(start.stats);
    expect(next.spending).toBe(start.spending);
    expect(next.settingsBody).toBeUndefined();
    expect([next.frontierLimits, next.frontierStats, next.backgroundStatus]).toEqual([start.frontierLimits, start.frontierStats, start.backgroundStatus]);
    expect(next.liveStatsLoaded).toBe(false);
  });

  it("empties the spending series only when the stats arrived", () => {
    expect(applyLiveRound(start, round({ spending: ok({ not: "a list" }) })).spending).toEqual([]);
    expect(applyLiveRound(start, round({ stats: failed, spending: ok({}) })).spending).toBe(start.spending);
  });

  it("is not loaded until stats, settings and background status all answered", () => {
    expect(applyLiveRound(start, round({ background: failed })).liveStatsLoaded).toBe(false);
  });
});

function memoryStore(entries: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(entries));
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

describe("main window storage", () => {
  it.each([
    [{}, "dashboard"],
    [{ vexa_active_nav: "settings" }, "control"],
    [{ vexa_active_nav: "burn" }, "burn"],
    [{ vexa_active_nav: "nowhere" }, "nowhere"],
  ])("opens %j on %s", (entries, view) => {
    expect(initialView(memoryStore(entries))).toBe(view);
  });

  it("falls back to the dashboard when storage throws", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {},
      removeItem: () => {},
    };
    expect(initialView(broken)).toBe("dashboard");
  });

  it("keeps the newest provider-state copy once and drops the old ones", () => {
    const store = memoryStore({ vexa_provider_state_v3: "v3", vexa_provider_state_v2: "v2" });
    expect(sanitizeProviderCaches(store)).toBe(true);
    expect(Object.fromEntries(store.data)).toEqual({ vexa_provider_live: "v3", "vexa-sanitizer-v4": "true" });
    store.setItem("vexa_provider_state_v2", "again");
    expect(sanitizeProviderCaches(store)).toBe(false);
    expect(store.getItem("vexa_provider_state_v2")).toBe("again");
  });

  it("never replaces an existing live copy", () => {
    const store = memoryStore({ vexa_provider_live: "live", vexa_provider_state_v4: "v4" });
    sanitizeProviderCaches(store);
    expect(store.getItem("vexa_provider_live")).toBe("live");
  });
});

describe("the remembered gate pass", () => {
  const now = 1_700_000_000_000;
  it("expires after its lifetime", () => {
    const store = memoryStore();
    rememberUnlock(now, store);
    expect(isUnlocked(now + 1000, store)).toBe(true);
    expect(isUnlocked(now + UNLOCK_LIFETIME_MS, store)).toBe(false);
  });

  it.each([
    ["an old pass without expiry", "true"],
    ["a pass that claims to last beyond its lifetime", JSON.stringify({ unlocked_until: now + 10 * UNLOCK_LIFETIME_MS })],
    ["unreadable text", "{"],
  ])("does not honour %s", (_name, value) => {
    expect(isUnlocked(now, memoryStore({ vexa_vault_authenticated: value }))).toBe(false);
  });
});
