import { describe, expect, it } from "vitest";
import { buildDemoPayloadWith, createDemoEngine } from "../../modules/useCockpitProjectScope/shared/demo/index";
import { fakeStorage } from "../../modules/useCockpitProjectScope/shared/demo/test-storage";
import { demoRecords, sandboxOverrides, sandboxPayloadState } from "./demo-data";
import { sameJson } from "../../runtime/json";

const now = new Date(2026, 11, 20, 12, 0, 0);

describe("demo records", () => {
  it.each([["showcase"], ["sandbox"]])("take every %s record from the engine's payload", (mode) => {
    const payload = buildDemoPayloadWith(createDemoEngine(fakeStorage()), { appMode: mode, nowMs: now.getTime() });
    const records = demoRecords(payload, now);
    expect(records.stats).toBe(payload?.stats);
    expect(records.spending).toBe(payload?.spendingData);
    expect(records.burn).toBe(payload?.burnData);
    expect((records.burn as Record<string, unknown>).mode).toBe(mode);
  });

  it("falls back to the built-in statistics and 30 generated days when a payload is silent", () => {
    const records = demoRecords(null, now);
    expect(records.stats.total_cost).toBe(142.5);
    expect(records.spending).toHaveLength(30);
    expect(records.demoActivity).toBeNull();
  });
});

describe("sandbox overrides", () => {
  it("lay the page's limit fields over the sandbox state, never below zero", () => {
    const overrides = sandboxOverrides(
      { preset_id: "surge" },
      { budget_limit: -4, warning_limit: "3", budget_enforcement_enabled: true, kill_switch_active: false },
    );
    expect(overrides).toEqual({ preset_id: "surge", budget_limit: 0, warning_limit: 3, budget_enforcement_enabled: true, kill_switch_active: false });
  });

  it("carry the active models into the payload state only when there are any", () => {
    expect(sandboxPayloadState({ a: 1 }, { openai: ["gpt"] })).toEqual({ a: 1, activeModels: { openai: ["gpt"] } });
    expect(sandboxPayloadState({ a: 1 }, {})).toEqual({ a: 1 });
  });

  it("compare states as JSON", () => {
    expect(sameJson({ a: [1] }, { a: [1] })).toBe(true);
    expect(sameJson(null, undefined)).toBe(true);
    expect(sameJson({ a: 1 }, { a: 2 })).toBe(false);
  });
});
