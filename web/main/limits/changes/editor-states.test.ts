import { describe, expect, it } from "vitest";
import { bucketObject, LimitsValidationError, type BucketRef } from "../policy/index";
import { applyEditorStates, editorStateKey, mergeLegacyEdits, policyFromLegacy, type EditorState } from "./index";

const state = (limit: number, warning = 0, unlimited = false): EditorState => ({ limit, warning, unlimited });
const dollars = (path: string[], window: BucketRef["window"] = "monthly"): BucketRef => ({ path, unit: "dollars", window });
const rpm = (path: string[]): BucketRef => ({ path, unit: "rpm", window: "minute" });

const projects = {
  Atlas: { limit: 100, warning: 80, unlimited: false, provider: "openai", providers: { anthropic: { tpm: 10 } } },
};

describe("applying editor states", () => {
  it("writes each state into the policy and the older project fields, paused when unlimited", () => {
    const out = applyEditorStates({
      limits: {},
      projects,
      globalState: state(500, 400),
      projectStates: { [editorStateKey("Atlas", null, "dollars", "monthly")]: state(200, 150) },
      providerStates: {
        [editorStateKey(null, "openai", "dollars", "monthly")]: state(300, 0, true),
        [editorStateKey("Atlas", "openai", "dollars", "monthly")]: state(50, 40),
        [editorStateKey("Atlas", "anthropic", "dollars", "monthly")]: state(60, 30),
      },
      modelStates: { [editorStateKey(null, "GPT-5.5", "dollars", "monthly")]: state(90, 10) },
      unit: "dollars",
      scale: "monthly",
    });
    expect(bucketObject(out.limits, dollars(["global"]))).toEqual({ enabled: true, limit: 500, warning: 400 });
    expect(bucketObject(out.limits, dollars(["providers", "openai"]))).toEqual({ enabled: false, limit: 300, warning: 0 });
    expect(bucketObject(out.limits, dollars(["models", "GPT-5.5"]))).toEqual({ enabled: true, limit: 90, warning: 10 });
    expect(bucketObject(out.limits, dollars(["projects", "Atlas"]))).toEqual({ enabled: true, limit: 200, warning: 150 });
    // The primary provider counts even when the providers map lacks it.
    expect(bucketObject(out.limits, dollars(["projects", "Atlas", "providers", "openai"]))).toEqual({ enabled: true, limit: 50, warning: 40 });
    const atlas = out.projects.Atlas as Record<string, any>;
    expect([atlas.limit, atlas.warning, atlas.budget.monthly]).toEqual([200, 150, { enabled: true, limit: 200, warning: 150 }]);
    expect(atlas.providers.anthropic).toMatchObject({ tpm: 10, limit: 60, warning: 30, budget: { monthly: { enabled: true, limit: 60, warning: 30 } } });
    expect(atlas.providers.openai.budget.monthly).toEqual({ enabled: true, limit: 50, warning: 40 });
  });

  it("mirrors a project provider's model RPM into its model limits and caps", () => {
    const out = applyEditorStates({
      limits: {},
      projects,
      modelStates: { [editorStateKey("Atlas", "anthropic::Claude Opus 4.7", "rpm", "minute")]: state(120, 60) },
      unit: "rpm",
      scale: "monthly",
    });
    const path = ["projects", "Atlas", "providers", "anthropic", "models", "Claude Opus 4.7"];
    expect(bucketObject(out.limits, rpm(path))).toEqual({ enabled: true, limit: 120, warning: 60 });
    const entry = (out.projects.Atlas as Record<string, any>).providers.anthropic;
    expect(entry.limitModels["Claude Opus 4.7"]).toEqual({ rpm: { enabled: true, limit: 120, warning: 60 } });
    expect(entry.modelCaps).toEqual({ "Claude Opus 4.7": 120 });
  });

  it.each([
    ["another unit", editorStateKey(null, "openai", "tpm", "minute")],
    ["another window", editorStateKey(null, "openai", "dollars", "daily")],
    ["a key that is not an editor key", "openai"],
  ])("leaves a state of %s alone", (_, key) => {
    const out = applyEditorStates({ limits: {}, projects: {}, providerStates: { [key]: state(5) }, unit: "dollars", scale: "monthly" });
    expect(out.limits).toEqual({});
  });

  it("refuses a write that breaks the hierarchy unless validation is off", () => {
    const input = {
      limits: { global: { budget: { monthly: { enabled: true, limit: 100, warning: 0 } } } },
      projects,
      projectStates: { [editorStateKey("Atlas", null, "dollars", "monthly")]: state(250) },
      unit: "dollars" as const,
      scale: "monthly",
    };
    expect(() => applyEditorStates(input)).toThrow(LimitsValidationError);
    expect(() => applyEditorStates(input)).toThrow("Project Atlas monthly exceeds 1 active applicable limit.");
    expect(bucketObject(applyEditorStates({ ...input, validate: false }).limits, dollars(["projects", "Atlas"]))).toMatchObject({ limit: 250 });
  });

  it("refuses a state whose warning exceeds its limit", () => {
    expect(() => applyEditorStates({ limits: {}, projects: {}, globalState: state(10, 20), unit: "dollars", scale: "daily" })).toThrow(
      "Warning must not exceed its configured ceiling.",
    );
  });

  // The store folds the older fields into the policy on every save and
  // refuses a write where the two disagree, so an apply must survive that.
  it.each([
    ["dollars", "monthly", editorStateKey("Atlas", "anthropic", "dollars", "monthly")],
    ["tpm", "minute", editorStateKey("Atlas", "anthropic", "tpm", "minute")],
    ["rpm", "minute", editorStateKey("Atlas", "anthropic::Claude Opus 4.7", "rpm", "minute")],
  ] as const)("gives %s edits the store accepts unchanged", (unit, window, key) => {
    const before = { limits: {}, projects, unlimitedFlags: {}, limitProfiles: policyFromLegacy({ projects }) };
    const states = { [key]: state(60, 30) };
    const out = applyEditorStates({
      limits: before.limitProfiles,
      projects,
      ...(key.includes("::") ? { modelStates: states } : { providerStates: states }),
      unit,
      scale: window === "minute" ? "monthly" : window,
    });
    const saved = mergeLegacyEdits(before, { ...before, projects: out.projects, limitProfiles: out.limits });
    expect(saved.limitProfiles).toEqual(out.limits);
  });
});
