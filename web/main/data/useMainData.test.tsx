// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../tests/dom-root";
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
function Probe() {
  useMainData({ appMode: "live", activeModels: null, projects: null });
  renders++;
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
  renders = 0;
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
});
