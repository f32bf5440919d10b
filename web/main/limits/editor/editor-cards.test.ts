import { describe, expect, it } from "vitest";
import {
  applyBucketStates,
  bucketStateKey,
  editorElementId,
  globalScopeCards,
  modelBucketCards,
  projectModelDefault,
  projectProviderDefault,
} from "./editor-cards";

const on = (limit: number, warning = limit * 0.8) => ({ enabled: true, limit, warning });

const policy = {
  global: { budget: { monthly: on(300) } },
  providers: {
    openai: { budget: { monthly: on(100) }, models: { "gpt-4o": { budget: { monthly: on(40) }, rpm: on(60) } } },
    anthropic: {},
  },
  models: { "gpt-4o-mini": { tpm: on(5000) } },
  projects: {
    alpha: {
      models: { "gpt-4o": { budget: { daily: on(5) } } },
      providers: { openai: { budget: { monthly: { enabled: false, limit: 30, warning: 20 } } } },
    },
  },
};

describe("the editor's extra cards", () => {
  it("lists the global provider and model scopes the policy holds", () => {
    expect(globalScopeCards(policy)).toEqual({ providers: ["openai", "anthropic"], models: ["gpt-4o-mini"] });
    expect(globalScopeCards(null)).toEqual({ providers: [], models: [] });
  });

  it.each([
    ["dollars", "monthly", [["providers", "openai", "models", "gpt-4o"]]],
    ["dollars", "daily", [["projects", "alpha", "models", "gpt-4o"]]],
    ["rpm", "minute", [["providers", "openai", "models", "gpt-4o"]]],
    ["tpm", "minute", []],
  ] as const)("finds the provider-model and project-model buckets of %s %s", (unit, window, paths) => {
    expect(modelBucketCards(policy, unit, window).map((b) => b.path)).toEqual(paths);
  });

  it("writes bucket states into a copy, creating the nodes on the way", () => {
    const states = {
      [bucketStateKey(["providers", "openai", "models", "gpt-4o"])]: { limit: 45, warning: 50, unlimited: false },
      [bucketStateKey(["projects", "beta", "models", "o3"])]: { limit: 9, warning: 7, unlimited: true },
    };
    expect(() => applyBucketStates(policy, states, "dollars", "monthly")).toThrow("Warning must not exceed its configured ceiling.");
    states[bucketStateKey(["providers", "openai", "models", "gpt-4o"])].warning = 30;
    const out = applyBucketStates(policy, states, "dollars", "monthly") as typeof policy & { projects: Record<string, unknown> };
    expect(out.providers.openai.models["gpt-4o"]).toEqual({ budget: { monthly: on(45, 30) }, rpm: on(60) });
    expect(out.projects.beta).toEqual({ models: { o3: { budget: { monthly: { enabled: false, limit: 9, warning: 7 } } } } });
    expect(policy.providers.openai.models["gpt-4o"].budget.monthly.limit).toBe(40);
  });

  it.each([
    ["the policy's bucket", "alpha", {}, "dollars", "monthly", { limit: 30, warning: 20, unlimited: true }],
    ["the older entry", "beta", { budget: { monthly: on(70, 60) } }, "dollars", "monthly", { limit: 70, warning: 60, unlimited: false }],
    ["monthly dollars by default", "beta", {}, "dollars", "monthly", { limit: 100, warning: 80, unlimited: true }],
    ["other windows start at 0", "beta", {}, "dollars", "daily", { limit: 0, warning: 0, unlimited: true }],
    ["TPM by default", "beta", {}, "tpm", "minute", { limit: 50000, warning: 40000, unlimited: true }],
    ["RPM by default", "beta", {}, "rpm", "minute", { limit: 2000, warning: 1600, unlimited: true }],
  ] as const)("a project provider card starts from %s", (_, project, legacy, unit, window, expected) => {
    expect(projectProviderDefault(policy, project, legacy, "openai", unit, window)).toEqual(expected);
  });

  it.each([
    ["50, paused, without a bucket", {}, "dollars", { limit: 50, warning: 40, unlimited: true }],
    ["the older RPM cap, enabled", { modelCaps: { "gpt-4o": 12 } }, "rpm", { limit: 12, warning: 9.6, unlimited: false }],
    ["the older per-model node", { limitModels: { "gpt-4o": { tpm: on(900) } } }, "tpm", { limit: 900, warning: 720, unlimited: false }],
  ] as const)("a project model card starts at %s", (_, legacy, unit, expected) => {
    expect(projectModelDefault(policy, "alpha", legacy, "openai", "gpt-4o", unit, unit === "dollars" ? "monthly" : "minute")).toEqual(expected);
  });

  it("names one element per scope", () => {
    expect(editorElementId(["global"])).toBe("plm-global-limit");
    expect(editorElementId(["projects", "alpha", "providers", "openai"])).toBe("plm-scope-projects/alpha/providers/openai");
  });
});
