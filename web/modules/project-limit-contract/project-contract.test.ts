import { describe, expect, it } from "vitest";
import { bucketValueError } from "../../main/limits/policy/index";
import { dollarValueError, rateValueError } from "./value-rules";
import { buildProjectBudget, buildProjectLimitScope, buildRateBucket, enforcedProjectScope, projectLimitPacket } from "./index";

describe("project limit contract", () => {
  it.each([[0], [12.5], [12.345], [-1], [35184372088832], [Number.NaN], ["5"]])("checks %j exactly like the policy contract", (value) => {
    expect(dollarValueError(value)).toBe(bucketValueError(value, "dollars"));
    expect(rateValueError(value)).toBe(bucketValueError(value, "rpm"));
  });

  it("updates only enabled when the monthly limit is unchanged and keeps other windows", () => {
    const budget = { monthly: { enabled: false, limit: 100, warning: 90, note: "x" }, daily: { enabled: true, limit: 5, warning: 4 } };
    expect(buildProjectBudget(100, budget, { monthlyEnabled: true })).toEqual({
      monthly: { enabled: true, limit: 100, warning: 90, note: "x" },
      daily: { enabled: true, limit: 5, warning: 4 },
      hourly: { enabled: false, limit: 0, warning: 0 },
    });
    expect(buildProjectBudget(50, budget).monthly).toEqual({ enabled: false, limit: 50, warning: 40, note: "x" });
    expect(() => buildProjectBudget(1.234)).toThrow("Use whole cents within safe currency precision.");
  });

  it("builds rate buckets and refuses fractional rates", () => {
    expect(buildRateBucket(100)).toEqual({ enabled: true, limit: 100, warning: 0 });
    expect(buildRateBucket(100, { limit: 10, warning: 500 })).toEqual({ enabled: true, limit: 100, warning: 80 });
    expect(() => buildRateBucket(1.5)).toThrow("Use a nonnegative safe integer for RPM/TPM.");
  });

  it("builds a project scope from a form, dropping empty provider nodes", () => {
    const scope = buildProjectLimitScope({
      project: { unlimited: false },
      projectLimit: 200,
      providers: { openai: { limit: 50, unlimited: false, tpmCap: 1000, modelCaps: { "GPT-5.5": 20 } }, xai: {} },
    });
    expect(scope.budget).toMatchObject({ monthly: { enabled: true, limit: 200, warning: 0 } });
    expect(scope.providers).toEqual({
      openai: {
        budget: {
          monthly: { enabled: true, limit: 50, warning: 0 },
          daily: { enabled: false, limit: 0, warning: 0 },
          hourly: { enabled: false, limit: 0, warning: 0 },
        },
        tpm: { enabled: true, limit: 1000, warning: 0 },
        models: { "GPT-5.5": { rpm: { enabled: false, limit: 20, warning: 0 } } },
      },
    });
  });
});

describe("assistant limit packet", () => {
  it("builds the project's scope over the enforced one", () => {
    const existing = enforcedProjectScope({ enforced_limits_v1: { projects: { Atlas: { note: "kept" } } } }, "Atlas");
    const packet = projectLimitPacket({ limit: 50, providers: { openai: { limit: 20, tpmCap: 1000 } } }, existing);
    expect(packet).toMatchObject({
      note: "kept",
      budget: { monthly: { limit: 50 } },
      providers: { openai: { budget: { monthly: { limit: 20 } }, tpm: { limit: 1000 } } },
    });
    expect(enforcedProjectScope({}, "Atlas")).toEqual({});
  });

  it("sends none without a project or when the builder refuses its numbers", () => {
    expect(projectLimitPacket(null)).toBeNull();
    expect(projectLimitPacket({ limit: 1e15 })).toBeNull();
  });
});
