import { describe, expect, it } from "vitest";
import { drillBreakdown, drillComparison, drillFacts, drillValue, drillWindows, formatCount, readDrillTarget } from "./drill-model";

const api = (metric: string, value: number | string | null, extra: Record<string, unknown> = {}) =>
  readDrillTarget({ type: "api", metric, value, def: { label: metric.toUpperCase(), unit: metric.includes("spend") ? "$" : "" }, ...extra })!;
const frontier = (metric: string, value: number | string | null, extra: Record<string, unknown> = {}) =>
  readDrillTarget({ type: "frontier", metric, value, def: { label: metric }, ...extra })!;

describe("drill-in target and value", () => {
  it("refuses what is not a target", () => {
    expect(readDrillTarget(null)).toBeNull();
    expect(readDrillTarget({ type: "other", metric: "x" })).toBeNull();
    expect(readDrillTarget({ type: "api" })).toBeNull();
  });

  it.each([
    [api("monthly_spend", 12.5), "$12.50", "CURRENT VALUE"],
    [api("api_calls", 1234), (1234).toLocaleString(), "CURRENT VALUE"],
    [frontier("api_equiv", "$30.00"), "~$30.00", "CURRENT VALUE"],
    [frontier("turns", "—"), "—", "CURRENT VALUE"],
    [readDrillTarget({ type: "api", metric: "tpm", value: null, def: { sub: "tokens / min" } })!, "—", "tokens / min"],
  ])("value %#", (target, text, caption) => {
    expect(drillValue(target)).toEqual({ text, caption });
  });

  it.each([
    [api("daily_spend", 1), "Today (rolling 24h)"],
    [api("rpm", 1), "5-minute rolling window"],
    [frontier("cycle_tokens", 1), "Current frontier window"],
    [frontier("total_tokens", 1), "All sessions"],
    [frontier("refresh_remain", 1), "Until next window reset"],
    [frontier("tokens_remaining", 1, { frontierModel: { model: { primaryWindow: { label: "5h window" } } } }), "5h window"],
    [api("threat", 1), "Cumulative"],
  ])("time scope %#", (target, scope) => {
    expect(drillFacts(target)[1]).toEqual({ label: "TIME SCOPE", value: scope });
  });

  it("names the data source by side and marks a project scope as limited", () => {
    const facts = drillFacts(api("tpm", 1, { scope: "site" }));
    expect(facts[0].value).toBe("API gateway");
    expect(facts[2]).toEqual({ label: "SCOPE", value: "◈ site", limited: true });
    expect(drillFacts(frontier("turns", 1, { scope: "global" }))[2]).toEqual({ label: "SCOPE", value: "⊕ GLOBAL", limited: false });
    expect(drillFacts(frontier("turns", 1))[0].value).toBe("DOM tracker");
  });

  it("counts in k, M and B with one decimal", () => {
    expect([formatCount(999), formatCount(1500), formatCount(2_500_000), formatCount(3e9), formatCount(null)]).toEqual([
      (999).toLocaleString(),
      "1.5k",
      "2.5M",
      "3.0B",
      "—",
    ]);
  });
});

describe("drill-in comparison", () => {
  it("has none for the posture gauge", () => {
    expect(drillComparison(api("threat", 3), {}, {})).toMatchObject({ kind: "none", text: "NO CROSS-SOURCE EQUIVALENT FOR THIS METRIC" });
  });

  it("shows a premium when the API month exceeds the browser-derived cost", () => {
    const c = drillComparison(api("monthly_spend", 120), {}, { total_cost: 45 });
    expect(c).toMatchObject({ kind: "pair", heading: "FRONTIER COMPARISON", difference: { label: "~ESTIMATED PREMIUM", text: "~+$75.00" } });
    if (c.kind === "pair") expect([c.own.value, c.other.value, c.approximate]).toEqual(["$120.00", "~$45.00", false]);
  });

  it("shows savings for the browser-derived API equivalent above the API month", () => {
    const c = drillComparison(frontier("api_equiv", "$30.00"), { total_cost: 20 }, {});
    expect(c).toMatchObject({ kind: "pair", heading: "API VERIFICATION", difference: { label: "~ESTIMATED SAVINGS", text: "~$10.00" } });
  });

  it("marks token and call pairs approximate, without a difference", () => {
    const c = drillComparison(frontier("claude_tokens", 5000), { total_requests: 42 }, {});
    expect(c).toMatchObject({ kind: "pair", difference: null, approximate: true, other: { value: "42", note: "Verified API gateway total calls" } });
  });

  it.each([
    [api("tpm", 10), {}, { total_tokens: 0 }, "AWAITING FRONTIER DATA"],
    [frontier("total_tokens", 10), { tpm: null }, {}, "AWAITING API DATA"],
  ])("waits for the other side %#", (target, stats, frontierStats, title) => {
    expect(drillComparison(target, stats, frontierStats)).toMatchObject({ kind: "awaiting", title });
  });
});

describe("drill-in windows and breakdown", () => {
  it("asks for a plan where tokens left are unknown, and reds an empty window", () => {
    const model = {
      model: {
        burnRateSource: "",
        burnRateState: "",
        modeledProvidersIncomplete: true,
        windows: [
          { label: "Current window", note: "", tokensUsed: 1200, tokensLeft: null, runway: "" },
          { label: "7 days", note: "n", tokensUsed: 10, tokensLeft: 0, runway: "0m" },
        ],
      },
    };
    const w = drillWindows(frontier("claude_tokens", 1, { frontierModel: model }))!;
    expect(w.source).toBe("Observed frontier telemetry");
    expect(w.partial).toBe(true);
    expect(w.rows[0]).toMatchObject({ note: "Modeled frontier window", used: "1.2k", left: "Set a plan", runway: "—", empty: false });
    expect(w.rows[1]).toMatchObject({ empty: true, runwayRed: true });
    expect(drillWindows(api("tpm", 1))).toBeNull();
  });

  it("shows the providers with data, else the first three", () => {
    const stats = { providers: { openai: { requests: 3, tokens: 900, cost: 0.5 }, xai: { requests: 0, tokens: 0, cost: 0 } } };
    expect(drillBreakdown(api("threat", 1), stats, {}).tiles.map((t) => t.key)).toEqual(["openai"]);
    expect(drillBreakdown(api("threat", 1), {}, {}).tiles.map((t) => [t.key, t.empty])).toEqual([
      ["openai", "NO DATA YET"],
      ["anthropic", "NO DATA YET"],
      ["google", "NO DATA YET"],
    ]);
    const tile = drillBreakdown(api("threat", 1), stats, {}).tiles[0];
    expect(tile.values).toEqual([
      { label: "REQUESTS", text: "3" },
      { label: "TOKENS", text: "900" },
      { label: "COST", text: "$0.50" },
    ]);
  });

  it("falls back to every provider when the scoped project's providers have no entries", () => {
    const stats = { providers: { openai: { requests: 3 }, anthropic: { requests: 2 } } };
    const scoped = (providers: string[]) => api("monthly_spend", 1, { scope: "p", scopedProject: { providers } });
    expect(drillBreakdown(scoped(["deepseek"]), stats, {}).tiles.map((t) => t.key)).toEqual(["openai", "anthropic"]);
    expect(drillBreakdown(scoped(["anthropic"]), stats, {}).tiles.map((t) => t.key)).toEqual(["anthropic"]);
  });

  it("limits the breakdown to a scoped project record's providers, keyed by id", () => {
    const stats = { providers: { openai: { requests: 3 }, anthropic: { requests: 2 } } };
    const target = api("monthly_spend", 1, { scope: "Acme", scopedProject: { providers: { openai: { active: true, tpm: 0 } } } });
    expect(drillBreakdown(target, stats, {}).tiles.map((t) => t.key)).toEqual(["openai"]);
  });

  it("breaks browser-derived metrics down by chat platform", () => {
    const b = drillBreakdown(frontier("turns", 1), {}, { providers: { anthropic: { tokens: 5000 } } });
    expect(b.heading).toBe("BREAKDOWN BY PLATFORM");
    expect(b.tiles.map((t) => [t.name, t.window])).toEqual([["Claude", "5h window"]]);
    expect(drillBreakdown(frontier("turns", 1), {}, {}).tiles.map((t) => t.empty)).toEqual(["AWAITING TELEMETRY", "AWAITING TELEMETRY", "AWAITING TELEMETRY"]);
  });
});
