import { describe, expect, it } from "vitest";
import {
  constellationNodes,
  flowFooter,
  flowModel,
  healthOf,
  providerSignalRows,
  pulseFooterLabel,
  sortPulse,
  telemetryStatus,
  appendTrails,
  providerColorOf,
  stringHash,
  type Registry,
} from "./signal-model";
import { ConstellationLayout } from "./constellation-layout";

const registry: Registry = Object.fromEntries(
  Array.from({ length: 12 }, (_, i) => [
    `p${i}`,
    { name: `Prov ${String.fromCharCode(65 + i)}`, color: `#00000${i % 10}`, models: [{ id: `m${i}`, name: `Model ${i}` }] },
  ]),
);

describe("provider rows", () => {
  it.each([
    [5000, "ELEVATED"],
    [15000, "ELEVATED"],
    [15001, "HOT"],
    [4999, "NOMINAL"],
  ] as const)("%s TPM is %s", (tpm, health) => {
    expect(healthOf(true, true, tpm)).toBe(health);
  });

  it("orders by tpm, unmeasured last, equal values by name", () => {
    const rows = providerSignalRows({ velocities: { p2: 100, p1: 100, p3: 900 }, costs: { p4: 0.5 } }, [], registry, "live");
    expect(rows.map((r) => r.providerId)).toEqual(["p3", "p1", "p2", "p4"]);
    expect(rows[3]).toMatchObject({ tpm: null, cost5m: 0.5, measured: true, health: "NOMINAL" });
    expect(sortPulse(rows, "COST")[0].providerId).toBe("p4");
    expect(sortPulse(rows, "A–Z").map((r) => r.name)).toEqual(["PROV B", "PROV C", "PROV D", "PROV E"]);
  });

  it("shows configured providers in Live without burn data as configured only", () => {
    const rows = providerSignalRows(null, ["p0", "unknown"], registry, "live");
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ configuredOnly: true, health: "CONFIGURED" });
    const status = telemetryStatus("live", null);
    expect(status.label).toBe("LIVE SOURCE LIMITED");
    expect(status.motion).toBe(false);
    expect(pulseFooterLabel(status, null, "live")).toBe("NO CURRENT 5M PROVIDER ACTIVITY");
  });

  it("keeps the last 24 trail samples", () => {
    let trails: Record<string, number[]> = {};
    for (let i = 0; i < 30; i++) trails = appendTrails(trails, providerSignalRows({ velocities: { p0: i } }, [], registry, "live"));
    expect(trails.p0).toHaveLength(24);
    expect(trails.p0[23]).toBe(29);
  });

  it("colours an unknown provider from its name", () => {
    expect(providerColorOf(registry, "zeta")).toBe(`hsl(${stringHash("zeta") % 360}, 80%, 62%)`);
  });
});

describe("flow topology", () => {
  it("shows ten of eleven measured providers and names the overflow", () => {
    const velocities = Object.fromEntries(Array.from({ length: 11 }, (_, i) => [`p${i}`, 1000 + i]));
    const rows = providerSignalRows({ velocities }, [], registry, "live");
    const model = flowModel(rows, {}, "live", false);
    expect(model.providers).toHaveLength(10);
    expect(flowFooter(model, telemetryStatus("live", { velocities }))).toMatch(/ · \+1 providers NOT SHOWN$/);
  });

  it("measures project flow only outside Live", () => {
    const projects = { alpha: { active: true, provider: "p0", providers: { p1: { tpm: 50 } } }, idle: { active: false, provider: "p0" } };
    const rows = providerSignalRows({ velocities: { p0: 10, p1: 20 } }, [], registry, "showcase");
    const demo = flowModel(rows, projects, "showcase", false);
    expect(demo.projects).toEqual([{ name: "alpha", routes: ["p0", "p1"], routing: true, weight: 50 }]);
    expect(demo.projectFlowMeasured).toBe(true);
    expect(flowModel(rows, projects, "live", false).projectFlowMeasured).toBe(false);
  });
});

describe("constellation", () => {
  it("has no nodes in Live without usage", () => {
    expect(constellationNodes({ mode: "live", providers: {} }, null, "live", registry)).toEqual({ nodes: [], source: "empty" });
  });

  it("simulates every catalogue model in showcase without burn data", () => {
    const { nodes, source } = constellationNodes(null, null, "showcase", registry);
    expect(source).toBe("simulated");
    expect(nodes).toHaveLength(12);
    expect(nodes.every((n) => n.tier === "mock")).toBe(true);
  });

  it("adds registered models beside estimated ones in the demonstration modes", () => {
    const { nodes, source } = constellationNodes(null, { velocities: { p0: 3000 } }, "sandbox", registry);
    expect(source).toBe("estimated");
    expect(nodes.map((n) => n.tier)).toEqual(["active", "registered"]);
  });

  it("reads live models with activity, and a provider without a model breakdown as model unknown", () => {
    const usage = {
      mode: "live",
      providers: { p0: { models: { "gpt-x": { tokens: 300, requests: 1 }, idle: { tokens: 0 } } }, p1: { tokens: 5, requests: 1, models: {} } },
    };
    const { nodes, source } = constellationNodes(usage, null, "live", registry);
    expect(source).toBe("live");
    expect(nodes.map((n) => n.name)).toEqual(["gpt-x", "Prov B · model unknown"]);
  });

  it("settles a new node set before its first frame and keeps survivors in place", () => {
    const { nodes } = constellationNodes(null, null, "showcase", registry);
    const layout = new ConstellationLayout(900, 520);
    const ticks = layout.setNodes(
      nodes,
      nodes.map(() => 8),
    );
    expect(ticks).toBeGreaterThan(0);
    expect(ticks).toBeLessThanOrEqual(600);
    const before = { x: layout.nodes[0].x, y: layout.nodes[0].y };
    expect(
      layout.setNodes(
        nodes,
        nodes.map(() => 8),
      ),
    ).toBe(0);
    expect({ x: layout.nodes[0].x, y: layout.nodes[0].y }).toEqual(before);
  });
});
