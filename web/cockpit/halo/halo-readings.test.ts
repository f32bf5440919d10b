import { describe, expect, it } from "vitest";
import { haloGaugeReading, type HaloInput } from "./halo-readings";
import { haloDemoInput, haloDemoRecord } from "./halo-demo";
import type { HaloOption } from "./halo-options";

const live: HaloInput = {
  live: true,
  isLive: true,
  syncError: null,
  lastSyncMs: 1,
  budgetEnforcementEnabled: true,
  budgetLimit: 100,
  budgetSpend: 80,
  budgetSpendPartial: false,
  defconLevel: 3,
  projectSpend: 25,
  projectSpendAvailable: true,
  contextGauge: null,
  frontierContextPressure: null,
};

const read = (option: HaloOption, over: Partial<HaloInput> = {}) => haloGaugeReading(option, { ...live, ...over });
const pick = (r: ReturnType<typeof read>) => [r.kind, r.display, r.subLabel, r.tone];

describe("HALO gauge readings", () => {
  it.each([
    ["budgetPressure", {}, ["armed", "80.0%", "", "#FCD34D"]],
    ["budgetRemaining", {}, ["armed", "$20.00", "REMAINING", "#FCD34D"]],
    ["budgetUsed", {}, ["armed", "$80.00", "USED", "#FCD34D"]],
    ["budgetPressure", { budgetSpendPartial: true }, ["armed", "≥80.0%", "", "#FCD34D"]],
    ["budgetPressure", { budgetSpend: 150 }, ["armed", "100.0%", "", "#F87171"]],
    ["budgetPressure", { budgetSpend: 10 }, ["armed", "10.0%", "", "#6EE7B7"]],
    ["budgetPressure", { budgetSpend: null }, ["unavailable", "—", "SPEND UNKNOWN", "rgba(255,255,255,0.4)"]],
    ["budgetUsed", { budgetEnforcementEnabled: false }, ["standby", "STANDBY", "ENFORCEMENT OFF", "#93C5FD"]],
    ["budgetUsed", { budgetLimit: 0 }, ["standby", "STANDBY", "NO LIMIT", "#93C5FD"]],
    ["projectPressure", {}, ["armed", "25.0%", "", "#6EE7B7"]],
    ["projectRemaining", {}, ["armed", "$75.00", "REMAINING", "#6EE7B7"]],
    ["projectSpend", { projectSpend: 60 }, ["armed", "$60.00", "SPENT", "#FBBF24"]],
    ["projectSpend", { projectSpendAvailable: false }, ["unavailable", "—", "NO PROJECT DATA", "rgba(255,255,255,0.4)"]],
    ["defcon", {}, ["armed", "D3", "GUARDED", "#FBBF24"]],
    ["defcon", { defconLevel: 0.2 }, ["armed", "D1", "CRITICAL", "#F87171"]],
    ["defcon", { defconLevel: null }, ["armed", "D5", "BASELINE", "#94A3B8"]],
  ] as [HaloOption, Partial<HaloInput>, string[]][])("%s with %j reads %j", (option, over, expected) => {
    expect(pick(read(option, over))).toEqual(expected);
  });

  it.each([
    ["before the first poll", { isLive: false, lastSyncMs: 0 }, ["connecting", "SYNC", "CONNECTING"]],
    ["after a sync error", { isLive: false, syncError: "Backend unreachable" }, ["offline", "OFFLINE", "BACKEND UNREACHABLE"]],
    ["after a poll that reached nothing core", { isLive: false, lastSyncMs: 5 }, ["offline", "OFFLINE", "BACKEND UNREACHABLE"]],
  ])("gates every gauge %s", (_name, over, expected) => {
    for (const option of ["budgetPressure", "projectSpend", "contextPressure", "defcon"] as HaloOption[]) {
      expect(pick(read(option, over)).slice(0, 3)).toEqual(expected);
    }
  });

  it("keeps DEFCON with enforcement off while the budget gauges stand by", () => {
    expect(read("defcon", { budgetEnforcementEnabled: false }).kind).toBe("armed");
    expect(read("budgetPressure", { budgetEnforcementEnabled: false }).kind).toBe("standby");
  });

  it.each([
    ["no signal at all", {}, ["unavailable", "—", "NO CONTEXT SIGNAL"]],
    ["an observed fill", { frontierContextPressure: { confidence: "observed", observedFillRatio: 0.64 } }, ["armed", "64%", "SOON"]],
    ["a band alone", { frontierContextPressure: { confidence: "observed", band: "HANDOFF" } }, ["armed", "80%", "NOW"]],
    ["a clear band alone", { frontierContextPressure: { confidence: "observed", band: "CLEAR" } }, ["unavailable", "—", "NO CONTEXT SIGNAL"]],
    [
      "a stale tracked page",
      { contextGauge: { state: "SELECTED", monitored_page: { stale: true } }, frontierContextPressure: { confidence: "observed", observedFillRatio: 0.2 } },
      ["armed", "20%", "OK · STALE"],
    ],
  ])("reads context pressure with %s", (_name, over, expected) => {
    expect(pick(read("contextPressure", over as Partial<HaloInput>)).slice(0, 3)).toEqual(expected);
  });

  it("gates context pressure to live mode and applies no sync gate in demo modes", () => {
    const demo = haloDemoInput(haloDemoRecord({ settings: { budget_limit: 50, warning_limit: 0 }, burnData: { total_spend: 10, defcon: 2 } }), null, false);
    expect(pick(haloGaugeReading("contextPressure", demo))).toEqual(["sim", "SIM", "LIVE ONLY", "rgba(196,181,253,0.88)"]);
    expect(pick(haloGaugeReading("budgetPressure", demo)).slice(0, 2)).toEqual(["armed", "20.0%"]);
    expect(pick(haloGaugeReading("defcon", demo)).slice(0, 2)).toEqual(["armed", "D2"]);
  });

  it("reads the demo engine's enforcement flag before inferring it", () => {
    expect(haloDemoRecord({ settings: { budget_limit: 50, budget_enforcement_enabled: false } }).budgetEnforcementEnabled).toBe(false);
    expect(haloDemoRecord({ settings: { warning_limit: 5 } }).budgetEnforcementEnabled).toBe(true);
    expect(haloDemoRecord(null)).toMatchObject({ budgetEnforcementEnabled: false, budgetSpend: 0, defconLevel: 5 });
  });
});
