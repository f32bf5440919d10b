import { describe, expect, it } from "vitest";
import {
  assertPolicyChange,
  bucketAt,
  bucketBreadth,
  commitLimitInput,
  diffPolicies,
  effectiveCeiling,
  enumerateBuckets,
  LimitsValidationError,
  modelProviders,
  normalizePolicyModel,
  parseLimitInput,
  setBucket,
  validatePolicy,
  validatePolicyChange,
  type BucketRef,
} from "./index";
import membershipCases from "./membership-cases.json";
import policyCases from "./policy-cases.json";

const on = (limit: number, warning = 0) => ({ enabled: true, limit, warning });
const paused = (limit: number) => ({ enabled: false, limit, warning: 0 });
const monthly = (bucket: object) => ({ budget: { monthly: bucket } });
const ref = (path: string[], window: BucketRef["window"] = "monthly", unit: BucketRef["unit"] = "dollars"): BucketRef => ({ path, unit, window });

describe("typed amounts", () => {
  it.each([
    ["12.345", "dollars", null, "Use whole cents."],
    ["1e2", "dollars", 100, null],
    ["+12.50", "dollars", 12.5, null],
    ["abc", "dollars", null, "Enter a decimal currency value."],
    ["12,5", "dollars", null, "Enter a decimal currency value."],
    ["-5", "dollars", null, "Enter a finite nonnegative number."],
    ["", "dollars", null, "Enter a finite nonnegative number."],
    ["35184372088832", "dollars", null, "Use whole cents within safe currency precision."],
    ["35184372088831.99", "dollars", 35184372088831.99, null],
    ["1e19", "dollars", null, "Use whole cents within safe currency precision."],
    ["0e999", "dollars", 0, null],
    ["1.5e-1", "dollars", 0.15, null],
    ["1.234e-1", "dollars", null, "Use whole cents."],
    ["250", "rpm", 250, null],
    ["2.5", "tpm", null, "Use a nonnegative safe integer for RPM/TPM."],
  ])("parses %j as %s", (text, unit, value, error) => {
    expect(parseLimitInput(text, unit)).toEqual({ value, error });
  });

  it.each([[true], [null], [undefined], [Number.NaN], [-1]])("refuses %j as not a nonnegative number", (value) => {
    expect(parseLimitInput(value).error).toBe("Enter a finite nonnegative number.");
  });

  it("commits on blur or enter, restores on escape and checks the ceiling", () => {
    expect(commitLimitInput("12.50", 10, "blur")).toEqual({ draft: "12.5", error: null, committedValue: 12.5 });
    expect(commitLimitInput("10", 10, "enter")).toEqual({ draft: "10", error: null, committedValue: null });
    expect(commitLimitInput("12", 10, "change")).toEqual({ draft: "12", error: null, committedValue: null });
    expect(commitLimitInput("99x", 10, "escape")).toEqual({ draft: "10", error: null, committedValue: null });
    expect(commitLimitInput("60", 10, "blur", 50).error).toBe("Warning must not exceed the configured ceiling (50).");
  });
});

describe("bucket enumeration", () => {
  it("lists every bucket in scope order with labels, memberships and stable ids", () => {
    const doc = {
      projects: { Atlas: { ...monthly(on(5)), providers: { openai: { rpm: { minute: on(10) }, models: { "GPT-5.5": { tpm: on(9) } } } } } },
      models: { "Claude Opus 4.7": { budget: { daily: on(3), hourly: on(1) } } },
      providers: { anthropic: { tpm: on(7) } },
      global: monthly(on(300)),
      flight_rules: { action_mode: "block" },
    };
    const buckets = enumerateBuckets(doc);
    expect(buckets.map((b) => `${b.label} ${b.window} ${b.unit}`)).toEqual([
      "Global monthly dollars",
      "Provider anthropic minute tpm",
      "Model Claude Opus 4.7 hourly dollars",
      "Model Claude Opus 4.7 daily dollars",
      "Project Atlas monthly dollars",
      "Project Atlas Provider openai minute rpm",
      "Project Atlas Provider openai Model GPT-5.5 minute tpm",
    ]);
    expect(buckets[2].providers).toEqual(["anthropic"]);
    expect(buckets[5].providers).toEqual(["openai"]);
    expect(buckets[0].id).toBe('[["global"],"dollars","monthly"]');
    expect(enumerateBuckets("nope")).toEqual([]);
  });
});

// The case tables the service runs too: each expected violation names only
// the members it checks.
function shown(actual: readonly object[], expected: readonly object[]): object[] {
  return actual.map((violation, i) => {
    const keys = Object.keys(expected[i] ?? expected[0] ?? { code: true });
    return Object.fromEntries(keys.map((key) => [key, (violation as Record<string, unknown>)[key]]));
  });
}

describe("model labels", () => {
  it.each(membershipCases.cases)("reads $label as $normalised", ({ label, normalised, providers }) => {
    expect(normalizePolicyModel(label)).toBe(normalised);
    expect(modelProviders(label)).toEqual(providers);
  });
});

describe("document validation", () => {
  it.each(policyCases.documents)("$name", ({ policy, expected }) => {
    expect(shown(validatePolicy(policy), expected)).toEqual(expected);
  });

  it.each(policyCases.changes)("change: $name", ({ before, after, expected }) => {
    expect(shown(validatePolicyChange(before, after), expected)).toEqual(expected);
  });

  it("names one or several active applicable limits in the hierarchy message", () => {
    const one = validatePolicy({ global: monthly(on(300)), projects: { Atlas: monthly(on(500)) } })[0];
    expect(one.message).toBe("Project Atlas monthly exceeds 1 active applicable limit.");
    const two = validatePolicy({
      global: monthly(on(300)),
      providers: { openai: monthly(on(200)) },
      projects: { Atlas: { providers: { openai: monthly(on(500)) } } },
    })[0];
    expect(two.message).toBe("Project Atlas Provider openai monthly exceeds 2 active applicable limits.");
    expect(two.blockers.map((b) => b.label)).toEqual(["Provider openai", "Global"]);
    expect(two.maximum).toBe(200);
  });

  it("flags a dated alias beside its model in the same provider scope", () => {
    const doc = { providers: { anthropic: { models: { "claude-opus-4-7": monthly(on(5)), "claude-opus-4-7-2026-01-15": monthly(on(6)) } } } };
    const found = validatePolicy(doc).filter((v) => v.code === "ambiguous_model");
    expect(found).toHaveLength(2);
    for (const v of found) expect(v.relatedIds).toHaveLength(2);
  });

  it("throws the first violation with every violation attached", () => {
    const before = { global: monthly(on(300)) };
    const after = setBucket(before, ref(["projects", "Atlas"]), on(500));
    expect(() => assertPolicyChange(before, after)).toThrow(LimitsValidationError);
    try {
      assertPolicyChange(before, after);
    } catch (error) {
      expect((error as LimitsValidationError).message).toBe("Project Atlas monthly exceeds 1 active applicable limit.");
      expect((error as LimitsValidationError).violations).toHaveLength(1);
    }
    expect(assertPolicyChange(before, before)).toBe(before);
  });
});

describe("effective ceilings", () => {
  const doc = { global: monthly(on(300)), projects: { Atlas: { budget: { daily: on(20) } }, Bad: { tpm: { enabled: true, limit: 1.5 } } } };
  it.each([
    ["inherits the global limit", ref(["projects", "Atlas"]), "bounded", 300, "Global"],
    ["keeps its own tighter limit", ref(["projects", "Atlas"], "daily"), "bounded", 20, null],
    ["is unlimited without any active limit", ref(["projects", "Atlas"], "minute", "rpm"), "unlimited", null, null],
    ["is unknown with an invalid own limit", ref(["projects", "Bad"], "minute", "tpm"), "unknown", null, null],
  ])("%s", (_name, target, kind, value, limitedBy) => {
    const ceiling = effectiveCeiling(doc, target);
    expect([ceiling.kind, ceiling.value, ceiling.limitedBy?.label ?? null]).toEqual([kind, value, limitedBy]);
  });
});

describe("breadth and differences", () => {
  it.each([
    [["global"], "Shared by all projects, providers and models"],
    [["models", "M"], "Shared by M in every project"],
    [["providers", "P", "models", "M"], "Shared by M via P in every project"],
    [["providers", "P"], "Shared by every project using P"],
    [["projects", "J", "providers", "P", "models", "M"], "Only M via P in J"],
    [["projects", "J", "models", "M"], "M on every provider in J"],
    [["projects", "J", "providers", "P"], "Every P model in J"],
    [["projects", "J"], "Every provider and model in J"],
  ])("describes %j", (path, text) => {
    expect(bucketBreadth(bucketAt({}, ref(path)))).toBe(text);
  });

  it("lists added, changed and removed buckets", () => {
    const before = { global: monthly(on(300)), providers: { openai: { rpm: on(5) } } };
    const after = { global: monthly(on(400)), projects: { A: monthly(paused(5)) } };
    expect(diffPolicies(before, after).map((c) => [c.label, c.before?.limit ?? null, c.after?.limit ?? null])).toEqual([
      ["Global", 300, 400],
      ["Project A", null, 5],
      ["Provider openai", 5, null],
    ]);
  });
});
