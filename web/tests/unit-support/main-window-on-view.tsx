// The main window in a mode, opened on one view, with its provider store and
// a backend that answers every read with an empty record; time moves on the
// fake clock in steps, each in its own act (act draws only at its end). For
// tests of what the window's redraws and the demo's clocks draw again.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeAll, beforeEach, vi } from "vitest";
import { MainWindowApp } from "../../main/app/MainWindowApp";
import { STORAGE_KEYS } from "../../main/core/nav";
import { ProviderStoreProvider } from "../../main/core/provider-store-context";
import type { AppMode } from "../../runtime/index";
import { countRenders, type RenderCounts } from "./render-counts";

// For a test file: the view's module loaded first (it loads on first use;
// loaded, the window draws it at once), then for each test fake timers, an
// empty local storage and render counts. Answers the counts of the test.
export function mainWindowTestSetup(loadView: () => Promise<unknown>): () => RenderCounts {
  let renders: RenderCounts | null = null;
  beforeAll(async () => {
    await loadView();
  });
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    renders = countRenders();
  });
  afterEach(() => {
    renders?.stop();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
  return () => {
    if (!renders) throw new Error("no render counts outside a test");
    return renders;
  };
}

export async function elapse(ms: number): Promise<void> {
  for (let left = ms; left > 0; left -= 500)
    await act(async () => {
      await vi.advanceTimersByTimeAsync(Math.min(500, left));
    });
}

// Call with fake timers installed; waits until the view's first frame is in.
export async function openMainWindowOn(root: HTMLElement, view: string, appMode: AppMode, ready: string): Promise<void> {
  localStorage.setItem(STORAGE_KEYS.activeNav, view);
  vi.stubGlobal("fetch", async () => new Response("{}", { status: 200, headers: { "Content-Type": "application/json" } }));
  await act(async () => {
    render(
      <ProviderStoreProvider mode={appMode}>
        <MainWindowApp appMode={appMode} setAppMode={() => {}} />
      </ProviderStoreProvider>,
      root,
    );
  });
  for (let i = 0; i < 40 && !root.querySelector(ready); i++) await elapse(500);
  if (!root.querySelector(ready)) throw new Error(`the ${view} view did not draw ${ready}`);
}
