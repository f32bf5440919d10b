import { describe, expect, it, vi } from "vitest";
import { localPayload, nextAnniversary, readSandboxPlans, showcasePlan, sourceEstimate, EMPTY_PLAN, type ProviderPlan } from "./runway-local";
import {
  balanceLine,
  forecastDateText,
  hoursText,
  planDayText,
  primarySource,
  providerRows,
  runwayLabel,
  usedPercent,
  ageText,
  planTypeText,
} from "./runway-texts";

const NOW = new Date(2027, 2, 10, 12).getTime();
const plan = (patch: Partial<ProviderPlan>): ProviderPlan => ({ ...EMPTY_PLAN, configured: true, plan_type: "prepaid", ...patch });
// $20 spent over 20,000 tokens: a cent per thousand; windows giving $1/h in each.
const stats = (patch: Record<string, unknown> = {}) => ({
  tokens: 20000,
  cost: 20,
  requests: 10,
  last_activity: new Date(NOW - 60_000).toISOString(),
  windows: { five_minutes_tokens: 1000 / 12, twenty_four_hours_tokens: 24000, seven_days_tokens: 168000 },
  ...patch,
});

describe("the demo source estimate", () => {
  it("forecasts a $50 plan with $20 spent at $1/h as 30 hours, capped by a reset 12 hours away", () => {
    const e = sourceEstimate("openai", "api", stats(), plan({ credit_usd: 50 }), NOW);
    expect(e?.remaining_usd).toBe(30);
    expect(e?.runway.likely_hours).toBeCloseTo(30, 6);
    expect(hoursText(e?.runway.likely_hours)).toBe("~30h");
    const resetIn10h = new Date(NOW);
    resetIn10h.setHours(resetIn10h.getHours() + 12);
    const date = `${resetIn10h.getFullYear()}-${String(resetIn10h.getMonth() + 1).padStart(2, "0")}-${String(resetIn10h.getDate()).padStart(2, "0")}`;
    const capped = sourceEstimate("openai", "api", stats(), plan({ credit_usd: 50, reset_date: date }), NOW);
    expect(capped?.runway.likely_hours).toBeCloseTo(12, 6);
  });

  it.each([
    ["free tier without balance", plan({ plan_type: "free-tier" }), "unlimited_free_tier", "UNLIMITED"],
    ["no plan", EMPTY_PLAN, "configure_plan", "CONFIGURE PLAN"],
    ["spend above the credit", plan({ credit_usd: 10 }), "exhausted", "EXHAUSTED"],
  ] as const)("%s", (_name, p, status, label) => {
    const e = sourceEstimate("openai", "api", stats(), p, NOW);
    expect(e?.runway.status).toBe(status);
    expect(runwayLabel(e, p.configured)).toBe(label);
  });

  it("reads spend above the credit as over, in red, with a full gauge", () => {
    const e = sourceEstimate("openai", "api", stats(), plan({ credit_usd: 10 }), NOW);
    expect(balanceLine(10, e?.remaining_usd)).toEqual({ text: "$10.00 over configured credit", red: true });
    expect(usedPercent(10, e?.remaining_usd)).toBe(100);
  });

  it("calls one window a single-window estimate", () => {
    const e = sourceEstimate("openai", "api", stats({ windows: { twenty_four_hours_tokens: 2400 } }), EMPTY_PLAN, NOW);
    expect(e?.confidence.factors.sample_count).toBe(0.3);
    expect(e?.confidence.explanation).toContain("single-window estimate");
  });

  it.each([
    [1.16, "accelerating"],
    [1.15, "steady"],
    [0.84, "decelerating"],
  ])("a 24h rate %s times the 7d rate is %s", (q, direction) => {
    const e = sourceEstimate("openai", "api", stats({ windows: { twenty_four_hours_tokens: 24 * q * 1000, seven_days_tokens: 168 * 1000 } }), EMPTY_PLAN, NOW);
    expect(e?.pace.direction).toBe(direction);
  });

  it("has no estimate without activity", () => {
    expect(sourceEstimate("openai", "api", { tokens: 0, cost: 0, requests: 0 }, EMPTY_PLAN, NOW)).toBeNull();
  });
});

describe("the demo payload", () => {
  it("keeps a showcase subscription price out of the API balance", () => {
    const p = showcasePlan({ provider: "openai", presetId: "chatgpt_plus", startDate: "2027-01-15" }, { name: "ChatGPT Plus $20" }, NOW);
    expect(p).toMatchObject({ credit_usd: 20, plan_type: "monthly", reset_date: "2027-03-15", source: "demo_configured" });
    const payload = localPayload(
      "showcase",
      { stats: { providers: { openai: stats() } }, frontierStats: { providers: { openai: stats() } } },
      { openai: p },
      NOW,
    );
    expect(payload?.providers.openai.api?.runway.status).toBe("configure_plan");
    expect(payload?.providers.openai.frontier?.runway.status).not.toBe("configure_plan");
    expect(payload?.summary.nearest_exhaustion_source).toBe("frontier");
  });

  it("reads unreadable sandbox plans as none", () => {
    expect(readSandboxPlans("{oops")).toEqual({});
    expect(readSandboxPlans(null)).toEqual({});
  });

  it("finds no anniversary past three years", () => {
    expect(nextAnniversary("2020-01-01", NOW)).toBeNull();
  });

  it("orders providers by their shortest runway, configured plans first", () => {
    const payload = localPayload(
      "sandbox",
      { stats: { providers: { openai: stats(), google: stats() } } },
      { google: plan({ credit_usd: 25 }), zed: plan({ credit_usd: 5 }) },
      NOW,
    );
    if (!payload) throw new Error("no payload");
    const rows = providerRows(payload, "ALL", (id) => id);
    expect(rows.map((r) => r.id)).toEqual(["google", "zed", "openai"]);
    expect(primarySource(payload.providers.google, "FRONTIER ONLY")).toBeNull();
  });
});

describe("texts", () => {
  it.each([
    [0, "0m"],
    [0.5, "~30m"],
    [2.25, "~2h 15m"],
    [12.5, "~12h"],
    [50, "~2.1d"],
    [300, "~13d"],
    [null, "—"],
  ])("%s hours read %s", (h, text) => {
    expect(hoursText(h)).toBe(text);
  });

  it.each([
    [0.5, "Just now"],
    [30, "30m ago"],
    [125, "2h ago"],
    [3000, "2d ago"],
    [null, "No freshness signal"],
  ])("age %s", (m, text) => {
    expect(ageText(m)).toBe(text);
  });

  it("words forecast dates by confidence", () => {
    const iso = new Date(2027, 2, 11, 18, 5).toISOString();
    expect(forecastDateText(iso, "likely", "MEDIUM")).toMatch(/, evening$/);
    expect(forecastDateText(iso, "likely", "LOW")).toMatch(/^Around /);
    expect(forecastDateText(iso, "current_pace", "LOW")).toMatch(/, 18:05$/);
    expect(planTypeText("pay-as-you-go")).toBe("Pay As You Go");
  });

  // The rows are drawn on every tick of the demo and the redraw clock.
  it("writes plan and forecast days with kept formats", () => {
    const reset = new Date(2027, 3, 1).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" });
    const forecast = new Date(2027, 2, 11).toLocaleDateString(undefined, { month: "short", day: "numeric" });
    const made = vi.spyOn(Date.prototype, "toLocaleDateString");
    try {
      expect([planDayText("2027-04-01"), planDayText("not a day")]).toEqual([reset, "Invalid Date"]);
      expect(forecastDateText(new Date(2027, 2, 11, 9).toISOString(), "likely", "LOW")).toBe(`Around ${forecast}`);
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });
});
