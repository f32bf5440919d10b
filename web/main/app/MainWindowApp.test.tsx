// @vitest-environment happy-dom
// The main window left open on the Dashboard: the root's 3 s redraw, and the
// polls whose answers did not change, draw again only what shows time.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { countRenders } from "../../tests/unit-support/render-counts";
import { act } from "preact/test-utils";
import { domRoot } from "../../tests/unit-support/dom-root";
import { MainWindowApp } from "./MainWindowApp";

const root = domRoot();

// The parts that show no time and so must sit out the root's redraws, and
// parts that show the time (the date, countdowns), which its clock must reach.
const STILL_PARTS = ["AmbientParticleField", "Sidebar", "SandboxLab", "DashboardSetup", "HeroMetrics", "BudgetMeter", "ProviderCardGrid"];
const TIMED_PARTS = ["TopBar", "AgentOpsPanel"];

// The backend as the main window reads it: one body per path, every other
// path an empty record; once stamps move, the live statistics and the
// collectors' status carry a new time stamp on every read, as the service's
// rolling budget window and status do.
function fakeBackend() {
  const bodies = new Map<string, unknown>([
    [
      "/stats",
      {
        total_requests: 3,
        total_cost: 1.5,
        providers: { openai: { requests: 3, cost: 1.5 } },
        telemetry: { source: "live" },
        // The window starts in the minute the test runs in, where the moved stamps land too.
        vexa_budget_cycle: { spend_usd: 1.5, window_start_local: "2026-12-01T10:00:00.000Z" },
      },
    ],
    ["/stats/providers", { openai: { requests: 3, tokens: 900, cost: 1.5, usage: 12, models: { "gpt-5.5": { requests: 3, tokens: 900, cost: 1.5 } } } }],
    ["/stats/spending", [{ date: "2026-12-01", openai: 1.5 }]],
    ["/settings", { budget_limit: 50, warning_limit: 40 }],
  ]);
  let stamp = false;
  let reads = 0;
  const fetchImpl = async (url: string | URL) => {
    reads++;
    const { pathname: path, searchParams } = new URL(String(url));
    let body = bodies.get(path) ?? {};
    if (stamp && path === "/stats" && searchParams.get("source") === "live")
      body = { ...(body as object), vexa_budget_cycle: { spend_usd: 1.5, window_start_local: new Date(Date.now()).toISOString() } };
    // The collectors' status says when it was made, as the service's does.
    if (path === "/background/status")
      body = { frontier: { connected: false, context_gauge: { state: "UNAVAILABLE", generated_at: new Date(stamp ? Date.now() : 0).toISOString() } } };
    return new Response(JSON.stringify(body), { status: 200, headers: { "Content-Type": "application/json" } });
  };
  return { fetchImpl, reads: () => reads, moveStamps: () => (stamp = true) };
}

// In steps, each in its own act: act draws only once, at its end.
async function elapse(ms: number) {
  for (let left = ms; left > 0; left -= 500)
    await act(async () => {
      await vi.advanceTimersByTimeAsync(Math.min(500, left));
    });
}

let renders: ReturnType<typeof countRenders>;
beforeEach(() => {
  vi.useFakeTimers();
  // At the start of a minute: the rest of the test stays inside it.
  vi.setSystemTime(new Date("2026-12-01T10:00:00Z"));
  localStorage.clear();
  renders = countRenders();
});
afterEach(() => {
  renders.stop();
  render(null, root());
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function openDashboard(backend: ReturnType<typeof fakeBackend>) {
  vi.stubGlobal("fetch", backend.fetchImpl);
  await act(async () => {
    render(<MainWindowApp appMode="live" setAppMode={() => {}} />, root());
  });
  // The first rounds fill the records.
  await elapse(12000);
  expect(root().querySelector('[data-testid="api-cockpit"]')).not.toBeNull();
}

describe("the main window at rest on the Dashboard", () => {
  it.each([
    ["the root's clock redraws with every answer the same", false],
    ["the polls' answers move only time stamps within the minute shown", true],
  ])("leaves its still parts alone while %s", async (_, moveStamps) => {
    const backend = fakeBackend();
    await openDashboard(backend);
    if (moveStamps) backend.moveStamps();
    const readsBefore = backend.reads();
    renders.reset();
    // Several 3 s redraws and 5 s poll rounds.
    await elapse(15000);
    expect(backend.reads()).toBeGreaterThan(readsBefore);
    // Five ticks in 15 s.
    for (const name of TIMED_PARTS) expect(renders.of(name), name).toBeGreaterThanOrEqual(5);
    // The root itself draws at its clock's ticks alone, not again for a poll's answer.
    expect(renders.of("MainWindowApp")).toBe(5);
    expect(Object.fromEntries(STILL_PARTS.map((name) => [name, renders.of(name)]))).toEqual(Object.fromEntries(STILL_PARTS.map((name) => [name, 0])));
  });

  it.each([
    ["Sidebar", '.vexa-sidebar button[data-view="burn"]', '.vexa-sidebar button[data-view="burn"].active'],
    ["ProviderCardGrid", '.provider-card[data-provider="openai"]', '[data-testid="drill-row"]'],
  ])("still draws %s when what it shows changes", async (name, click, shown) => {
    const backend = fakeBackend();
    await openDashboard(backend);
    renders.reset();
    root().querySelector<HTMLButtonElement>(click)?.click();
    await elapse(100);
    expect(renders.of(name)).toBeGreaterThan(0);
    expect(root().querySelector(shown)).not.toBeNull();
  });
});
