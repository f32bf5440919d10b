import { describe, expect, it, vi } from "vitest";
import { demoRandom, fnv1a32, lcgStep } from "./demo-random";
import { resolveDemoScenario, scenarioProviders, registryProviders } from "./demo-scenarios";
import { seedDemoProviders } from "./demo-seeds";
import { demoEventContract } from "./demo-contracts";
import { admitBurnData, buildDemoBurnData } from "./demo-burn";
import { buildSandboxPayload, buildShowcasePayload, splitAcrossModels, tokenWindows } from "./demo-payload";
import { buildDemoPayload } from "./demo-engine";

const NOW = Date.parse("2026-03-10T12:00:00Z");
type Json = Record<string, any>;

describe("deterministic demo randomness", () => {
  it.each([
    ["", 2166136261],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("FNV-1a of %j", (text, hash) => expect(fnv1a32(text)).toBe(hash));

  it.each([
    [1, 1015568748],
    [0, 1015568748],
    [4294967295, 1012239698],
  ])("one generator step from %d", (state, next) => expect(lcgStep(state)).toBe(next));

  it.each([
    ["a", [0xe40c292c * 1664525 + 1013904223]],
    ["showcase_baseline", []],
  ])("first draws for the seed %j repeat and stay in [0, 1)", (seed, known) => {
    const a = demoRandom(seed);
    const b = demoRandom(seed);
    const draws = [a.next(), a.next(), a.next()];
    expect([b.next(), b.next(), b.next()]).toEqual(draws);
    for (const d of draws) expect(d >= 0 && d < 1).toBe(true);
    if (known.length > 0) expect(draws[0]).toBe((known[0] % 4294967296) / 4294967296);
  });

  it("gives other draws for other seeds", () => {
    expect(demoRandom("seed-a").next()).not.toBe(demoRandom("seed-b").next());
  });
});

describe("resolveDemoScenario", () => {
  it("reads 'empty' as the empty posture with no providers and no seeds", () => {
    const s = resolveDemoScenario({ preset: "empty" });
    expect(s).toMatchObject({ preset_id: "empty_posture", provider_selection_mode: "empty", spend_profile: "zero", defcon: 5 });
    expect(scenarioProviders(s)).toEqual([]);
    expect(seedDemoProviders(s)).toEqual([]);
  });

  it.each([
    [
      "a named profile sets every spend figure",
      { preset_id: "api_surge", spend_profile: "low" },
      { spend_monthly: 48, total_tpm: 18000, intensity: 24, burstiness: 18, defcon: 4 },
    ],
    ["a given spend keeps the preset's other figures", { preset_id: "api_surge", spend_monthly: 300 }, { spend_monthly: 300, total_tpm: 155000, defcon: 2 }],
    ["camelCase keys", { presetId: "coding_heavy_day", primaryApiProvider: "x", totalTpm: "1000.6" }, { preset_id: "coding_heavy_day", total_tpm: 1001 }],
    ["unknown preset", { preset_id: "nope" }, { preset_id: "showcase_baseline", spend_monthly: 181.3, source: "sandbox_override" }],
    ["clamps", { intensity: 140, defcon: 9, time_range_hours: 0 }, { intensity: 100, defcon: 5, time_range_hours: 1 }],
  ])("%s", (_name, input, expected) => expect(resolveDemoScenario(input)).toMatchObject(expected));

  it("never claims live traffic", () => {
    expect(resolveDemoScenario({}, "showcase")).toMatchObject({ monitored_traffic: false, live_eligible: false, read_only: true, source: "showcase_seed" });
  });

  it("falls back to the first valid selected provider in single mode", () => {
    const s = resolveDemoScenario({ provider_selection_mode: "single", primary_provider: "nobody", selected_providers: ["zzz", "openai"] });
    expect(scenarioProviders(s)).toEqual(["openai"]);
  });
});

describe("seedDemoProviders", () => {
  const scenario = resolveDemoScenario({ preset_id: "showcase_baseline" }, "showcase");
  it("repeats for the same scenario and seed and shares out the scenario's totals", () => {
    const seeds = seedDemoProviders(scenario, "showcase_baseline");
    expect(seedDemoProviders(scenario, "showcase_baseline")).toEqual(seeds);
    expect(seeds.map((s) => s.provider)).toEqual(registryProviders());
    const cost = seeds.reduce((a, s) => a + s.cost, 0);
    const tpm = seeds.reduce((a, s) => a + s.tpm, 0);
    expect(cost).toBeCloseTo(181.3, 2);
    expect(Math.abs(tpm - 78500)).toBeLessThanOrEqual(seeds.length);
    const primary = seeds.find((s) => s.provider === "anthropic")!;
    expect(Math.max(...seeds.map((s) => s.share))).toBe(primary.share);
    for (const s of seeds) expect(s.tokens).toBe(Math.max(120 * s.tpm, 1400 * s.requests));
  });

  it("changes with the provider list or the seed", () => {
    const base = seedDemoProviders(scenario, "x");
    const big3 = seedDemoProviders(resolveDemoScenario({ provider_selection_mode: "big3" }, "showcase"), "x");
    expect(big3.map((s) => s.share)).not.toEqual(base.slice(0, 3).map((s) => s.share));
    expect(seedDemoProviders(scenario, "y")[0].share).not.toBe(base[0].share);
  });
});

describe("demo payloads", () => {
  it("adds up a seeded showcase payload", () => {
    const payload = buildShowcasePayload(NOW) as Json;
    const providers = Object.values(payload.stats.providers) as Json[];
    const sum = (key: string) => providers.reduce((a, p) => a + p[key], 0);
    expect(payload.stats.total_cost).toBeCloseTo(181.3, 2);
    expect(payload.stats.total_cost).toBeCloseTo(sum("cost"), 4);
    expect(payload.stats.total_tokens).toBe(sum("tokens"));
    expect(payload.stats.latency).toBe(228);
    for (const p of providers.filter((p) => Object.keys(p.models).length > 0)) {
      const models = Object.values(p.models) as Json[];
      expect(models.reduce((a, m) => a + m.tokens, 0)).toBe(p.tokens);
      expect(models.reduce((a, m) => a + m.requests, 0)).toBe(p.requests);
    }
    expect(payload.spendingData).toHaveLength(30);
    expect(payload.spendingData[29].date).toBe(new Date(NOW).toLocaleDateString("en-US", { month: "short", day: "2-digit" }));
    expect(payload.burnData).toMatchObject({ mode: "showcase", defcon: 3, cost_burn_rate_window_seconds: 300 });
    expect(payload.burnData.total_spend).toBeCloseTo(181.3, 2);
    expect(payload.settings).toMatchObject({ budget_limit: 240, warning_limit: 180, budget_enforcement_enabled: false });
    expect(payload.frontierLimits.claude).toMatchObject({ limit_active: 1, estimated_tokens: 118000, seconds_until_refresh: 10800 });
    expect(payload.telemetryContract).toMatchObject({ contract_version: "demo_telemetry_v1", isLive: false, monitored_traffic: false, live_eligible: false });
    expect(buildShowcasePayload(NOW)).toEqual(payload);
  });

  // A payload is built on every demo tick: a toLocale*String call with
  // options builds a new formatter each time, thirty day labels a payload.
  it("labels its days without a formatter made per label", () => {
    const made = vi.spyOn(Date.prototype, "toLocaleDateString");
    try {
      const payload = buildShowcasePayload(NOW) as Json;
      expect(payload.spendingData.map((r: Json) => r.date).slice(-2)).toEqual(["Mar 09", "Mar 10"]);
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });

  it("builds an all-zero sandbox for the empty preset", () => {
    const payload = buildSandboxPayload({ preset_id: "empty_posture" }, NOW) as Json;
    expect(payload.stats.total_cost).toBe(0);
    expect(payload.stats.total_requests).toBe(0);
    expect(payload.burnData.defcon).toBe(5);
    expect(payload.spendingData.every((r: Json) => r.amount === 0)).toBe(true);
    expect(Object.values(payload.frontierLimits).every((l: any) => l.limit_active === 0)).toBe(true);
  });

  it.each([
    [
      { warning_limit: 200, budget_limit: 150 },
      { budget_limit: 150, warning_limit: 150 },
    ],
    [
      { kill_switch_active: "on", budget_enforcement_enabled: "no" },
      { kill_switch_active: true, budget_enforcement_enabled: false, budget_limit: 120 },
    ],
  ])("sandbox settings from %j", (overrides, expected) => {
    expect((buildSandboxPayload(overrides, NOW) as Json).settings).toMatchObject(expected);
  });

  it("activates the frontier provider's limit when it is exhausted and no limit is named", () => {
    const payload = buildSandboxPayload({ frontier_activity: "exhausted", limit_provider: "none", frontier_provider: "openai" }, NOW) as Json;
    expect(payload.frontierLimits.chatgpt.limit_active).toBe(1);
    expect(payload.frontierLimits.claude.limit_active).toBe(0);
    expect(payload.frontierStats.providers.openai.tokens).toBe(2800000);
  });

  it("gives nothing for live or unknown modes", () => {
    expect(buildDemoPayload("live")).toBeNull();
    expect(buildDemoPayload("other")).toBeNull();
  });

  it("keeps every token window within the month", () => {
    const w = tokenWindows(1000, 500);
    expect(w.five_minutes_tokens).toBe(2500);
    expect(Math.max(...Object.values(w))).toBe(w.month_tokens);
  });

  it("splits a provider's totals exactly over its models", () => {
    const split = splitAcrossModels("anthropic", { requests: 101, tokens: 100001, cost: 1.2345 }, null);
    const parts = Object.values(split);
    expect(parts.reduce((a, p) => a + p.requests, 0)).toBe(101);
    expect(parts.reduce((a, p) => a + p.tokens, 0)).toBe(100001);
  });
});

describe("contracts and burn admission", () => {
  it.each(["live", "", "prod"])("refuses to stamp a demo event for %j", (mode) => {
    expect(() => demoEventContract({ mode })).toThrow(`Demo telemetry contract cannot represent Live or unknown mode: ${mode || "unknown"}`);
  });

  it("stamps a demo event as synthetic", () => {
    const event = demoEventContract({
      mode: "Sandbox",
      provider: "OpenAI",
      model_id: "gpt-4o",
      metrics: { tokens_in: 10.4, tokens_out: 5, cost_usd: 0.1234567 },
      at_ms: NOW,
    });
    expect(event).toMatchObject({
      mode: "sandbox",
      provider: "openai",
      model_label: "gpt-4o",
      metrics: { tokens_total: 15, cost_usd: 0.123457 },
      provenance: { label: "SANDBOX DEMO / SYNTHETIC", live_eligible: false },
      at: "2026-03-10T12:00:00.000Z",
    });
  });

  const showcaseBurn = buildDemoBurnData([], "showcase", null, NOW, 3);
  const sandboxBurn = buildDemoBurnData([], "sandbox", null, NOW, 3);
  const liveBurn = { total_burn_velocity: 10, defcon: 4 };
  it.each([
    ["live", showcaseBurn, false],
    ["live", liveBurn, true],
    ["showcase", sandboxBurn, false],
    ["showcase", showcaseBurn, true],
    ["sandbox", liveBurn, false],
    ["live", { mode: "sandbox" }, false],
    ["live", { burn_provenance: { live_eligible: false } }, false],
  ])("%s mode admits %j: %s", (mode, burn, admitted) => {
    expect(admitBurnData(mode, burn) !== null).toBe(admitted);
  });
});
