import { describe, expect, it } from "vitest";
import { projectList } from "../../shared";
import { canSaveProjectKey, keyOutcome, projectKeyRow } from "./keys";
import { fitWithin, MSG_PATCH_TOO_LARGE, pickEncoding, PATCH_MAX_BYTES } from "./patch-image";
import { applyRouting, routingDraft, toggleRoutingModel, toggleRoutingProvider, toggleUnmatched } from "./routing";
import type { Registry } from "./galaxy-layout";
import { flipProjectArming, projectSaveProposal } from "./save";
import { emptySpawnForm, spawnPreview, spawnRecord, spawnRefusal } from "./spawn";
import { projectTelemetry, sparkline } from "./telemetry";

const registry: Registry = {
  openai: {
    name: "OpenAI",
    color: "#10a37f",
    models: [
      { id: "gpt-5-5", name: "GPT-5.5" },
      { id: "gpt-5-4", name: "GPT-5.4" },
      { id: "o3", name: "o3" },
    ],
  },
  anthropic: {
    name: "Anthropic",
    color: "#d97757",
    models: [
      { id: "claude-opus-4-7", name: "Claude Opus 4.7" },
      { id: "claude-sonnet-4-6", name: "Claude Sonnet 4.6" },
    ],
  },
  google: { name: "Google", color: "#4285f4", models: [{ id: "gemini-3-1-pro", name: "Gemini 3.1 Pro" }] },
};

describe("routing apply", () => {
  const project = { providers: { openai: { tpm: 900, cost: 2 }, anthropic: { tpm: 10, cost: 0 } }, models: ["GPT-5.5", "o3", "Claude Opus 4.7", "Legacy X"] };
  const enabled = { openai: ["GPT-5.5", "GPT-5.4"], anthropic: ["Claude Opus 4.7"], google: ["Gemini 3.1 Pro"] };

  it("starts from the project's picks and its unmatched records", () => {
    expect(routingDraft(project, registry)).toMatchObject({
      providers: ["openai", "anthropic"],
      models: ["GPT-5.5", "o3", "Claude Opus 4.7"],
      unmatched: ["Legacy X"],
    });
  });

  it("keeps existing entries, adds new providers at zero and keeps a disabled model that was assigned", () => {
    let draft = toggleRoutingProvider(routingDraft(project, registry), "google", registry);
    draft = toggleRoutingModel(draft, "Gemini 3.1 Pro");
    expect(applyRouting(project, draft, registry, enabled)).toEqual({
      providers: { openai: { tpm: 900, cost: 2 }, anthropic: { tpm: 10, cost: 0 }, google: { tpm: 0, cost: 0 } },
      models: ["GPT-5.5", "o3", "Claude Opus 4.7", "Gemini 3.1 Pro", "Legacy X"],
    });
  });

  it("unpicking a provider drops only the models it owns; a struck-out unmatched record goes", () => {
    let draft = toggleRoutingProvider(routingDraft(project, registry), "openai", registry);
    draft = toggleUnmatched(draft, "Legacy X");
    expect(applyRouting(project, draft, registry, enabled)).toEqual({ providers: { anthropic: { tpm: 10, cost: 0 } }, models: ["Claude Opus 4.7"] });
  });

  it("does not route a model that is neither enabled nor assigned", () => {
    const draft = toggleRoutingModel(routingDraft(project, registry), "Claude Sonnet 4.6");
    expect(applyRouting(project, draft, registry, enabled).models).not.toContain("Claude Sonnet 4.6");
  });
});

describe("project keys", () => {
  it.each([
    [{ override: "sk-p...1234", globalMask: "sk-g...9999", globalSource: "vault" }, "PROJECT OVERRIDE", "sk-p...1234", "REPLACE"],
    [{ override: null, globalMask: null, globalSource: "env" }, "GLOBAL ENV", "ENV CONFIGURED", "SAVE OVERRIDE"],
    [{ override: null, globalMask: "sk-g...9999", globalSource: "vault" }, "GLOBAL FALLBACK", "sk-g...9999", "SAVE OVERRIDE"],
    [{ override: "", globalMask: "", globalSource: null }, "NO GLOBAL KEY", "NO STORED KEY", "SAVE OVERRIDE"],
  ])("%j", (input, badge, mask, button) => {
    expect(projectKeyRow(input)).toMatchObject({ badge, mask, button });
  });

  it.each([
    ["live", "12345", false],
    ["live", "  123456  ", true],
    ["live", "     12345 ", false],
    ["sandbox", "sk-long-enough", false],
  ])("%s mode, %j can be saved: %s", (mode, text, ok) => {
    expect(canSaveProjectKey(mode, text)).toBe(ok);
  });

  it("names the provider in the outcome", () => {
    expect(keyOutcome("OpenAI", "delete", false).title).toBe("OpenAI override deletion failed.");
  });
});

describe("spawning", () => {
  it("refuses a name already taken, after trimming and upper-casing", () => {
    const form = { ...emptySpawnForm(), name: "  alpha " };
    expect(spawnRefusal(form, { ALPHA: {} })).toBe("A project named ALPHA already exists.");
    expect(spawnRefusal(form, { BETA: {} })).toBeNull();
  });

  it("builds a bypassed record with a warning at 80 %", () => {
    const form = { ...emptySpawnForm(), name: "nova", budget: 125, providers: ["openai"], models: ["GPT-5.5"] };
    expect(spawnRecord(form)).toEqual({
      name: "NOVA",
      data: {
        icon: "🚀",
        shape: "hexagon",
        color: form.color,
        logo: null,
        limit: 125,
        warning: 100,
        unlimited: true,
        providers: { openai: { tpm: 0, cost: 0 } },
        models: ["GPT-5.5"],
      },
    });
    expect(spawnPreview(form)).toEqual({ name: "NOVA", line: "Hexagon · $125.00 budget · 1 provider · 1 model" });
    expect(spawnPreview(emptySpawnForm()).name).toBe("UNTITLED");
  });
});

describe("mission patch", () => {
  it.each([
    [1024, 512, { width: 256, height: 128 }],
    [100, 300, { width: 85, height: 256 }],
    [64, 64, { width: 64, height: 64 }],
    [0, 10, { width: 0, height: 0 }],
  ])("%i x %i fits as %j", (w, h, size) => {
    expect(fitWithin(w, h)).toEqual(size);
  });

  it("takes the first encoding within 64 KB and refuses when none fits", () => {
    const big = `data:image/png;base64,${"A".repeat(PATCH_MAX_BYTES)}`;
    const tried: string[] = [];
    expect(pickEncoding((type) => (tried.push(type), type === "image/jpeg" ? "data:image/jpeg;base64,AAAA" : big))).toEqual({
      ok: true,
      dataUrl: "data:image/jpeg;base64,AAAA",
    });
    expect(tried).toEqual(["image/png", "image/webp", "image/jpeg"]);
    expect(pickEncoding(() => big)).toEqual({ ok: false, error: MSG_PATCH_TOO_LARGE });
  });
});

describe("limit saves", () => {
  const baseline = {
    global: { budget: { monthly: { enabled: true, limit: 300, warning: 240 } } },
    projects: { ALPHA: { budget: { monthly: { enabled: true, limit: 100, warning: 80 } } } },
  };

  it("flips a project's enforced monthly budget and says the new bypass state", () => {
    const off = flipProjectArming(baseline, "ALPHA");
    expect(off?.bypass).toBe(true);
    expect(off?.profiles.projects).toEqual({ ALPHA: { budget: { monthly: { enabled: false, limit: 100, warning: 80 } } } });
    expect(flipProjectArming(off?.profiles ?? {}, "ALPHA")?.bypass).toBe(false);
    expect(flipProjectArming(baseline, "BETA")).toBeNull();
  });

  it("arms a project without a budget at the given limit when asked to", () => {
    const armed = flipProjectArming(baseline, "BETA", { limit: 50, warning: 40 });
    expect(armed?.bypass).toBe(false);
    expect((armed?.profiles.projects as Record<string, unknown> | undefined)?.BETA).toEqual({ budget: { monthly: { enabled: true, limit: 50, warning: 40 } } });
  });

  it("a project limit above the global budget is a hierarchy violation", () => {
    const project = { limit: 100, warning: 80, unlimited: false, providers: {} };
    const { proposal, violations } = projectSaveProposal(baseline, "ALPHA", project, { limit: 500 });
    expect((proposal.projects as Record<string, { budget: { monthly: { limit: number } } }>).ALPHA.budget.monthly.limit).toBe(500);
    expect(violations.map((v) => v.code)).toContain("hierarchy");
  });

  it("a project limit within the global budget passes, and revenue stays out of the policy", () => {
    const project = { limit: 100, warning: 80, unlimited: false, providers: {} };
    const { proposal, violations } = projectSaveProposal(baseline, "ALPHA", project, { limit: 200, revenue: 900 });
    expect(violations).toEqual([]);
    expect(JSON.stringify(proposal)).not.toContain("900");
  });
});

describe("selected-project telemetry", () => {
  const [project] = projectList({ ALPHA: { spent: 50, limit: 200, createdAt: 0, providers: { openai: { tpm: 600 }, google: { tpm: 600 } } } }, 0);
  const tenDays = 10 * 86_400_000;

  it("live mode knows no rates and no days left", () => {
    const t = projectTelemetry(project, "live", tenDays);
    expect(t).toMatchObject({ available: false, tps: null, burnVelocity: null, daysRemaining: "—", revenue: 0, roi: "0.0", budgetPercent: 25 });
    expect(t.traffic["24h"]).toEqual([]);
  });

  it("demo modes derive rates from the project's spend and TPM", () => {
    const t = projectTelemetry(project, "sandbox", tenDays, () => 0.5);
    expect(t).toMatchObject({ available: true, tpm: 1200, tps: 20, daily: 5, hourly: 5 / 24, monthly: 50, annual: 600, daysRemaining: "30" });
    expect(t.avgLatencyMs).toBe(260);
    expect(t.revenue).toBe(50 * 3.5);
    expect(t.roi).toBe((((50 * 1.7) / (50 * 3.5)) * 100).toFixed(1));
    expect(t.traffic["1h"]).toHaveLength(12);
    expect(t.traffic["7d"][0]).toBe(1200 * 1.0 * 1440);
  });

  it("draws no sparkline for fewer than two points or no traffic", () => {
    expect(sparkline([5], 100, 40)).toBeNull();
    expect(sparkline([0, 0], 100, 40)).toBeNull();
    expect(sparkline([0, 10], 100, 40)).toBe("0.0,40.0 100.0,10.0");
  });
});
