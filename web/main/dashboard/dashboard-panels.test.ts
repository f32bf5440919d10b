import { describe, expect, it, vi } from "vitest";
import { budgetMeterView, cardCompact, modelBreakdown, providerCards, spendByProvider } from "./dashboard-panels";

describe("budget meter", () => {
  it.each([
    [75.0, "#10B981", "75.0%"],
    [75.1, "#F59E0B", "75.1%"],
    [90.0, "#F59E0B", "90.0%"],
    [90.1, "#EF4444", "90.1%"],
  ])("at %d %% of the limit is %s", (spent, color, percent) => {
    const view = budgetMeterView({ amount: spent, partial: false }, 100, true);
    expect(view).toMatchObject({ heading: "BUDGET UTILIZATION", color, percentText: percent, limitText: "of $100.00" });
  });

  it.each([
    ["a zero limit", { amount: 5, partial: false }, 0, true, { percentText: "--", color: "rgba(255,255,255,0.35)", limitText: "of $0.00", fill: 0 }],
    [
      "enforcement off",
      { amount: 500, partial: false },
      100,
      false,
      { heading: "BUDGET MONITORING", percentText: "OFF", color: "#8AB4F8", limitText: "monitoring only · no enforced cap" },
    ],
    [
      "an unknown spend",
      { amount: null, partial: false },
      50,
      true,
      { percentText: "--", spentText: "--", percentTitle: "This month's spend is unknown, so budget use is not shown." },
    ],
    ["a partial spend", { amount: 20, partial: true }, 50, true, { percentText: "≥40.0%", fill: 40 }],
    ["over the cap", { amount: 80, partial: false }, 50, true, { percentText: "100.0%", fill: 100, color: "#EF4444" }],
  ])("%s", (_, spend, limit, enabled, expected) => {
    expect(budgetMeterView(spend, limit, enabled)).toMatchObject(expected);
  });
});

describe("provider cards", () => {
  const providers = {
    openai: { requests: 12_345, tokens: 2_500_000, cost: 0.0042, usage: 35, telemetry: { provenance: "api_proxy" }, models: { "gpt-4o": {} } },
    anthropic: { requests: 2, tokens: 300, cost: null, telemetry: { provenance: "api_mixed", explanation: "Two sources." } },
    mystery: { requests: 1 },
  };

  it("lists every provider for ALL and narrows to the selected ones", () => {
    expect(providerCards(providers, ["ALL"]).map((c) => c.key)).toEqual(["openai", "anthropic", "mystery"]);
    expect(providerCards(providers, ["openai"]).map((c) => c.key)).toEqual(["openai"]);
  });

  it("reads each card's rows and chip", () => {
    const [openai, anthropic, mystery] = providerCards(providers, ["ALL"]);
    expect(openai).toMatchObject({
      name: "OpenAI",
      usageText: "35%",
      barWidth: 35,
      requestsText: "12k",
      tokensText: "2.5M",
      spendText: "$0.0042",
      hasModels: true,
    });
    expect(openai.chip).toEqual({ label: "[LIVE] PROXY", color: "#34D399", title: "Live API telemetry provenance for this provider." });
    expect(anthropic).toMatchObject({ usageText: "—", barWidth: 0, spendText: "—", hasModels: false });
    expect(anthropic.chip).toEqual({ label: "[LIVE] MIX", color: "#C4B5FD", title: "Two sources." });
    expect(mystery).toMatchObject({ name: "MYSTERY", chip: null, tokensText: "0" });
  });

  it.each([
    [null, "0"],
    [999, "999"],
    [12_345, "12k"],
    [3_400_000, "3.4M"],
    [2e9, "2.0B"],
  ])("compacts %j as %s", (value, text) => {
    expect(cardCompact(value)).toBe(text);
  });

  it("writes the cards' and the meter's figures with kept number formats", () => {
    const made = vi.spyOn(Number.prototype, "toLocaleString");
    try {
      expect([cardCompact(999), cardCompact(0.5)]).toEqual(["999", "0.5"]);
      expect(budgetMeterView({ amount: 12, partial: false }, 240.125, true).limitText).toBe("of $240.125");
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });

  it("sorts the model breakdown by cost, unknown as 0", () => {
    const rows = modelBreakdown({ models: { a: { cost: null, requests: 1 }, b: { cost: 4 }, c: { cost: 1 } } });
    expect(rows.map((r) => [r.name, r.barWidth, r.costText])).toEqual([
      ["b", 100, "$4.00"],
      ["c", 25, "$1.00"],
      ["a", 0, "—"],
    ]);
  });

  it("stacks the last ten days per registry provider with a figure", () => {
    const series = Array.from({ length: 12 }, (_, i) => ({ date: `Apr ${i + 1}`, amount: 3, anthropic: i, openai: 1 }));
    const chart = spendByProvider(series);
    expect(chart.keys).toEqual(["anthropic", "openai"]);
    expect(chart.rows).toHaveLength(10);
    expect(chart.rows[0]).toEqual({ date: "Apr 3", values: { anthropic: 2, openai: 1 } });
    expect(spendByProvider([{ date: "Apr 1", amount: 4 }]).keys).toEqual([]);
  });
});
