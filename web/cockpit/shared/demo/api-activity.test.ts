import { describe, expect, it } from "vitest";
import { advanceRuntime } from "./api-activity";
import { API_ACTIVITY_KEY, newRuntime, type ApiRuntime } from "./api-runtime";
import { buildDemoPayloadWith, createDemoEngine, type DemoEngine } from "./demo-engine";
import { buildShowcasePayload } from "./demo-payload";
import { fnv1a32 } from "./demo-random";
import { fakeStorage, type FakeStorage } from "./test-storage";

const NOW = Date.parse("2026-03-10T12:00:00Z");
type Json = Record<string, any>;

const PROJECTS = {
  "CONSTELLATION FORGE": { id: "p1", active: true, provider: "anthropic", limit: 480, warning: 384, spent: 162.4, providers: { anthropic: { tpm: 7200, cost: 18.6 }, openai: { tpm: 5400, cost: 9.4 } } },
  "AGENT OPS": { id: "p2", active: true, provider: "openai", limit: 320, warning: 256, spent: 91.2, providers: { openai: { tpm: 6100, cost: 11.2 } } },
  PAUSED: { id: "p3", active: false, provider: "google", spent: 4, providers: { google: { tpm: 4300, cost: 6.4 } } },
};

function showcase(engine: DemoEngine, nowMs: number, projects: Json | null = PROJECTS): Json {
  return buildDemoPayloadWith(engine, { appMode: "showcase", nowMs, projects }) as Json;
}

function storedRuntimes(storage: FakeStorage): Record<string, ApiRuntime> {
  return JSON.parse(storage.entries.get(API_ACTIVITY_KEY) ?? "{}").runtimes ?? {};
}

describe("demo API-call simulation", () => {
  it("starts a runtime seeded by its key and time, with a first call at once", () => {
    const storage = fakeStorage();
    const payload = showcase(createDemoEngine(storage), NOW);
    const runtime = storedRuntimes(storage).showcase;
    expect(runtime).toMatchObject({ key: "showcase", mode: "showcase", createdAtMs: NOW, lastAdvancedAtMs: NOW });
    const first = payload.demoActivity.recentEvents[0];
    expect(payload.demoActivity.recentEvents).toHaveLength(1);
    expect(first).toMatchObject({ atMs: NOW, at: "2026-03-10T12:00:00.000Z", contract_version: "demo_telemetry_v1", data_domain: "demo_api", monitored_traffic: false, live_eligible: false });
    expect(first.inputTokens + first.outputTokens).toBe(first.totalTokens);
    expect(first.outputTokens).toBeGreaterThanOrEqual(320);
    expect(first.inputTokens).toBeGreaterThanOrEqual(900);
    expect(first.cost).toBeGreaterThan(0);
    expect(runtime.nextCallAtMs - NOW).toBeGreaterThanOrEqual(7000);
    expect(runtime.nextCallAtMs - NOW).toBeLessThanOrEqual(15000);
    // The generator moved on from the hash of "showcase:<now>".
    expect(runtime.rngState).not.toBe(fnv1a32(`showcase:${NOW}`));
  });

  it.each([NOW, NOW + 3600000, Date.parse("2026-07-01T08:30:00Z")])("gives two windows with their own storage the same payloads from %d", (start) => {
    const a = createDemoEngine(fakeStorage());
    const b = createDemoEngine(fakeStorage());
    for (const t of [0, 5000, 20000, 60000]) expect(showcase(b, start + t)).toEqual(showcase(a, start + t));
  });

  it("adds at most a few calls 5 s apart and at most 18 per advance", () => {
    const engine = createDemoEngine(fakeStorage());
    let count = showcase(engine, NOW).stats.total_requests;
    for (let t = 5000; t <= 80000; t += 5000) {
      const next = showcase(engine, NOW + t).stats.total_requests;
      expect(next - count).toBeLessThanOrEqual(1);
      count = next;
    }
    const base = buildShowcasePayload(NOW) as Json;
    const runtime = newRuntime("showcase", "showcase", base as never, base.scenarioContract, null, NOW);
    advanceRuntime(runtime, {}, NOW + 10 * 60000);
    expect(runtime.payload.stats.total_requests as number).toBe((base.stats.total_requests as number) + 18);
    expect(runtime.recentEvents.every((e) => e.atMs >= NOW + 5 * 60000)).toBe(true);
  });

  it("grows today's spending row and the totals by every call and rates by the recent ones", () => {
    const engine = createDemoEngine(fakeStorage());
    const base = buildShowcasePayload(NOW) as Json;
    showcase(engine, NOW);
    const payload = showcase(engine, NOW + 80000);
    const calls = payload.stats.total_requests - base.stats.total_requests;
    expect(calls).toBeGreaterThan(2);
    const spent = payload.stats.total_cost - base.stats.total_cost;
    expect(payload.spendingData[29].amount - base.spendingData[29].amount).toBeCloseTo(spent, 3);
    expect(payload.spendingData[28]).toEqual(base.spendingData[28]);
    const recent = payload.demoActivity.recentEvents as Json[];
    expect(payload.stats.rpm).toBe(base.stats.rpm + recent.length);
    const tokens = recent.reduce((a, e) => a + e.totalTokens, 0);
    expect(payload.burnData.total_burn_velocity).toBeCloseTo(base.burnData.total_burn_velocity + tokens / 5, -1);
    expect(payload.burnData.total_spend).toBe(payload.stats.total_cost);
    const last = recent[recent.length - 1];
    expect(payload.demoActivity).toMatchObject({
      latestCallAt: last.at,
      latestCallCost: last.cost,
      latestCallProvider: last.providerId,
      latestCallModel: last.modelId,
      apiActiveModel: { status: "active", source: "api", model: last.modelId },
    });
  });

  it("charges every call to an active project, and the project totals match the payload's", () => {
    const engine = createDemoEngine(fakeStorage());
    const base = buildShowcasePayload(NOW) as Json;
    let payload: Json = {};
    for (let t = 0; t <= 85000; t += 17000) payload = showcase(engine, NOW + t);
    const activity = payload.demoActivity;
    const spent = payload.stats.total_cost - base.stats.total_cost;
    expect(activity.attributedProjectEventRequests).toBe(payload.stats.total_requests - base.stats.total_requests);
    expect(activity.attributedProjectEventSpend).toBeCloseTo(spent, 3);
    const projects = activity.projects as Record<string, Json>;
    const grown = Object.entries(PROJECTS).reduce((a, [name, p]) => a + (projects[name].spent - p.spent), 0);
    expect(grown).toBeCloseTo(activity.attributedProjectEventSpend, 3);
    expect(projects.PAUSED).toMatchObject({ spent: 4, demoRequestCount: 0 });
    expect(projects["AGENT OPS"]).toMatchObject({ spendVerified: true, spend_source: "demo", spend_truth: "showcase_demo", source: "demo" });
    expect(activity.recentEvents.every((e: Json) => e.projectName !== "PAUSED" && e.projectName !== null)).toBe(true);
    expect(activity.latestProjectName).toBe(activity.recentEvents.at(-1).projectName);
  });

  it("re-applies the ledger once when the projects change, and leaves calls unattributed without projects", () => {
    const engine = createDemoEngine(fakeStorage());
    showcase(engine, NOW);
    const before = showcase(engine, NOW + 40000).demoActivity;
    const renamed = { ...PROJECTS, NEW: { id: "p9", active: true, provider: "meta", spent: 1, providers: {} } };
    const after = showcase(engine, NOW + 40001, renamed).demoActivity;
    expect(after.attributedProjectEventSpend).toBe(before.attributedProjectEventSpend);
    expect(after.projects["AGENT OPS"].spent).toBe(before.projects["AGENT OPS"].spent);
    expect(after.projects.NEW.spent).toBe(1);

    const bare = createDemoEngine(fakeStorage());
    const activity = showcase(bare, NOW, null).demoActivity;
    expect(activity).toMatchObject({ latestProjectName: null, latestProjectLabel: "Demo aggregate", attributedProjectEventSpend: 0, projects: {} });
  });

  it("takes the projects of the stored provider state of the mode", () => {
    const storage = fakeStorage({ vexa_provider_showcase: JSON.stringify({ projects: { SOLO: { active: true, provider: "anthropic", providers: {} } } }) });
    const activity = showcase(createDemoEngine(storage), NOW, null).demoActivity;
    expect(Object.keys(activity.projects)).toEqual(["SOLO"]);
    expect(activity.latestProjectName).toBe("SOLO");
  });
});

describe("demo API runtimes in storage", () => {
  it("lets a reload within 90 s carry on the same runtime and starts anew after", () => {
    const storage = fakeStorage();
    const first = showcase(createDemoEngine(storage), NOW);
    const reload = showcase(createDemoEngine(storage), NOW + 30000);
    expect(storedRuntimes(storage).showcase.createdAtMs).toBe(NOW);
    expect(reload.stats.total_requests).toBeGreaterThan(first.stats.total_requests);
    showcase(createDemoEngine(storage), NOW + 30000 + 91000);
    expect(storedRuntimes(storage).showcase.createdAtMs).toBe(NOW + 121000);
  });

  it("settles two windows on the runtime created first", () => {
    const storage = fakeStorage();
    const early = createDemoEngine(fakeStorage());
    showcase(early, NOW);
    const late = createDemoEngine(storage);
    showcase(late, NOW + 2000);
    early.storage = storage;
    showcase(early, NOW + 4000);
    showcase(late, NOW + 6000);
    expect(late.api.runtimes.get("showcase")?.createdAtMs).toBe(NOW);
  });

  it.each([
    ["unreadable JSON", "{"],
    ["a malformed runtime", JSON.stringify({ version: 2, runtimes: { showcase: { key: "showcase", payload: 3 } } })],
  ])("rebuilds from %s", (_name, text) => {
    const storage = fakeStorage({ [API_ACTIVITY_KEY]: text });
    expect(showcase(createDemoEngine(storage), NOW).demoActivity.recentEvents).toHaveLength(1);
    expect(storedRuntimes(storage).showcase.createdAtMs).toBe(NOW);
  });

  it("reads the older single-runtime record and keeps at most four runtimes", () => {
    const storage = fakeStorage();
    showcase(createDemoEngine(storage), NOW);
    const legacy = { runtime: storedRuntimes(storage).showcase };
    storage.setItem(API_ACTIVITY_KEY, JSON.stringify(legacy));
    const engine = createDemoEngine(storage);
    showcase(engine, NOW + 10000);
    expect(storedRuntimes(storage).showcase.createdAtMs).toBe(NOW);
    for (let i = 0; i < 5; i += 1) buildDemoPayloadWith(engine, { appMode: "sandbox", sandboxState: { spend_monthly: 100 + i }, nowMs: NOW + 11000 + i });
    const keys = Object.keys(storedRuntimes(storage));
    expect(keys).toHaveLength(4);
    expect(keys).not.toContain("showcase");
  });

  it("keeps running when storage refuses writes", () => {
    const storage = fakeStorage();
    storage.failWrites = true;
    const engine = createDemoEngine(storage);
    showcase(engine, NOW);
    expect(showcase(engine, NOW + 40000).stats.total_requests).toBeGreaterThan((buildShowcasePayload(NOW) as Json).stats.total_requests);
  });
});

describe("sandbox simulation", () => {
  const sandbox = (engine: DemoEngine, state: Json, nowMs: number) => buildDemoPayloadWith(engine, { appMode: "sandbox", sandboxState: state, nowMs }) as Json;

  it("calls only providers the scenario plays, routing Together through the aggregator", () => {
    const engine = createDemoEngine(fakeStorage());
    const state = { preset_id: "coding_heavy_day" };
    let payload: Json = {};
    for (let t = 0; t <= 88000; t += 8000) payload = sandbox(engine, state, NOW + t);
    const events = payload.demoActivity.recentEvents as Json[];
    expect(events.length).toBeGreaterThan(3);
    for (const e of events) {
      expect(["anthropic", "openai", "deepseek", "mistral", "together"]).toContain(e.providerId);
      expect(e.route.route_class).toBe(e.providerId === "together" ? "aggregator_route" : "direct_provider");
      expect(e).toMatchObject({ mode: "sandbox", provenance: { label: "SANDBOX DEMO / SYNTHETIC", live_eligible: false } });
    }
    expect(payload.telemetryContract).toMatchObject({ isLive: false, mode: "sandbox", monitored_traffic: false });
  });

  it("keeps the empty posture at zero with no calls", () => {
    const engine = createDemoEngine(fakeStorage());
    sandbox(engine, { preset_id: "empty_posture" }, NOW);
    const payload = sandbox(engine, { preset_id: "empty_posture" }, NOW + 60000);
    expect(payload.stats).toMatchObject({ total_cost: 0, total_requests: 0, rpm: 0, tpm: 0 });
    expect(payload.burnData).toMatchObject({ defcon: 5, total_burn_velocity: 0 });
    expect(payload.demoActivity).toMatchObject({ latestCallCost: null, recentEvents: [], apiActiveModel: { status: "unavailable", label: "—" } });
    expect(Object.values(payload.frontierLimits).every((l: any) => l.limit_active === 0)).toBe(true);
  });

  it("plays the stored overrides when no state is given", () => {
    const storage = fakeStorage({ vexa_sandbox_overrides: JSON.stringify({ preset_id: "one_provider_deep_dive" }) });
    const payload = buildDemoPayloadWith(createDemoEngine(storage), { appMode: "sandbox", nowMs: NOW }) as Json;
    expect(payload.scenarioContract.preset_id).toBe("one_provider_deep_dive");
    expect(payload.demoActivity.latestCallProvider).toBe("anthropic");
  });
});
