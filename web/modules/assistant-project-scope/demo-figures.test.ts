import { describe, expect, it } from "vitest";
import { buildDemoPayload } from "../useCockpitProjectScope/shared/demo/index";
import { demoSnapshot } from "./demo-figures";
import { queryRequest, type QueryInputs } from "./query-request";

// The service leaves out a page packet larger than this.
const SERVICE_PACKET_BOUND = 16 * 1024;

describe("demo snapshot", () => {
  it.each(["showcase", "sandbox"])("carries the %s figures the window shows, within the packet bound", (mode) => {
    const payload = buildDemoPayload(mode, null, null) as { stats: Record<string, unknown>; burnData: Record<string, unknown>; settings: unknown };
    const packet = demoSnapshot(mode, { stats: payload.stats, burn: payload.burnData, settings: payload.settings });
    expect(packet).not.toBeNull();
    expect(packet?.stats).toMatchObject({ total_cost: payload.stats.total_cost, total_requests: payload.stats.total_requests });
    expect(Object.keys(packet?.burn ?? {}).length).toBeGreaterThan(0);
    expect(JSON.stringify(packet).length).toBeLessThan(SERVICE_PACKET_BOUND);
  });

  it("is absent in live, where the service grounds on its own records", () => {
    expect(demoSnapshot("live", { stats: { total_cost: 1 }, burn: null, settings: null })).toBeNull();
  });

  it("goes out as demo_snapshot only when there is one", () => {
    const base: QueryInputs = {
      lane: "cloud_only",
      intent: "",
      mode: "showcase",
      provider: "openai",
      model: "gpt-4o",
      runtimeType: "ollama",
      localBaseUrl: "",
      localModel: "",
      localApiKey: "",
      selectedProject: "",
      limitSnapshot: null,
      evidenceSnapshot: null,
      prompt: "spend?",
      currentView: "dashboard",
    };
    expect(queryRequest(base)).not.toHaveProperty("demo_snapshot");
    expect(queryRequest({ ...base, demoSnapshot: { stats: { total_cost: 82.7 } } }).demo_snapshot).toEqual({ stats: { total_cost: 82.7 } });
  });
});
