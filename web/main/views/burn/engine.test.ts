import { describe, expect, it } from "vitest";
import type { BurnRow } from "../../../modules/useCockpitProjectScope/shared/demo/index";
import { compactNumber, engineCard, engineEmptyText, engineSubtitle } from "./engine";

const row = (over: Partial<BurnRow>): BurnRow => ({
  providerId: "openai",
  name: "OpenAI",
  color: "#10A37F",
  velocity: 0,
  tokensInWindow: 0,
  dailyLimit: 100000,
  remainingTokens: 50000,
  avgMsgTokens: 800,
  runwayRequests: 500,
  costInWindow: 0.5,
  costPartial: false,
  costBurnRatePerMin: null,
  windowHours: 0.083,
  windowLabel: "5m",
  synthetic: true,
  provenance: null,
  ...over,
});

describe("engine panel", () => {
  it.each([
    ["live", {}, true, "Measured Live window"],
    ["live", {}, false, "Live unavailable"],
    ["showcase", { burn_provenance: { label: "Showcase synthetic" } }, false, "Showcase synthetic"],
    ["sandbox", {}, false, "sandbox synthetic"],
  ])("%s subtitle", (mode, burn, available, text) => expect(engineSubtitle(mode, burn, available)).toBe(text));

  it.each([
    ["live", "LIVE BURN TELEMETRY UNAVAILABLE"],
    ["showcase", "NO SYNTHETIC BURN SCENARIO ACTIVE"],
  ])("%s with no rows", (mode, text) => expect(engineEmptyText(mode)).toBe(text));

  it.each([
    [2_345_000_000, "2.3B"],
    [1_000_000, "1.0M"],
    [45_600, "46k"],
    [999, "999"],
    [0, "0"],
    [null, "Unavailable"],
    [Number.NaN, "Unavailable"],
  ])("compact %s -> %s", (n, text) => expect(compactNumber(n)).toBe(text));

  it.each([
    ["no daily limit", { tokensInWindow: 500, dailyLimit: 0 }, 0, "#10A37F"],
    ["an unknown daily limit", { tokensInWindow: 500, dailyLimit: null }, 0, "#10A37F"],
    ["40 %", { tokensInWindow: 40, dailyLimit: 100 }, 40, "#10A37F"],
    ["60 %", { tokensInWindow: 60, dailyLimit: 100 }, 60, "#F59E0B"],
    ["85 %", { tokensInWindow: 85, dailyLimit: 100 }, 85, "#EF4444"],
    ["over the limit", { tokensInWindow: 300, dailyLimit: 100 }, 100, "#EF4444"],
  ])("window bar with %s", (_name, over, percent, color) => {
    expect(engineCard(row(over))).toMatchObject({ barPercent: percent, barColor: color });
  });

  it.each([
    ["plenty", { remainingTokens: 5000, runwayRequests: 150 }, "5k", "#10B981", "150 req", "#22D3EE"],
    ["low", { remainingTokens: 999, runwayRequests: 99 }, "999", "#EF4444", "99 req", "#EF4444"],
    ["unknown", { remainingTokens: null, runwayRequests: null }, "Unavailable", "#94A3B8", "Unavailable", "#94A3B8"],
  ])("%s remaining and runway", (_name, over, remaining, remainingColor, runway, runwayColor) => {
    expect(engineCard(row(over))).toMatchObject({ remaining, remainingColor, runway, runwayColor });
  });

  it.each([
    [{ costInWindow: null }, "—"],
    [{ costInWindow: 0.12345, costPartial: true }, "≥$0.1235"],
    [{ costInWindow: 0 }, "$0.0000"],
  ])("window cost %o", (over, text) => expect(engineCard(row(over)).windowCost).toBe(text));

  it.each([
    [true, "SYNTHETIC"],
    [false, "MEASURED"],
  ])("synthetic %s tags %s", (synthetic, tag) => {
    expect(engineCard(row({ synthetic }))).toMatchObject({ tag, windowText: " · 5m WINDOW" });
  });
});
