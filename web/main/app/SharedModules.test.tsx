// @vitest-environment happy-dom
// The main page in the shell keeps one project-scope sync: the root's.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeShim, installShim, type FakeShim } from "../../runtime/bridge/test-shim";
import { domRoot } from "../../tests/unit-support/dom-root";
import { ProviderStoreProvider } from "../core/provider-store-context";
import { MainWindowApp } from "./MainWindowApp";
import { SharedModules } from "./SharedModules";

let shim: FakeShim;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  shim = fakeShim({ load_cockpit_project_scope: { mode: "global", projectName: "", appMode: "live" } });
  installShim(shim);
  vi.stubGlobal("fetch", async () => new Response("{}", { status: 200, headers: { "Content-Type": "application/json" } }));
});

afterEach(() => {
  installShim(undefined);
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const root = domRoot();

async function elapse(ms: number): Promise<void> {
  for (let left = ms; left > 0; left -= 100)
    await act(async () => {
      await vi.advanceTimersByTimeAsync(Math.min(100, left));
    });
}

const scopeLoads = () => shim.calls.filter((c) => c.command === "load_cockpit_project_scope").length;

describe("the main page's root in the shell", () => {
  it("reloads the shell's project scope once every 1.2 s, the root's own sync, and the held modules ask the shell for nothing", async () => {
    await act(async () => {
      render(<SharedModules />, root());
    });
    await elapse(12_000);
    expect(shim.calls).toEqual([]);

    render(null, root());
    await act(async () => {
      render(
        <>
          <SharedModules />
          <ProviderStoreProvider mode="live">
            <MainWindowApp appMode="live" setAppMode={() => {}} />
          </ProviderStoreProvider>
        </>,
        root(),
      );
    });
    await elapse(2_000);
    const before = scopeLoads();
    await elapse(12_000);
    expect(scopeLoads() - before).toBe(10);
  });
});
