import { describe, expect, it } from "vitest";
import { periodCost, providerCostRows, todaySpend } from "./spend-amounts";

const now = new Date(2026, 2, 5, 15, 0);

describe("today's spend", () => {
  const rows = [
    { day: "Mar 4", amount: 9 },
    { day: "Mar 5", amount: 1, openai: 1 },
    {
      date: "2026-03-05",
      amount: 3.5,
      amount_partial: true,
      amount_unknown_rows: 2,
      openai: 2,
      anthropic: null,
      google: 1.5,
      providers_partial: { google: true },
      providers_unknown_rows: { anthropic: 4 },
    },
  ];

  it.each([
    ["the last row of today, whole", null, { amount: 3.5, partial: true, unknownRows: 2, status: "partial" }],
    ["ALL as no filter", ["ALL", "openai"], { amount: 3.5, partial: true, unknownRows: 2, status: "partial" }],
    ["one known provider", ["openai"], { amount: 2, partial: false, unknownRows: 0, status: "available" }],
    ["a flagged provider", ["google"], { amount: 1.5, partial: true, unknownRows: 0, status: "partial" }],
    ["a provider without a number", ["openai", "anthropic"], { amount: 2, partial: true, unknownRows: 4, status: "partial" }],
    ["only an unknown provider", ["anthropic"], { amount: null, partial: false, unknownRows: 4, status: "unknown" }],
    ["a provider absent from the row", ["xai"], { amount: 0, partial: false, unknownRows: 0, status: "available" }],
  ])("%s", (_case, filter, expected) => {
    expect(todaySpend(rows, now, filter)).toEqual(expected);
  });

  it("has no amount without a row for today", () => {
    expect(todaySpend([{ day: "Mar 4", amount: 9 }], now)).toEqual({ amount: null, partial: false, unknownRows: 0, status: "no_today_row" });
  });

  it("reads a row without an amount as unknown, not zero", () => {
    expect(todaySpend([{ day: "Mar 5" }], now).status).toBe("unknown");
  });
});

describe("period cost", () => {
  const stats = {
    total_cost: 12.5,
    cost_partial: true,
    providers: { openai: { cost: 10 }, anthropic: { cost: 2.5, cost_partial: true }, google: { cost: null } },
  };
  it.each([
    ["the whole period", null, { amount: 12.5, partial: true }],
    ["one provider", ["openai"], { amount: 10, partial: false }],
    ["a flagged provider", ["openai", "anthropic"], { amount: 12.5, partial: true }],
    ["an unknown provider beside a known one", ["openai", "google"], { amount: 10, partial: true }],
    ["only an unknown provider", ["google"], { amount: null, partial: false }],
  ])("%s", (_case, filter, expected) => {
    expect(periodCost(stats, filter)).toEqual(expected);
  });

  it("keeps an absent total unknown", () => {
    expect(periodCost({ cost_partial: true })).toEqual({ amount: null, partial: false });
  });
});

describe("provider cost rows", () => {
  it("sorts by cost with unknown costs last and labelled as unknown", () => {
    const rows = providerCostRows({ a: { cost: null, requests: 3 }, b: { cost: 2, tokens: 10 }, c: { cost: 0.5 } });
    expect(rows.map((r) => [r.name, r.costLabel])).toEqual([
      ["b", "$2.00"],
      ["c", "$0.50"],
      ["a", "—"],
    ]);
  });
});
