import { describe, expect, it } from "vitest";
import {
  applyProviderLimit,
  compactNumber,
  demoPatch,
  demoReset,
  editorValues,
  nodeGeometry,
  normaliseProject,
  normaliseProviderEntry,
  projectList,
  projectSummary,
} from "./index";

describe("project normalisation", () => {
  it("moves a rate object out of the metrics and reports it unreadable", () => {
    const unreadable: string[] = [];
    const entry = normaliseProviderEntry({ tpm: { limit: "900", enabled: 1 }, cost: "1.5", requests: "many" }, unreadable, "normaliseLimits");
    expect(entry.rateLimits).toEqual({ tpm: { enabled: true, limit: 900, warning: 720 } });
    expect([entry.tpm, entry.cost, entry.requests]).toEqual([undefined, 1.5, null]);
    expect(unreadable).toEqual(["tpm", "requests"]);
  });

  it.each([
    ["an unreadable limit", { limit: "abc", spent: 3 }, { limit: null, spent: 3 }, 1],
    ["a negative spend", { limit: 10, spent: -2 }, { limit: 10, spent: null }, 1],
    ["no figures at all", {}, { limit: null, spent: null }, 0],
  ])("keeps %s unknown in the list", (_name, record, expected, invalid) => {
    const [entry] = projectList({ Atlas: record }, 1000);
    expect({ limit: entry.limit, spent: entry.spent }).toEqual(expected);
    expect(entry._nexus.invalidMetricCount).toBe(invalid);
    expect([entry.id, entry.color, entry.shape, entry.icon, entry.active, entry.createdAt]).toEqual(["Atlas", "#a855f7", "circle", "◉", true, 1000]);
  });

  it("keeps the stored limit fields as they are when asked to", () => {
    expect(normaliseProject({ limit: "abc", revenue: "12" }, "preserveLimits")).toEqual({ limit: "abc", revenue: 12 });
    expect(normaliseProject({ limit: "abc" }, "normaliseLimits")).toEqual({ limit: null });
  });

  it("marks sums that miss unknown figures as partial", () => {
    const list = projectList({ A: { limit: 100, spent: 5, providers: { openai: { tpm: 10 } } }, B: { limit: "x", spent: 7, active: false } });
    expect(projectSummary(list)).toMatchObject({
      active: 1,
      total: 2,
      totalTpm: 10,
      totalSpent: 12,
      totalBudget: 100,
      totalBudgetPartial: true,
      totalSpentPartial: false,
      providers: 1,
      invalidMetricCount: 1,
    });
  });

  it("sizes nodes by their share of the largest TPM", () => {
    const project = { providers: { a: { tpm: 20000 }, b: { tpm: 5000 } } };
    const geometry = nodeGeometry(project, [project, { providers: { c: { tpm: 50000 } } }]);
    expect([geometry.nodeSize, geometry.particleCount, geometry.providerMoonRadii]).toEqual([41, 3, { a: 8, b: 5 }]);
    expect(nodeGeometry(project, [], { selected: true }).nodeSize).toBe(46);
  });

  it.each([
    [null, "—"],
    [1234, "1.2K"],
    [2500000, "2.5M"],
    [12.6, "13"],
  ])("writes %j compactly as %s", (value, text) => {
    expect(compactNumber(value)).toBe(text);
  });
});

describe("project limit edits", () => {
  it("applies an RPM limit with model caps and refuses a broken cap without changing anything", () => {
    const provider = { rpmEnabled: true, modelCaps: { "GPT-5.5": 10 } };
    const entry = applyProviderLimit({ provider, unit: "rpm", enabled: true, limit: 100, modelCaps: { "GPT-5.5": 20 } });
    expect(entry).toMatchObject({
      rpmCap: 100,
      rpmEnabled: true,
      modelCaps: { "GPT-5.5": 20 },
      rateLimits: { rpm: { enabled: true, limit: 100, warning: 80 } },
    });
    expect((entry.limitModels as Record<string, unknown>)["GPT-5.5"]).toEqual({ rpm: { enabled: true, limit: 20, warning: 0 } });
    expect(() => applyProviderLimit({ provider, unit: "rpm", enabled: true, limit: 100, modelCaps: { "GPT-5.5": 2.5 } })).toThrow(
      "Use a nonnegative safe integer for RPM/TPM.",
    );
    expect(provider).toEqual({ rpmEnabled: true, modelCaps: { "GPT-5.5": 10 } });
  });

  it("starts editor fields empty where the record knows nothing", () => {
    const values = editorValues({ providers: { openai: { tpm: 1000 }, xai: {} } }, { providerModels: { openai: ["GPT-5.5"] } });
    expect(values).toEqual({
      revenue: null,
      profit: null,
      projectLimit: null,
      providerTpmCaps: { openai: 1500, xai: null },
      providerBudgetCaps: { openai: null, xai: null },
      modelRpms: { "openai::GPT-5.5": null },
    });
  });
});

describe("demo usage edits", () => {
  const project = { spent: 4, providers: { a: { rpm: 1 }, b: {}, c: {} } };
  it("splits a typed RPM across the providers and leaves the spend alone", () => {
    const patch = demoPatch({ project, draft: { rpm: "90" }, appMode: "sandbox", nowIso: "T" })!;
    expect(Object.values(patch.providers as object).map((p) => p.rpm)).toEqual([30, 30, 30]);
    expect(patch.spent).toBeUndefined();
    expect(patch.spend_truth).toBe("sandbox_demo");
  });

  it("gives no demo edits in live mode", () => {
    expect(demoPatch({ project, draft: { rpm: "90" }, appMode: "live", nowIso: "T" })).toBeNull();
    expect(demoReset({ project, appMode: "live", nowIso: "T" })).toBeNull();
  });
});
