import { describe, expect, it, vi } from "vitest";
import { findPlan, planFromEditor, planPriceText, planSourceLabel, readPlanStore, resetDateText, resolvePlanPrice, type PlanStorage } from "./plans";

function memory(entries: Record<string, string>): PlanStorage {
  const map = new Map(Object.entries(entries));
  return { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v) };
}

describe("plan helpers", () => {
  it.each([
    ["operator price", { provider: "anthropic", presetId: "claude_max", priceUsd: 90 }, { priceUsd: 90, basis: "month", source: "operator" }],
    ["list price", { provider: "anthropic", presetId: "claude_max" }, { priceUsd: 100, basis: "month", source: "preset" }],
    ["per seat without a price", { provider: "openai", presetId: "chatgpt_team" }, { priceUsd: null, basis: "seat_month", source: null }],
    [
      "a negative operator price is no price",
      { provider: "anthropic", presetId: "claude_pro", priceUsd: -1 },
      { priceUsd: 20, basis: "month", source: "preset" },
    ],
    ["unknown plan", { provider: "openai", presetId: "nope" }, { priceUsd: null, basis: null, source: null }],
  ])("resolves the price: %s", (_, config, expected) => {
    expect(resolvePlanPrice(config)).toEqual(expected);
  });

  it.each([
    ["openai", "chatgpt_team", "Price: enter yours", "reported · 2026-10-06"],
    ["openai", "openai_enterprise", "Contact sales", null],
    ["google", "gemini_adv", "$19.99/mo", "list price · 2026-10-06"],
    ["anthropic", "claude_team", "$25/seat/mo", "list price · 2026-10-06"],
    ["openai", "openai_go", "$8/mo", "unconfirmed — enter yours"],
    ["google", "google_custom", null, null],
  ])("words %s %s", (provider, id, price, label) => {
    const plan = findPlan(provider, id);
    expect(planPriceText(plan)).toBe(price);
    expect(planSourceLabel(plan)).toBe(label);
  });

  it.each([
    ["", null],
    ["x", null],
    ["-5", null],
    ["abc", null],
    ["0", 0],
    ["12.5", 12.5],
  ])("saves the price text %j as %j", (priceText, priceUsd) => {
    expect(planFromEditor({ provider: "openai", presetId: "chatgpt_plus", budgetText: "5", startDate: "2026-01-02", priceText }).priceUsd).toBe(priceUsd);
  });

  it("keeps the budget of custom plans only", () => {
    const base = { provider: "openai", startDate: "2026-01-02", priceText: "" };
    expect(planFromEditor({ ...base, presetId: "openai_custom", budgetText: "2500000" }).tokens).toBe(2_500_000);
    expect(planFromEditor({ ...base, presetId: "openai_custom", budgetText: "lots" }).tokens).toBe(0);
    expect(planFromEditor({ ...base, presetId: "chatgpt_plus", budgetText: "2500000" }).tokens).toBe(0);
  });

  it("reads the legacy single plan in live mode only", () => {
    const legacy = { provider: "openai", presetId: "chatgpt_plus", tokens: 0, startDate: "2026-01-01", priceUsd: null };
    const storage = memory({ "vexa-frontier-plan-config": JSON.stringify(legacy) });
    expect(readPlanStore("live", storage)).toEqual({ openai: legacy });
    expect(readPlanStore("sandbox", storage)).toEqual({});
    expect(readPlanStore("live", memory({ "vexa-frontier-plan-configs": "{not json" }))).toEqual({});
  });

  it("writes reset dates as local days and keeps unreadable ones, with a kept format", () => {
    const made = vi.spyOn(Date.prototype, "toLocaleDateString");
    try {
      expect(resetDateText("2026-03-05")).toBe("Mar 5, 2026");
      expect(resetDateText("next week")).toBe("next week");
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });
});
