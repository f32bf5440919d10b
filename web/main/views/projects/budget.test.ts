import { describe, expect, it } from "vitest";
import { limitPosture, projectBudgetDisplay, ringStyle, warningThreshold } from "./budget";

const policy = (monthly: unknown) => ({ enforced_limits_v1: { projects: { ALPHA: { budget: { monthly } } } } });
const never = () => false;

describe("projectBudgetDisplay", () => {
  it.each([
    [
      "an enabled enforced budget",
      policy({ enabled: true, limit: 120, warning: 90 }),
      never,
      { limitsDisabled: false, limit: 120, warning: 90, source: "enforced_limits_v1" },
    ],
    [
      "an enabled budget of 0 takes the fallback",
      policy({ enabled: true, limit: 0, warning: 0 }),
      never,
      { limitsDisabled: false, limit: 500, warning: 0, source: "enforced_limits_v1" },
    ],
    [
      "a paused enforced budget",
      policy({ enabled: false, limit: 120, warning: 90 }),
      never,
      { limitsDisabled: true, limit: 500, warning: 90, source: "enforced_limits_v1" },
    ],
    [
      "no enforced budget, unlimited flag set",
      {},
      (k: string) => k === "project::ALPHA",
      { limitsDisabled: true, limit: 500, warning: 0, source: "legacy_context" },
    ],
    [
      "no enforced budget, flag unset",
      { enforced_limits_v1: { projects: {} } },
      never,
      { limitsDisabled: false, limit: 500, warning: 0, source: "legacy_context" },
    ],
  ])("%s", (_label, settings, isUnlimited, expected) => {
    expect(projectBudgetDisplay(settings, "ALPHA", isUnlimited)).toEqual(expected);
  });

  it("uses the fallback limit it is given", () => {
    expect(projectBudgetDisplay({}, "ALPHA", never, 75).limit).toBe(75);
  });
});

describe("limit posture", () => {
  const base = { spent: 10, limit: 100, warning: 80 as number | null, active: true, limitsDisabled: false };
  it.each([
    ["inactive wins over everything", { ...base, active: false, limitsDisabled: true, spent: 500 }, "killed", "TRAFFIC BLOCKED", "PROJECT KILL SWITCH"],
    ["bypassed", { ...base, limitsDisabled: true, spent: 500 }, "bypassed", "LIMITS BYPASSED", null],
    ["spent unknown", { ...base, spent: null }, "unknown", "LIMIT STATE UNKNOWN", null],
    ["limit 0", { ...base, limit: 0 }, "unknown", "LIMIT STATE UNKNOWN", null],
    ["at the limit", { ...base, spent: 100 }, "blocked", "TRAFFIC BLOCKED", "PROJECT MONTHLY SPEND LIMIT"],
    ["at the warning", { ...base, spent: 80 }, "warning", "LIMITS ARMED · NEAR LIMIT", null],
    ["warning 0 never warns", { ...base, spent: 90, warning: 0 }, "nominal", "LIMITS ARMED", null],
    ["no warning given warns at 80 %", { ...base, spent: 90, warning: null }, "warning", "LIMITS ARMED · NEAR LIMIT", null],
    ["below the warning", base, "nominal", "LIMITS ARMED", null],
  ])("%s", (_label, input, status, label, cause) => {
    expect(limitPosture(input)).toEqual({ status, label, cause });
  });

  it("keeps a given warning of 0 and defaults a missing one", () => {
    expect(warningThreshold(100, 0)).toBe(0);
    expect(warningThreshold(100, undefined)).toBe(80);
    expect(warningThreshold(100, -1)).toBe(80);
  });

  it("draws stopped projects with a second red ring and nominal ones plain", () => {
    expect(ringStyle("blocked", "#fff")).toMatchObject({ color: "#ef4444", width: 2.6, doubleRing: true });
    expect(ringStyle("killed", "#fff")).toEqual(ringStyle("blocked", "#fff"));
    expect(ringStyle("nominal", "#abc")).toMatchObject({ color: "#abc", dash: [], showLabel: false });
    expect(ringStyle("warning", "#abc")).toMatchObject({ color: "#facc15", dash: [5, 4], showLabel: true });
  });
});
