import { describe, expect, it } from "vitest";
import {
  API_GAUGES,
  DEFAULT_FRONTIER_METRICS,
  FRONTIER_CARDS,
  activeProjects,
  apiScopeBadge,
  drillScope,
  apiSourceLine,
  bestObservedModel,
  gaugeMaximum,
  gaugeReading,
  nextToAdd,
  normalizeIdList,
  planChip,
  spendComparison,
} from "./hero-metrics";
import { drillBreakdown, readDrillTarget } from "../drill-in/drill-model";

const gauge = (id: string) => API_GAUGES.find((g) => g.id === id)!;
const cardIds = FRONTIER_CARDS.map((c) => c.id);

describe("hero gauges", () => {
  it.each([
    [100, 130, 200],
    [80_000_000, 100_000_000, 200_000_000],
    [20, 26, 40],
    [100, 90, 100],
    [100, null, 100],
  ])("base %d with %j reaches %d", (base, value, max) => {
    expect(gaugeMaximum(base, value)).toBe(max);
  });

  it.each([
    ["daily_spend", 26, { max: 40, fill: 65, percentText: "65%", color: "#F472B6", centre: "$26" }],
    ["monthly_spend", 95, { max: 100, fill: 95, percentText: "95%", color: "#EF4444", centre: "$95" }],
    ["monthly_spend", 71, { fill: 71, color: "#F59E0B" }],
    ["monthly_spend", 3.456, { centre: "$3.46" }],
    ["monthly_spend", 1500, { centre: "$1.5k" }],
    ["api_calls", 0, { fill: 0, percentText: "0%", centre: "0" }],
    ["api_calls", 500, { percentText: "<1%" }],
    ["api_calls", null, { fill: null, percentText: "--", centre: "--" }],
    ["tpm", 2_450_000, { centre: "2.5M" }],
    ["rpm", 12_345, { centre: "12k" }],
    ["latency", 85.4, { centre: "85ms" }],
    ["threat", 5, { fill: 20, color: "#10B981", centre: "CALM" }],
    ["threat", 3, { fill: 60, color: "#F59E0B", centre: "ELEVATED" }],
    ["threat", 2, { fill: 80, color: "#EF4444", centre: "HIGH" }],
    ["threat", 4, { fill: 40, color: "#84CC16", centre: "GUARDED" }],
    ["threat", null, { fill: 20, centre: "CALM" }],
  ])("%s at %j", (id, value, expected) => {
    expect(gaugeReading(gauge(id), value as number | null)).toMatchObject(expected);
  });

  it("marks a partial value", () => {
    expect(gaugeReading(gauge("monthly_spend"), 12, true).centre).toBe("≥$12");
  });
});

describe("stored choices", () => {
  it.each([
    ["unknown and repeated ids", ["turns", "bogus", "turns"], ["turns", "cycle_tokens"]],
    ["not a list", "x", [...DEFAULT_FRONTIER_METRICS]],
    ["known ids keep their places", ["gemini_tokens", "turns"], ["gemini_tokens", "turns"]],
  ])("%s", (_, stored, expected) => {
    expect(normalizeIdList(stored, cardIds, DEFAULT_FRONTIER_METRICS)).toEqual(expected);
  });

  it.each([
    [["daily_spend", "tpm"], 3, "monthly_spend"],
    [["daily_spend", "tpm", "rpm"], 3, null],
    [API_GAUGES.map((g) => g.id), 5, null],
  ])("next gauge to add after %j with %d slots", (shown, slots, next) => {
    expect(
      nextToAdd(
        shown,
        API_GAUGES.map((g) => g.id),
        slots,
      ),
    ).toBe(next);
  });

  it.each([
    [{ live: true, scopedProjectActive: false, scopeMode: "providers", selectedProviderIds: ["ALL"] }, "[LIVE] GLOBAL AGGREGATE"],
    [{ live: true, scopedProjectActive: false, scopeMode: "providers", selectedProviderIds: ["openai"] }, "[LIVE] PROVIDER SLICE"],
    [{ live: false, scopedProjectActive: false, scopeMode: "projects", selectedProviderIds: ["openai"] }, "[DEMO] GLOBAL AGGREGATE"],
  ])("scope badge %#", (input, badge) => {
    expect(apiScopeBadge(input)).toBe(badge);
  });
});

describe("API source line", () => {
  const methods = (proxy: number, polled: number, assistant: number, legacy: number) => ({
    capture_methods: {
      proxy_request: { stored_requests: proxy },
      polling_admin: { stored_requests: polled },
      assistant_cloud: { stored_requests: assistant },
      legacy_unknown: { stored_requests: legacy },
    },
  });
  it.each([
    [methods(3, 0, 0, 0), "[LIVE] PROXY", "3 proxy-captured live API requests observed"],
    [methods(1200, 4, 0, 0), "[LIVE] MIX", "Intentional live API mix · 1.2k proxy req · 4 admin-polled req"],
    [methods(0, 7, 0, 0), "[LIVE] POLL", "7 admin-polled live API requests observed"],
    [methods(0, 0, 2, 0), "[LIVE] ASSIST", "2 Vexa Assistant cloud requests observed"],
    [methods(0, 0, 0, 9), "[LIVE] LEGACY", "9 live API requests predate capture-method tagging"],
    [null, "[LIVE] EMPTY", "No live API rows observed yet. Zodovira/browser telemetry is excluded from this cockpit."],
    [{ ...methods(3, 0, 0, 0), explanation: "Proxy-captured API requests." }, "[LIVE] PROXY", "Proxy-captured API requests."],
  ])("live %#", (telemetry, label, detail) => {
    expect(apiSourceLine("live", telemetry)).toEqual({ prefix: "[LIVE] API SOURCE", label, detail });
  });
  it("says demo outside live", () => {
    expect(apiSourceLine("showcase", null).label).toBe("[DEMO] API");
  });
});

describe("Zodovira provider cards", () => {
  it.each([
    [null, "No plan configured"],
    [{ provider: "openai", presetId: "openai_custom", tokens: 5, startDate: "", priceUsd: null }, "Custom budget"],
    [{ provider: "anthropic", presetId: "claude_max", tokens: 0, startDate: "", priceUsd: null }, "Dynamic / unmetered plan"],
    [{ provider: "anthropic", presetId: "claude_max", tokens: 100, startDate: "", priceUsd: null }, "Claude Max 5x"],
  ])("plan chip %#", (config, text) => {
    expect(planChip(config).text).toBe(text);
  });

  it("picks exact models before generic ones, then the latest", () => {
    const stats = {
      providers: {
        anthropic: {
          models: {
            claude: { last_activity: "2026-04-15T10:00:00Z" },
            "claude-sonnet": { last_activity: "2026-04-15T11:00:00Z", tokens: 9 },
            "claude-opus-4-1": { last_activity: "2026-04-14T10:00:00Z" },
            "claude-sonnet-4-5": { last_activity: "2026-04-15T09:00:00Z" },
          },
        },
      },
    };
    expect(bestObservedModel(stats, "anthropic")?.id).toBe("claude-sonnet-4-5");
    expect(bestObservedModel(stats, "openai")).toBeNull();
  });

  it("compares spotlight spend with shares and thin markers", () => {
    const stats = { providers: { openai: { cost: 97 }, anthropic: { cost: 3 }, google: { cost: 0 } } };
    const rows = spendComparison(stats, ["google", "openai", "anthropic"])!;
    expect(rows.map((r) => [r.provider, r.costText, r.shareText, r.barWidth !== null, r.marker])).toEqual([
      ["openai", "$97.00", "~97%", true, false],
      ["anthropic", "$3.00", "~3%", false, true],
      ["google", "$0.00", "~0%", false, false],
    ]);
    expect(spendComparison({ providers: {} }, ["openai"])).toBeNull();
  });
});

describe("project-scoped drill-in", () => {
  it("hands the drill-in the scoped project's providers, so its breakdown lists only those", () => {
    const projects = activeProjects({
      Acme: { active: true, providers: { openai: { active: true, tpm: 0 } } },
      Idle: { active: false, providers: { anthropic: {} } },
      Bare: { providers: {} },
    });
    expect(projects.map(([name]) => name)).toEqual(["Acme"]);
    const target = readDrillTarget({ type: "api", metric: "monthly_spend", value: 1, ...drillScope("Acme", projects[0]) });
    const stats = { providers: { openai: { requests: 3, cost: 0.2 }, anthropic: { requests: 2, cost: 0.1 } } };
    expect(drillBreakdown(target!, stats, {}).tiles.map((t) => t.key)).toEqual(["openai"]);
    expect(drillScope("global", null)).toEqual({ scope: "global", scopedProject: null });
  });
});
