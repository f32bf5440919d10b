import { describe, expect, it } from "vitest";
import { NO_HISTORY, buildFrontierRunwayModel, coefficientOfVariation, confidenceTier, limitResetText, nextResetDate, weightedRateBlend } from "./runway";

const NOW = new Date(2026, 3, 15, 12, 0, 0); // Apr 15 2026, local noon

describe("shared runway helpers", () => {
  it.each([
    ["later this month", "2026-01-20", new Date(2026, 3, 20)],
    ["the 31st clamps to a 30-day month", "2026-01-31", new Date(2026, 3, 30)],
    ["a start ahead of now", "2026-06-02", new Date(2026, 5, 2)],
    ["more than 36 months ago", "2022-01-10", null],
    ["an empty date", "", null],
    ["an invalid date", "2026-02-30", null],
  ])("next reset: %s", (_, start, expected) => {
    expect(nextResetDate(start, NOW)).toEqual(expected);
  });

  it("blends without renormalising missing samples", () => {
    const blend = weightedRateBlend([
      { label: "24h", rate: 1000, weight: 0.45 },
      { label: "7d", rate: 0, weight: 0.35 },
      { label: "short", rate: Number.NaN, weight: 0.2 },
    ]);
    expect(blend).toEqual({ rate: 450, samples: 1, labels: ["24h"] });
    expect(weightedRateBlend([]).rate).toBe(0);
  });

  it.each([
    [[5], 0],
    [[0, 0], 0],
    [[2, 2, 2], 0],
    [[1, 3], 0.5],
  ])("coefficient of variation of %j is %d", (values, cv) => {
    expect(coefficientOfVariation(values)).toBeCloseTo(cv, 9);
  });

  it.each([
    [72, "HIGH"],
    [71, "MEDIUM"],
    [48, "MEDIUM"],
    [47, "LOW"],
  ])("tier of %d is %s", (score, tier) => {
    expect(confidenceTier(score)).toBe(tier);
  });

  it.each([
    [null, "CLEAR"],
    [59, "0m"],
    [3 * 3600 + 25 * 60, "3h 25m"],
  ])("limit reset of %j reads %s", (seconds, text) => {
    expect(limitResetText(seconds)).toBe(text);
  });
});

function claudeStats(windows: Record<string, number>, extra: Record<string, unknown> = {}) {
  return {
    total_tokens: 50_000,
    total_cost: 1.5,
    total_requests: 40,
    providers: { anthropic: { tokens: 50_000, cost: 1.5, requests: 40, models: { "claude-sonnet-4-5": { tokens: 50_000 } }, windows, ...extra } },
  };
}

describe("runway model", () => {
  it("reads no history everywhere without statistics", () => {
    const model = buildFrontierRunwayModel({ limits: null, stats: null, scope: ["ALL"], plans: {}, now: NOW });
    for (const w of model.model.windows) {
      expect(w.tokensLeft).toBeNull();
      expect(w.runway).toBe(NO_HISTORY);
    }
    expect(model.model.runwayForecasts.likely.text).toBe(NO_HISTORY);
    expect(model.model.runwayForecasts.current_pace.text).toBe(NO_HISTORY);
    expect(model.model.runwayForecasts.confidence.tier).toBe("LOW");
    expect(model.metrics.cycle_tokens).toBe("—");
    expect(model.metrics.refresh_remain).toBe("CLEAR");
  });

  it("treats statistics without a browser source as unknown, not zero", () => {
    const model = buildFrontierRunwayModel({ limits: null, stats: { available: false, total_tokens: 0, providers: {} }, scope: ["ALL"], plans: {}, now: NOW });
    expect(model.available).toBe(false);
    expect(model.metrics).toMatchObject({ total_tokens: "—", turns: "—", api_equiv: "—", chatgpt_tokens: "—", cycle_tokens: "—" });
    expect(model.model.summaryWindow.runway).toBe(NO_HISTORY);
    expect(model.providerRunways.openai).toEqual({ tokensRemaining: "UNAVAILABLE", runOutDateStr: "UNAVAILABLE" });
  });

  // What the service answers once a tab reported: a figure no tab gave stays
  // null (web turns are never priced), and a reported zero is a zero.
  const reported = (totals: Record<string, unknown>, claude: Record<string, unknown>) => ({
    available: true,
    total_cost: null,
    ...totals,
    providers: { anthropic: { cost: null, ...claude } },
  });
  it.each([
    ["turns without a token figure", reported({ total_requests: 3, total_tokens: null }, { requests: 3, tokens: null }), ["ALL"], "—", "3", "—"],
    ["tokens without a turn count", reported({ total_requests: null, total_tokens: 1_200 }, { requests: null, tokens: 1_200 }), ["ALL"], "1.2k", "—", "—"],
    ["reported zeros", reported({ total_requests: 0, total_tokens: 0 }, { requests: 0, tokens: 0 }), ["ALL"], "0", "0", "$0.00"],
    ["one provider without a token figure", reported({ total_requests: 3, total_tokens: null }, { requests: 3, tokens: null }), ["anthropic"], "—", "3", "—"],
    ["one provider with reported zeros", reported({ total_requests: 0, total_tokens: 0 }, { requests: 0, tokens: 0 }), ["anthropic"], "0", "0", "$0.00"],
    ["a priced zero", reported({ total_requests: 2, total_tokens: 0, total_cost: 0 }, { requests: 2, tokens: 0, cost: 0 }), ["ALL"], "0", "2", "$0.00"],
  ])("reads the all-time figures with %s", (_name, stats, scope, tokens, turns, value) => {
    const model = buildFrontierRunwayModel({ limits: null, stats, scope, plans: {}, now: NOW });
    expect([model.metrics.total_tokens, model.metrics.turns, model.metrics.api_equiv]).toEqual([tokens, turns, value]);
  });

  it("takes the five-minute window as the rolling burn", () => {
    const model = buildFrontierRunwayModel({ limits: null, stats: claudeStats({ five_minutes_tokens: 10_000 }), scope: ["anthropic"], plans: {}, now: NOW });
    expect(model.raw.totalBurnRate).toBe(120_000);
    expect(model.model.burnRateSource).toBe("Provider 5-minute rolling burn");
    expect(model.model.burnRateState).toBe("Observed rolling burn");
    expect(model.model.summaryWindow.label).toBe("5H WINDOW");
  });

  it("makes the billing cycle the summary when every provider has a plan", () => {
    const plans = Object.fromEntries(
      ["openai", "anthropic", "google"].map((p) => [p, { provider: p, presetId: `${p}_custom`, tokens: 1_000_000, startDate: "2026-04-01", priceUsd: null }]),
    );
    const stats = {
      total_tokens: 30_000,
      providers: Object.fromEntries(
        ["openai", "anthropic", "google"].map((p) => [p, { tokens: 10_000, windows: { twenty_four_hours_tokens: 2_400, seven_days_tokens: 10_000 } }]),
      ),
    };
    const model = buildFrontierRunwayModel({ limits: null, stats, scope: ["ALL"], plans, now: NOW });
    expect(model.model.windows.map((w) => w.key)).toEqual(["current_window", "seven_days", "billing_cycle"]);
    expect(model.model.summaryWindow.key).toBe("billing_cycle");
    expect(model.model.summaryWindow.note).toBe("Resets May 1");
    expect(model.model.runwayForecasts.semantics).toBe("fixed_cycle");
  });

  it.each([
    ["no tab reported: nothing watched", "unobserved", "unobserved", "—"],
    ["a ChatGPT tab reported without a notice", "extension", "unobserved", "CLEAR"],
  ])("reads the limit reset with %s", (_name, chatgpt, claude, text) => {
    const off = { limit_active: false, exhausted_at: 0, refresh_at: null, estimated_tokens: null, seconds_until_refresh: null };
    const limits = { chatgpt: { ...off, source: chatgpt }, claude: { ...off, source: claude }, gemini: { ...off, source: "unobserved" } };
    expect(buildFrontierRunwayModel({ limits, stats: null, scope: ["ALL"], plans: {}, now: NOW }).metrics.refresh_remain).toBe(text);
  });

  it("names the soonest active limit and the limit reset", () => {
    const limits = { claude: { limit_active: true, seconds_until_refresh: 59 }, chatgpt: { limit_active: false, seconds_until_refresh: 10 } };
    expect(buildFrontierRunwayModel({ limits, stats: null, scope: ["ALL"], plans: {}, now: NOW }).metrics.refresh_remain).toBe("0m");
  });

  it("builds the whole model for one planned provider at a fixed clock", () => {
    const plans = { anthropic: { provider: "anthropic", presetId: "anthropic_custom", tokens: 3_000_000, startDate: "2026-04-01", priceUsd: null } };
    const stats = claudeStats({
      five_minutes_tokens: 500,
      five_hours_tokens: 40_000,
      twenty_four_hours_tokens: 48_000,
      seven_days_tokens: 50_000,
      month_tokens: 50_000,
    });
    const model = buildFrontierRunwayModel({ limits: {}, stats, scope: ["anthropic"], plans, preferredWindow: null, now: NOW });
    // Cycle Apr 1 -> May 1: 720 h, 4,167 tokens/h; the 5 h cap rises to the 40k observed, so it is spent.
    const current = model.model.windows[0];
    expect(current).toMatchObject({
      key: "current_window",
      label: "5H WINDOW",
      tokensUsed: 40_000,
      tokensLeft: 0,
      remainingState: "EXHAUSTED",
      hasHardLimitEvidence: true,
    });
    // The 5 h window's 8,000 tokens/h beat the 6,000/h rolling burn: over 348 h elapsed, 2,784,000 spent.
    expect(model.model.summaryWindow).toMatchObject({ key: "billing_cycle", tokensUsed: 2_784_000, tokensLeft: 216_000, note: "Resets May 1" });
    expect(model.metrics).toMatchObject({
      cycle_tokens: "2.8M · 216.0k left",
      total_tokens: "50.0k",
      turns: "40",
      api_equiv: "$1.50",
      tokens_remaining: "216.0k",
      claude_tokens: "40.0k",
      chatgpt_tokens: "0",
    });
    expect(model.meta.cycle_tokens).toEqual({ sub: "Modeled billing cycle", source: "Observed window usage against your configured plan" });
    // Likely: 24h 2,000 x 0.4 + 7d 297.6 x 0.3 + cycle 143.7 x 0.2 + short 6,000 x 0.1 = 1,518/h: 142 h, before the reset.
    const likely = 2000 * 0.4 + (50_000 / 168) * 0.3 + (50_000 / 348) * 0.2 + 6000 * 0.1;
    expect(model.raw.likelyRate).toBeCloseTo(likely, 6);
    const at = (hours: number) => new Date(NOW.getTime() + hours * 3_600_000);
    const phrase = (d: Date) =>
      `${d.toLocaleDateString("en-US", { month: "short", day: "numeric" })}, ${d.toLocaleTimeString("en-US", { hour: "2-digit", minute: "2-digit" })}`;
    expect(model.model.runwayForecasts.likely).toMatchObject({ text: phrase(at(216_000 / likely)), precision: "high" });
    // Current pace: the 24h rate, 2,000/h: 108 h, Apr 20 at midnight.
    expect(model.model.runwayForecasts.current_pace).toMatchObject({ text: "Apr 20, 12:00 AM", precision: "scenario" });
    expect(model.providerRunways.anthropic).toEqual({ tokensRemaining: 216_000, runOutDateStr: phrase(at(216_000 / likely)) });
    expect(model.model.runwayForecasts.confidence.tier).toBe("HIGH");
  });
});
