import { describe, expect, it } from "vitest";
import { sharedMetrics, type SharedMetricsInput } from "./shared-metrics";
import { cockpitSyncMessage, heroMirrorFigures, HERO_MIRROR_START, nextMirrorState, postCockpitSync, type ChannelLike } from "./cockpit-sync";

const now = new Date(2026, 11, 20, 12, 0, 0);
const liveStats = {
  total_requests: 10,
  total_tokens: 5000,
  total_cost: 3.5,
  cost_partial: false,
  rpm: 4,
  tpm: 900,
  latency: 120,
  latency_scope: "proxy_5m",
  providers: {
    openai: { requests: 6, tokens: 3000, cost: 2 },
    anthropic: { requests: 4, tokens: 2000, cost: null },
    google: { requests: 0, tokens: 0, cost: 0 },
  },
};

function input(over: Partial<SharedMetricsInput> = {}): SharedMetricsInput {
  return {
    appMode: "live",
    statsAnswered: true,
    stats: liveStats,
    spending: [],
    burn: null,
    projectCount: 2,
    filter: { scopeMode: "providers", selectedIds: ["ALL"] },
    now,
    ...over,
  };
}

describe("shared metrics", () => {
  it("keeps every live figure unknown until a statistics answer arrives", () => {
    const m = sharedMetrics(input({ statsAnswered: false, stats: { total_cost: 0, rpm: 0, latency: 0, latency_scope: "unavailable" } }));
    expect(m).toMatchObject({ totalSpend: { amount: null }, rpm: null, tpm: null, latency: null, totalRequests: null, defcon: 5, projectCount: 2 });
  });

  it.each([
    ["no filter", { scopeMode: "providers", selectedIds: ["ALL"] }, { amount: 3.5, partial: false }, 10, 2],
    ["a scope mode other than providers", { scopeMode: "projects", selectedIds: ["openai"] }, { amount: 3.5, partial: false }, 10, 2],
    ["a known provider", { scopeMode: "providers", selectedIds: ["openai"] }, { amount: 2, partial: false }, 6, 1],
    ["a provider with unknown cost", { scopeMode: "providers", selectedIds: ["openai", "anthropic"] }, { amount: 2, partial: true }, 10, 2],
    ["only an unknown cost", { scopeMode: "providers", selectedIds: ["anthropic"] }, { amount: null, partial: false }, 4, 1],
  ])("narrows live totals by %s", (_name, filter, spend, requests, active) => {
    const m = sharedMetrics(input({ filter }));
    expect(m.totalSpend).toEqual(spend);
    expect(m.totalRequests).toBe(requests);
    expect(m.activeProviderCount).toBe(active);
  });

  it("takes TPM and DEFCON from an admitted live burn record and ignores a demo one", () => {
    const burn = { mode: "live", defcon: 2, total_burn_velocity: 4321, velocities: { openai: 4000, anthropic: 321 } };
    expect(sharedMetrics(input({ burn }))).toMatchObject({ tpm: 4321, defcon: 2 });
    expect(sharedMetrics(input({ burn, filter: { scopeMode: "providers", selectedIds: ["anthropic"] } })).tpm).toBe(321);
    const demoBurn = { ...burn, mode: "showcase", demo_burn_contract: "demo_burn_rate_v1" };
    expect(sharedMetrics(input({ burn: demoBurn }))).toMatchObject({ tpm: 900, defcon: 5 });
    // An idle window: the service sends no velocity, and the statistics' rate stands.
    expect(sharedMetrics(input({ burn: { mode: "live", defcon: 5, total_burn_velocity: null, velocities: {} } })).tpm).toBe(900);
  });

  it("reads the skeleton's placeholder latency as unknown and a measured one as given", () => {
    expect(sharedMetrics(input({ stats: { ...liveStats, latency: 0, latency_scope: "unavailable" } })).latency).toBeNull();
    expect(sharedMetrics(input()).latency).toBe(120);
  });

  it("finds today's live row by its date, and has no daily spend without rows", () => {
    const rows = [
      { date: "2026-12-19", day: "Dec 19", amount: 9 },
      { date: "2026-12-20", day: "Dec 20", amount: 1.25, amount_partial: true },
    ];
    expect(sharedMetrics(input({ spending: rows })).dailySpend).toEqual({ amount: 1.25, partial: true });
    expect(sharedMetrics(input()).dailySpend).toBeNull();
  });

  it("falls back to the built-in demo statistics in a demo mode", () => {
    const m = sharedMetrics(input({ appMode: "showcase", stats: {}, spending: [{ amount: 7, openai: 3 }] }));
    expect(m).toMatchObject({ totalSpend: { amount: 142.5, partial: false }, rpm: 840, tpm: 2_450_000, dailySpend: { amount: 7, partial: false } });
    const openai = sharedMetrics(
      input({ appMode: "sandbox", stats: {}, spending: [{ amount: 7, openai: 3 }], filter: { scopeMode: "providers", selectedIds: ["openai"] } }),
    );
    expect(openai).toMatchObject({ totalSpend: { amount: 27.5 }, totalRequests: 12210, dailySpend: { amount: 3 } });
  });
});

describe("cockpit sync", () => {
  it("posts the headline figures on a fresh channel and closes it when asked", () => {
    const events: string[] = [];
    const posted: unknown[] = [];
    const channel: ChannelLike = { postMessage: (d) => posted.push(d), close: () => events.push("closed") };
    const close = postCockpitSync(cockpitSyncMessage(sharedMetrics(input())), (name) => (events.push(name), channel));
    expect(posted).toEqual([{ liveRPM: 4, liveTPM: 900, spend: 3.5, threat: 5, latency: 120 }]);
    close();
    expect(events).toEqual(["vexa-cockpit-sync", "closed"]);
  });

  it("keeps the mirror's state on a message without data", () => {
    const state = nextMirrorState(HERO_MIRROR_START, { liveRPM: 5, liveTPM: 60, spend: 1, threat: 3, latency: 80 });
    expect(nextMirrorState(state, null)).toBe(state);
    expect(nextMirrorState(state, undefined)).toBe(state);
  });

  it.each([
    ["the resting picture", HERO_MIRROR_START, { liveRPM: 1429, liveTPM: 74_800_000, totalSpend: 3.47 }],
    [
      "a posted message",
      { liveRPM: 5, liveTPM: 60, spend: 1, threat: 3, latency: 80 },
      { liveRPM: 5, liveTPM: 60, totalSpend: 1, liveThreat: 3, liveLatency: 80 },
    ],
    ["rpm of 0", { rpm: 0, liveRPM: 7, tpm: 0, liveTPM: 9 }, { liveRPM: 7, liveTPM: 9 }],
  ])("shows %s", (_name, state, expected) => {
    expect(heroMirrorFigures(state)).toMatchObject(expected);
  });
});
