import { describe, expect, it } from "vitest";
import { bucketAt, LimitsValidationError, type BucketRef } from "../policy/index";
import {
  derivedDollarCeiling,
  legacyFromPolicy,
  mergeLegacyEdits,
  policyFromLegacy,
  rebaseProfiles,
  requestIncrease,
  resolveConflicts,
  resolveRequiredIncreases,
  settingsFromPolicy,
  sliderMaximum,
  syncLegacySettings,
  takeStashedProposal,
  stashProposal,
  writeBucket,
} from "./index";

const on = (limit: number, warning = 0) => ({ enabled: true, limit, warning });
const paused = (limit: number) => ({ enabled: false, limit, warning: 0 });
const monthly = (bucket: object) => ({ budget: { monthly: bucket } });
const ref = (path: string[], window: BucketRef["window"] = "monthly"): BucketRef => ({ path, unit: "dollars", window });
const limitAt = (doc: unknown, path: string[], window: BucketRef["window"] = "monthly") => bucketAt(doc, ref(path, window)).limit;

describe("required parent increases", () => {
  const model = ["models", "Claude Opus 4.7"];

  it("raises every enabled limit above the target and says why", () => {
    const doc = { global: monthly(on(500)), providers: { anthropic: monthly(on(400)) }, models: { "Claude Opus 4.7": monthly(on(300)) } };
    const proposal = requestIncrease(doc, ref(model), 600);
    expect(proposal.status).toBe("ready");
    expect(proposal.changes.map((c) => [c.label, c.current, c.proposed])).toEqual([
      ["Provider anthropic", 400, 600],
      ["Global", 500, 600],
    ]);
    expect(proposal.changes[0].reason).toBe("Must be at least Model Claude Opus 4.7 monthly");
    expect(proposal.changes[0].breadth).toBe("Shared by every project using anthropic");
    expect(proposal.after).toMatchObject({ kind: "bounded", value: 600 });
    expect(proposal.before).toMatchObject({ kind: "bounded", value: 300 });
  });

  it("leaves a paused limit paused and unraised", () => {
    const doc = { global: monthly(paused(500)), providers: { anthropic: monthly(on(400)) } };
    const proposal = requestIncrease(doc, ref(model), 600);
    expect(proposal.changes.map((c) => c.label)).toEqual(["Provider anthropic"]);
    expect(limitAt(proposal.proposed, ["global"])).toBe(500);
  });

  it.each([
    ["an unenforced scope", { path: ["global", "x"], unit: "dollars", window: "monthly" }, 5, {}, "This is not an enforced limit scope."],
    ["an amount finer than cents", ref(["global"]), 1.234, {}, "Use whole cents within safe currency precision."],
    [
      "a stored warning that is not a number",
      ref(["global"]),
      5,
      { global: monthly({ enabled: true, limit: 1, warning: "x" }) },
      "Correct this policy’s warning first.",
    ],
  ])("refuses %s", (_name, target, requested, doc, message) => {
    const proposal = requestIncrease(doc, target as BucketRef, requested);
    expect([proposal.status, proposal.refusals[0].message, proposal.proposed, proposal.diff]).toEqual(["refused", message, null, []]);
  });

  it("resolves the hierarchy violations of a draft against its baseline", () => {
    const baseline = { global: monthly(on(300)), projects: { A: monthly(on(100)), B: monthly(on(50)) } };
    const draft = { ...baseline, projects: { A: monthly(on(450)), B: monthly(on(60)) } };
    const resolution = resolveRequiredIncreases(draft, baseline);
    expect(resolution.status).toBe("ready");
    expect(resolution.targets.map((t) => [t.target.label, t.requested, t.now.value, t.after.value])).toEqual([["Project A", 450, 300, 450]]);
    expect(resolution.changes.map((c) => c.label)).toEqual(["Global"]);
    expect(resolution.otherEdits.map((c) => c.label)).toEqual(["Project B"]);
    expect(resolveRequiredIncreases(baseline, baseline).status).toBe("none");
  });
});

describe("conflict resolution", () => {
  const stored = { global: monthly(on(500)), projects: { Atlas: monthly(on(900, 850)) } };

  it.each([
    ["match_effective", ["Project Atlas", 500], false],
    ["raise_parents", ["Global", 900], true],
  ] as const)("%s", (strategy, [label, limit], spendIncrease) => {
    const result = resolveConflicts(stored, strategy);
    expect(result.status).toBe("ready");
    expect(result.diff.map((c) => [c.label, c.after?.limit])).toEqual([[label, limit]]);
    expect(result.spendIncrease).toBe(spendIncrease);
    expect(result.manual).toEqual([]);
    if (strategy === "match_effective") expect(bucketAt(result.proposed, ref(["projects", "Atlas"])).warning).toBe(500);
  });

  it("refuses an unknown strategy", () => {
    expect(() => resolveConflicts(stored, "lower_everything")).toThrow("Unknown resolution strategy.");
  });
});

describe("rebasing a concurrent edit", () => {
  const baseline = { global: monthly(on(300)), providers: { openai: monthly(on(100)) }, flight_rules: { action_mode: "block" } };

  it("keeps the other window's bucket and applies this draft's", () => {
    const draft = { ...baseline, global: monthly(on(350)), flight_rules: { action_mode: "observe" } };
    const current = { ...baseline, providers: { openai: monthly(on(150)) } };
    const { profiles, overlaps } = rebaseProfiles(baseline, draft, current);
    expect([limitAt(profiles, ["global"]), limitAt(profiles, ["providers", "openai"])]).toEqual([350, 150]);
    expect(profiles.flight_rules).toEqual({ action_mode: "observe" });
    expect(overlaps).toEqual([]);
  });

  it("reports a bucket both sides changed to different values, keeping the draft's", () => {
    const draft = { ...baseline, global: monthly(on(350)) };
    const current = { ...baseline, global: monthly(on(400)) };
    const { profiles, overlaps } = rebaseProfiles(baseline, draft, current);
    expect(overlaps.map((c) => c.label)).toEqual(["Global"]);
    expect(limitAt(profiles, ["global"])).toBe(350);
  });

  it("removes a bucket the draft removed", () => {
    const draft = { global: monthly(on(300)), providers: { openai: { budget: {} } }, flight_rules: baseline.flight_rules };
    expect(rebaseProfiles(baseline, draft, baseline).profiles.providers).toEqual({ openai: { budget: {} } });
  });
});

describe("legacy limit fields", () => {
  it.each([
    ["a limited legacy project", { projects: { A: { limit: 200, warning: 150, unlimited: false } } }, ["projects", "A"], on(200, 150)],
    ["an unlimited legacy project", { projects: { A: { limit: 200, unlimited: true } } }, ["projects", "A"], { enabled: false, limit: 200, warning: 0 }],
    [
      "a provider limit with its flag",
      { limits: { openai: { limit: 20, warning: 16 } }, unlimitedFlags: { "provider::openai": false } },
      ["providers", "openai"],
      on(20, 16),
    ],
    ["a model limit keyed by label", { limits: { "GPT-5.5": { limit: 9 } }, unlimitedFlags: {} }, ["models", "GPT-5.5"], paused(9)],
    ["the stored policy over the older fields", { limits: { global: { limit: 50 } }, limitProfiles: { global: monthly(on(70)) } }, ["global"], on(70)],
  ])("converts %s", (_name, state, path, bucket) => {
    expect(policyFromLegacy(state)).toMatchObject(path.reduceRight((acc: object, key) => ({ [key]: acc }), monthly(bucket)));
  });

  it("converts caps, rate buckets and model caps of a project provider", () => {
    const policy = policyFromLegacy({
      projects: {
        A: { providers: { openai: { tpmCap: 900, tpmEnabled: true, rateLimits: { rpm: on(40) }, modelCaps: { "GPT-5.5": 12 }, rpmEnabled: true, tpm: 5 } } },
      },
    });
    expect(policy.projects).toEqual({
      A: { providers: { openai: { tpm: { enabled: true, limit: 900, warning: 0 }, rpm: on(40), models: { "GPT-5.5": { rpm: on(12) } } } } },
    });
  });

  it("refuses maps that are not objects", () => {
    expect(() => policyFromLegacy({ projects: { A: { budget: 3 } } })).toThrow("Budget must be an object.");
    expect(() => policyFromLegacy({ projects: [] })).toThrow("projects must be an object.");
  });

  it("writes an edit of the older fields into the policy", () => {
    const before = { projects: { A: { limit: 100, unlimited: false } }, limitProfiles: { global: monthly(on(500)) } };
    const after = { ...before, projects: { A: { limit: 200, unlimited: false } } };
    expect(limitAt(mergeLegacyEdits(before, after).limitProfiles, ["projects", "A"])).toBe(200);
  });

  it.each([
    ["an edit that breaks the hierarchy", { A: { limit: 900, unlimited: false } }, {}, "Project A monthly exceeds 1 active applicable limit."],
    ["a non-boolean unlimited", { A: { limit: 100, unlimited: "no" } }, {}, "Unlimited must be true or false."],
    [
      "disagreeing rate buckets",
      { A: { limit: 100, unlimited: false, rpm: on(5), rateLimits: { rpm: on(6) } } },
      {},
      "Changed legacy rate buckets must agree in the same write.",
    ],
    [
      "a cap that disagrees with its bucket",
      { A: { limit: 100, unlimited: false, rateLimits: { rpm: on(6) }, rpmCap: 7 } },
      {},
      "Changed legacy rate fields must match their policy bucket.",
    ],
    [
      "a model cap that disagrees with its model bucket",
      { A: { limit: 100, unlimited: false, limitModels: { "GPT-5.5": { rpm: on(6, 3) } }, modelCaps: { "GPT-5.5": 7 } } },
      {},
      "Changed legacy rate fields must match their policy bucket.",
    ],
    [
      "a legacy edit against a policy edit",
      { A: { limit: 300, unlimited: false } },
      { global: monthly(on(500)), projects: { A: monthly(on(250)) } },
      "Changed legacy values must match the canonical policy in the same write.",
    ],
  ])("refuses %s", (_name, projects, profiles, message) => {
    const before = { projects: { A: { limit: 100, unlimited: false } }, limitProfiles: { global: monthly(on(500)) } };
    const after = { ...before, projects, limitProfiles: Object.keys(profiles).length ? profiles : before.limitProfiles };
    expect(() => mergeLegacyEdits(before, after)).toThrow(message);
    expect(() => mergeLegacyEdits(before, after)).toThrow(LimitsValidationError);
  });

  it("turns a scope's monthly limit on and off through its unlimited flag", () => {
    const before = { unlimitedFlags: { "provider::openai": true }, limitProfiles: { providers: { openai: monthly(paused(20)) } } };
    const limited = mergeLegacyEdits(before, { ...before, unlimitedFlags: { "provider::openai": false } });
    expect(bucketAt(limited.limitProfiles, ref(["providers", "openai"])).enabled).toBe(true);
    const untouched = mergeLegacyEdits({}, { unlimitedFlags: { "provider::anthropic": true, "model::claude-opus-4.7": true } });
    expect(untouched.limitProfiles).toEqual({});
  });

  it("refreshes the older fields from a policy", () => {
    const state = { projects: { A: { limit: 100, unlimited: false, providers: { openai: { tpm: 10 } } } }, limits: { global: { limit: 50, warning: 40 } } };
    const policy = { global: monthly(on(80, 60)), projects: { A: { ...monthly(on(120, 90)), providers: { openai: { rpm: on(30) }, xai: { rpm: on(1) } } } } };
    const out = legacyFromPolicy(state, policy) as { projects: Record<string, Record<string, unknown>>; limits: unknown };
    expect(out.projects.A.limit).toBe(120);
    expect(out.projects.A.warning).toBe(90);
    expect(out.projects.A.providers).toEqual({ openai: { tpm: 10, rateLimits: { rpm: on(30) }, rpmCap: 30, rpmEnabled: true } });
    expect(out.limits).toEqual({ global: { limit: 80, warning: 60 } });
    expect(policyFromLegacy(out)).toMatchObject(policy);
  });
});

describe("settings fields", () => {
  it("copies the global monthly bucket into the older settings fields", () => {
    expect(settingsFromPolicy({ global: monthly(on(80, 60)) })).toMatchObject({ budget_limit: 80, warning_limit: 60, budget_enforcement_enabled: true });
  });

  it("builds the monthly bucket from older fields and refuses disagreement", () => {
    const current = { budget_limit: 50, warning_limit: 40, budget_enforcement_enabled: false, enforced_limits_v1: {} };
    expect(syncLegacySettings(current, { budget_limit: 70 }).enforced_limits_v1).toEqual({ global: monthly({ enabled: false, limit: 70, warning: 40 }) });
    expect(() => syncLegacySettings(current, { enforced_limits_v1: { global: monthly(on(80)) }, budget_limit: 70 })).toThrow(
      "Legacy global fields must match the canonical monthly policy.",
    );
  });
});

describe("editor helpers", () => {
  it.each([
    [{ budget: { monthly: on(300) } }, "daily", 10],
    [{ budget: { daily: on(48) } }, "hourly", 2],
    [{ budget: { monthly: on(300) } }, "hourly", 0.41],
    [{ budget: { monthly: paused(300) } }, "daily", 0],
    [{ budget: { daily: on(7) } }, "daily", 7],
  ])("derives the ceiling of %j for %s", (node, window, value) => {
    expect(derivedDollarCeiling(node, window)).toBe(value);
  });

  it("checks a written bucket", () => {
    expect(() => writeBucket({}, "dollars", "monthly", { enabled: true, limit: 10, warning: 20 })).toThrow("Warning must not exceed its configured ceiling.");
    expect(() => writeBucket({}, "rpm", "minute", { enabled: true, limit: 1.5, warning: 0 })).toThrow("Use a nonnegative safe integer for RPM/TPM.");
    expect(writeBucket({ rpm: { minute: { limit: 1, note: "x" } } }, "rpm", "minute", on(5))).toEqual({
      rpm: { limit: 5, note: "x", enabled: true, warning: 0 },
    });
  });

  it.each([
    [10, 100, 100],
    [80, 100, 200],
    [170, 100, 500],
    [700, 100, 2000],
  ])("slider maximum for %d under %d is %d", (value, max, expected) => {
    expect(sliderMaximum(value, max)).toBe(expected);
  });

  it("hands a stashed proposal out once", () => {
    stashProposal("A", "openai", { x: 1 });
    expect(takeStashedProposal("A", "openai")).toEqual({ x: 1 });
    expect(takeStashedProposal("A", "openai")).toBeNull();
  });
});
