// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../tests/unit-support/dom-root";
import { POLL_INTERVAL_MS, useMainData } from "./useMainData";

const root = domRoot();

// The backend as the live loops read it: one body per path, changeable.
function fakeBackend() {
  const bodies = new Map<string, unknown>();
  const paths: string[] = [];
  let reads = 0;
  const fetchImpl = async (url: string | URL) => {
    reads++;
    const path = new URL(String(url)).pathname;
    paths.push(path);
    return new Response(JSON.stringify(bodies.get(path) ?? {}), { status: 200, headers: { "Content-Type": "application/json" } });
  };
  return { bodies, fetchImpl, paths, reads: () => reads };
}

const elapse = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

let renders = 0;
// What each render saw of the records: the total requests of the statistics
// and whether the burn record was there.
let seen: { requests: unknown; burn: boolean }[] = [];
function Probe() {
  const data = useMainData({ appMode: "live", activeModels: null, projects: null });
  renders++;
  seen.push({ requests: data.records.stats.total_requests, burn: data.burn !== null });
  return null;
}

// A document visibility the test moves, telling the page as the engine does.
function pageVisibility(start: DocumentVisibilityState) {
  let state = start;
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  return (next: DocumentVisibilityState) => {
    state = next;
    document.dispatchEvent(new Event("visibilitychange"));
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  renders = 0;
  seen = [];
});
afterEach(() => {
  render(null, root());
  delete (document as { visibilityState?: unknown }).visibilityState;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the main window's live data loops", () => {
  it("redraw for a changed answer and not for one the same as the last", async () => {
    const backend = fakeBackend();
    backend.bodies.set("/stats", { total_requests: 3, providers: {} });
    backend.bodies.set("/stats/burn_rate", { burn_rate_per_hour: 0.5 });
    vi.stubGlobal("fetch", backend.fetchImpl);
    await act(async () => {
      render(<Probe />, root());
    });
    // The first rounds fill the records.
    await elapse(POLL_INTERVAL_MS * 2);
    const settled = renders;
    const readsBefore = backend.reads();
    await elapse(POLL_INTERVAL_MS * 3);
    expect(backend.reads()).toBeGreaterThan(readsBefore);
    expect(renders).toBe(settled);

    backend.bodies.set("/stats/burn_rate", { burn_rate_per_hour: 0.75 });
    await elapse(POLL_INTERVAL_MS);
    expect(renders).toBe(settled + 1);
    backend.bodies.set("/stats", { total_requests: 4, providers: {} });
    await elapse(POLL_INTERVAL_MS * 2);
    expect(renders).toBe(settled + 2);
  });

  it("read the statistics and the burn record at once when the window is shown again", async () => {
    let state: DocumentVisibilityState = "hidden";
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
    const backend = fakeBackend();
    vi.stubGlobal("fetch", backend.fetchImpl);
    await act(async () => {
      render(<Probe />, root());
    });
    await elapse(POLL_INTERVAL_MS * 2);
    expect(backend.paths).toEqual([]);

    // Shown between two ticks: neither loop waits for its next one.
    await elapse(POLL_INTERVAL_MS / 2);
    state = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    await elapse(0);
    expect(backend.paths).toContain("/stats");
    expect(backend.paths).toContain("/stats/burn_rate");
  });

  it("keep no timer while the window is hidden and background monitoring is off", async () => {
    pageVisibility("hidden");
    const backend = fakeBackend();
    vi.stubGlobal("fetch", backend.fetchImpl);
    await act(async () => {
      render(<Probe />, root());
    });
    await elapse(POLL_INTERVAL_MS * 3);
    expect(backend.paths).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keep polling hidden while background monitoring is on, and keep the records when it or the window changes", async () => {
    const show = pageVisibility("visible");
    const backend = fakeBackend();
    backend.bodies.set("/stats", { total_requests: 3, providers: {} });
    backend.bodies.set("/stats/burn_rate", { burn_rate_per_hour: 0.5 });
    backend.bodies.set("/settings", { background_monitoring: true });
    vi.stubGlobal("fetch", backend.fetchImpl);
    await act(async () => {
      render(<Probe />, root());
    });
    await elapse(POLL_INTERVAL_MS);
    // Every round reads the settings once.
    const rounds = () => backend.paths.filter((p) => p === "/settings").length;
    const burns = () => backend.paths.filter((p) => p === "/stats/burn_rate").length;
    const filled = seen.length;
    expect(seen[filled - 1]).toEqual({ requests: 3, burn: true });

    show("hidden");
    let [r, b] = [rounds(), burns()];
    await elapse(POLL_INTERVAL_MS * 2);
    expect(rounds()).toBe(r + 2);
    expect(burns()).toBe(b + 2);

    // Monitoring turned off while hidden: the loops stop.
    backend.bodies.set("/settings", { background_monitoring: false });
    await elapse(POLL_INTERVAL_MS);
    [r, b] = [rounds(), burns()];
    await elapse(POLL_INTERVAL_MS * 3);
    expect([rounds(), burns()]).toEqual([r, b]);
    expect(vi.getTimerCount()).toBe(0);

    // Shown again: both read at once, and poll on.
    show("visible");
    await elapse(0);
    expect([rounds(), burns()]).toEqual([r + 1, b + 1]);
    await elapse(POLL_INTERVAL_MS);
    expect([rounds(), burns()]).toEqual([r + 2, b + 2]);

    // No render after the first fill saw the records emptied.
    expect(seen.slice(filled)).not.toContainEqual(expect.objectContaining({ burn: false }));
    expect(seen.slice(filled).map((s) => s.requests)).toEqual(seen.slice(filled).map(() => 3));
  });
});

describe("the main window's demo records", () => {
  const project = { active: true, limit: 400, warning: 300, provider: "anthropic", spent: 12.5, providers: { anthropic: { cost: 12.5 } } };
  let activities: unknown[] = [];
  function DemoProbe({ projects }: { projects: Record<string, unknown> }) {
    const data = useMainData({ appMode: "showcase", activeModels: null, projects });
    activities.push(data.demoActivity);
    return null;
  }
  const rebuilds = () => new Set(activities.filter((a) => a !== null)).size;

  it.each([
    ["a project's spend moves", false, { APOLLO: { ...project, spent: 13.75 } }],
    ["the same projects come anew", false, { APOLLO: { ...project } }],
    ["a project is paused", true, { APOLLO: { ...project, active: false } }],
    ["a project's limit changes", true, { APOLLO: { ...project, limit: 800 } }],
    ["a project routes to another provider", true, { APOLLO: { ...project, provider: "openai", providers: { openai: { cost: 1 } } } }],
    ["a project is added", true, { APOLLO: project, ZEUS: { ...project } }],
  ])("when %s, are built again at once: %s", async (_name, rebuilt, next) => {
    activities = [];
    vi.stubGlobal("fetch", fakeBackend().fetchImpl);
    await act(async () => render(<DemoProbe projects={{ APOLLO: project }} />, root()));
    await elapse(0);
    const before = rebuilds();
    expect(before).toBeGreaterThan(0);
    await act(async () => render(<DemoProbe projects={next} />, root()));
    expect(rebuilds()).toBe(rebuilt ? before + 1 : before);
  });
});
