import { describe, expect, it } from "vitest";
import { flowGeometry, flowLinked, flowNodeAt } from "./flow-layout";
import type { FlowModel, ProviderSignalRow } from "./signal-model";

const provider = (providerId: string): ProviderSignalRow => ({
  providerId,
  name: providerId.toUpperCase(),
  color: "#22D3EE",
  tpm: 100,
  cost5m: 0.1,
  tpmMeasured: true,
  costMeasured: true,
  measured: true,
  active: true,
  configuredOnly: false,
  health: "NOMINAL",
});

const model: FlowModel = {
  providers: [provider("openai"), provider("anthropic"), provider("google")],
  projects: [
    { name: "web", routes: ["openai", "anthropic"], routing: true, weight: 1 },
    { name: "batch", routes: ["google"], routing: true, weight: 1 },
  ],
  hiddenProviders: 0,
  hiddenProjects: 0,
  projectFlowMeasured: true,
  maxTpm: 100,
  maxCost: 0.1,
};

describe("what a focused flow node keeps lit", () => {
  it.each([
    [null, "openai", true],
    [null, "project:batch", true],
    ["openai", "openai", true],
    ["project:web", "openai", true],
    ["project:web", "anthropic", true],
    ["project:web", "google", false],
    ["project:web", "project:batch", false],
    ["google", "project:batch", true],
    ["google", "project:web", false],
    ["openai", "anthropic", false],
    ["project:gone", "openai", false],
  ])("focus %s lights %s: %s", (focus, id, lit) => {
    expect(flowLinked(model, focus, id)).toBe(lit);
  });
});

describe("the flow node under the pointer", () => {
  const g = flowGeometry(model, false, 1000, 520);
  const [first] = g.providers;
  const [project] = g.projects;
  it.each([
    ["a provider box's centre", first.x, first.y, "openai"],
    ["a provider box's edge", first.x + 62, first.y - 16, "openai"],
    ["just past a provider box", first.x + 63, first.y, null],
    ["a project box", project.x - 48, project.y + 16, "project:web"],
    ["just past a project box", project.x - 49, project.y, null],
    ["the hub", g.hub.x, g.hub.y, null],
  ])("%s", (_, x, y, id) => {
    expect(flowNodeAt(g, x, y)).toBe(id);
  });
});
