import { describe, expect, it } from "vitest";
import { burnRows, burnSummary } from "./burn-rows";
import { buildDemoBurnData } from "./demo-burn";
import { resolveDemoScenario } from "./demo-scenarios";
import { seedDemoProviders } from "./demo-seeds";

const NOW = Date.parse("2026-03-10T12:00:00Z");

describe("burn summary", () => {
  it.each([
    ["live velocities", "live", { velocities: { openai: 1200.4, anthropic: 800 } }, { available: true, totalVelocity: 2000.4, label: (2000).toLocaleString() }],
    ["negative velocities count as none", "live", { velocities: { openai: -50, google: 10 } }, { available: true, totalVelocity: 10 }],
    ["no velocity", "live", { velocities: {} }, { available: false, label: "Unavailable" }],
    ["no data", "live", null, { available: false, label: "Unavailable" }],
    ["a demo mode", "showcase", { velocities: { openai: 5 } }, { available: false, label: "Unavailable" }],
  ])("%s", (_name, mode, burn, expected) => expect(burnSummary(mode, burn)).toMatchObject(expected));
});

describe("burn rows", () => {
  it("lists demo providers fastest first with registry names and synthetic provenance", () => {
    const scenario = resolveDemoScenario({ provider_selection_mode: "big3" }, "showcase");
    const burn = buildDemoBurnData(seedDemoProviders(scenario), "showcase", scenario, NOW, 3);
    const rows = burnRows("showcase", burn);
    expect(rows.map((r) => r.providerId).sort()).toEqual(["anthropic", "google", "openai"]);
    expect(rows.map((r) => r.velocity)).toEqual([...rows.map((r) => r.velocity)].sort((a, b) => b - a));
    for (const r of rows) {
      expect(r).toMatchObject({ synthetic: true, costPartial: false, windowLabel: "5m", windowHours: 0.083, provenance: { label: "Showcase synthetic" } });
      expect(r.name).not.toBe("");
      expect(r.costInWindow).toBeGreaterThan(0);
    }
  });

  it("keeps unknown live cost unknown and orders ties by id", () => {
    const burn = {
      velocities: { zeta: 10, alpha: 10, openai: 30 },
      providers: [
        { provider_id: "openai", tokens_in_window: 150, cost_in_window: null, cost_partial: true },
        { provider_id: "alpha", cost_in_window: 0.2 },
      ],
    };
    const rows = burnRows("live", burn);
    expect(rows.map((r) => r.providerId)).toEqual(["openai", "alpha", "zeta"]);
    expect(rows[0]).toMatchObject({ costInWindow: null, costPartial: true, synthetic: false, tokensInWindow: 150 });
    // The service has no daily limit, remaining tokens or runway for a live window.
    expect(rows[0]).toMatchObject({ dailyLimit: null, remainingTokens: null, runwayRequests: null });
    expect(rows[2]).toMatchObject({ color: "#888888", name: "zeta", costInWindow: null });
  });
});
