import { describe, expect, it } from "vitest";
import {
  BUCKET_COUNT,
  BUCKET_MS,
  FRONTIER_SEEDS,
  FRONTIER_SIM_KEY,
  advanceFrontierSim,
  buildFrontierSim,
  loadFrontierSim,
  saveFrontierSim,
  type FrontierSimState,
} from "./frontier-sim";
import { frontierLimits, type FrontierLimitMemory } from "./frontier-limits";
import { fakeStorage } from "./test-storage";

const NOW = Date.parse("2026-03-10T12:02:30Z");
const copy = (s: FrontierSimState): FrontierSimState => JSON.parse(JSON.stringify(s));

describe("chat-page traffic simulation", () => {
  it.each([
    ["anthropic", 12870, 6000],
    ["openai", 6724, 16 * 60000],
    ["google", 3182, 32 * 60000],
  ])("starts %s at TPM %d, last active %d ms ago", (provider, tpm, ago) => {
    const s = buildFrontierSim(NOW);
    expect(s.activeProviderId).toBe("anthropic");
    expect(s.providerState[provider].tpm).toBe(tpm);
    expect(NOW - s.providerLastActivityMs[provider]).toBe(ago);
    expect(s.providerState[provider].buckets).toHaveLength(BUCKET_COUNT);
  });

  it("starts a first burst of 38 to 85 s and keeps its cursor on the current bucket", () => {
    const s = buildFrontierSim(NOW);
    expect(s.burstEndsAtMs - NOW).toBeGreaterThanOrEqual(38000);
    expect(s.burstEndsAtMs - NOW).toBeLessThanOrEqual(85000);
    expect(s.bucketCursorMs).toBe(Date.parse("2026-03-10T12:00:00Z"));
    expect(buildFrontierSim(NOW)).toEqual(s);
  });

  it("gives the same readings to two windows advancing over the same times", () => {
    const a = buildFrontierSim(NOW);
    const b = copy(a);
    for (const t of [3000, 6000, 9000, 400000]) expect(advanceFrontierSim(b, NOW + t)).toEqual(advanceFrontierSim(a, NOW + t));
    expect(b).toEqual(a);
  });

  it("appends one bucket per whole 5 minutes and drops the oldest", () => {
    const s = buildFrontierSim(NOW);
    const before = [...s.providerState.openai.buckets];
    advanceFrontierSim(s, s.bucketCursorMs + 3 * BUCKET_MS + 1000);
    const after = s.providerState.openai.buckets;
    expect(after).toHaveLength(BUCKET_COUNT);
    expect(after.slice(0, BUCKET_COUNT - 3)).toEqual(before.slice(3));
    expect(s.bucketCursorMs).toBe(Date.parse("2026-03-10T12:15:00Z"));
  });

  it("rotates an ended burst to another provider with a fresh last activity", () => {
    const s = buildFrontierSim(NOW);
    s.burstEndsAtMs = NOW + 1000;
    const twin = copy(s);
    advanceFrontierSim(s, NOW + 2000);
    advanceFrontierSim(twin, NOW + 2000);
    expect(s.activeProviderId).not.toBe("anthropic");
    expect(s.burstEndsAtMs - (NOW + 2000)).toBeGreaterThanOrEqual(38000);
    expect(s.burstEndsAtMs - (NOW + 2000)).toBeLessThanOrEqual(85000);
    const ago = NOW + 2000 - s.providerLastActivityMs[s.activeProviderId];
    expect(ago).toBeGreaterThanOrEqual(6000);
    expect(ago).toBeLessThanOrEqual(11000);
    expect(twin).toEqual(s);
  });

  it("keeps TPM within its band and windows nested within the month", () => {
    const s = buildFrontierSim(NOW);
    for (let t = 0; t < 40; t += 1) {
      const readings = advanceFrontierSim(s, NOW + t * 7000);
      for (const [provider, r] of Object.entries(readings)) {
        const seed = FRONTIER_SEEDS[provider];
        expect(r.tpm).toBeGreaterThanOrEqual(Math.round(0.62 * seed.tpm));
        expect(r.tpm).toBeLessThanOrEqual(Math.round(1.52 * seed.tpm));
        expect(r.usage).toBeGreaterThanOrEqual(10);
        expect(r.usage).toBeLessThanOrEqual(96);
        expect(r.tokens).toBeGreaterThanOrEqual(seed.tokens);
        const w = Object.values(r.windows);
        expect([...w].sort((x, y) => x - y)).toEqual(w);
      }
    }
  });

  it("round-trips through storage and rebuilds a state it cannot carry on", () => {
    const storage = fakeStorage();
    const s = buildFrontierSim(NOW);
    advanceFrontierSim(s, NOW + 4000);
    saveFrontierSim(storage, s);
    expect(loadFrontierSim(storage, NOW + 8000)).toEqual(s);

    const short = copy(s);
    short.providerState.google.buckets.pop();
    storage.setItem(FRONTIER_SIM_KEY, JSON.stringify(short));
    expect(loadFrontierSim(storage, NOW + 8000)).toEqual(buildFrontierSim(NOW + 8000));

    for (const bad of ["{", JSON.stringify({ ...s, version: 3 }), JSON.stringify({ ...s, activeProviderId: "meta" })]) {
      storage.setItem(FRONTIER_SIM_KEY, bad);
      expect(loadFrontierSim(storage, NOW + 8000).lastTickMs).toBe(NOW + 8000);
    }
    storage.failWrites = true;
    expect(() => saveFrontierSim(storage, s)).not.toThrow();
  });
});

describe("chat-page limit countdowns", () => {
  const active = { claude: { limit_active: true, refresh_offset_seconds: 3600, estimated_tokens: 118000.4 } };
  const nowS = Math.floor(NOW / 1000);

  it("keeps the first refresh time while the limit stays the same", () => {
    const memory: FrontierLimitMemory = new Map();
    expect(frontierLimits(NOW, active, memory).claude).toEqual({
      exhausted_at: nowS - 1800,
      refresh_at: nowS + 3600,
      estimated_tokens: 118000,
      limit_active: 1,
      seconds_until_refresh: 3600,
    });
    expect(frontierLimits(NOW + 60000, active, memory).claude).toMatchObject({ refresh_at: nowS + 3600, seconds_until_refresh: 3540 });
  });

  it.each([
    ["a changed offset", { claude: { limit_active: true, refresh_offset_seconds: 7200 } }, nowS + 60 + 7200],
    ["a refresh time that has passed", null, nowS + 3700 + 3600],
  ])("starts again after %s", (_name, next, refreshAt) => {
    const memory: FrontierLimitMemory = new Map();
    frontierLimits(NOW, active, memory);
    const later = next ? NOW + 60000 : NOW + 3700000;
    expect(frontierLimits(later, next ?? active, memory).claude.refresh_at).toBe(refreshAt);
  });

  it("forgets an inactive limit and reports extra entries", () => {
    const memory: FrontierLimitMemory = new Map();
    frontierLimits(NOW, active, memory);
    const off = frontierLimits(
      NOW + 1000,
      { claude: { limit_active: false, refresh_offset_seconds: 3600 }, extra: { limit_active: true, refresh_offset_seconds: 0 } },
      memory,
    );
    expect(off.claude).toMatchObject({ limit_active: 0, refresh_at: 0, exhausted_at: 0, seconds_until_refresh: 0 });
    expect(off.extra.limit_active).toBe(0);
    expect(Object.keys(off)).toEqual(["claude", "chatgpt", "gemini", "extra"]);
    expect(memory.size).toBe(0);
  });
});
