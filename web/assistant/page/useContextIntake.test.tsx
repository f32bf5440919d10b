// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { FakeChannel, installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import { CONTEXT_CHANNEL, SNAPSHOT_KEY, buildSnapshot, type PageContextReading } from "../../modules/assistant-project-scope/index";

const shell = vi.hoisted(() => ({
  pulls: 0,
  deliver: null as ((snapshot: Record<string, unknown>) => void) | null,
  modes: [] as string[],
}));

vi.mock("../../runtime/index", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../runtime/index")>()),
  loadAssistantContextSnapshot: async () => {
    shell.pulls++;
    return null;
  },
  onAssistantContextSnapshot: async (callback: (snapshot: Record<string, unknown>) => void) => {
    shell.deliver = callback;
    return () => {};
  },
  writeAppMode: (mode: string) => shell.modes.push(mode),
}));

const { useContextIntake } = await import("./useContextIntake");

let page: PageFakes;
const seen: PageContextReading[] = [];

function Probe() {
  seen.push(useContextIntake());
  return null;
}

const snapshot = (page: string, at: number) =>
  buildSnapshot({ currentView: page, lastNonAssistantView: page, appMode: "live", now: at, visibilityState: "visible", focused: true });
const channel = () => FakeChannel.named(CONTEXT_CHANNEL);
const requests = () => channel().posted.filter((m) => (m as { type?: unknown }).type === "request-snapshot").length;
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  shell.pulls = 0;
  shell.deliver = null;
  shell.modes = [];
  seen.length = 0;
  localStorage.clear();
  page = installPageFakes();
});

afterEach(() => {
  removePageFakes(page);
  vi.restoreAllMocks();
});

describe("the detached page's context intake", () => {
  it("does nothing while hidden, whichever path delivers, and refreshes once when shown", async () => {
    page.setVisibility("hidden");
    await act(() => render(<Probe />, page.root));
    await settle();
    expect(shell.pulls).toBe(0);
    expect(requests()).toBe(0);
    const renders = seen.length;

    const sent = snapshot("burn", Date.now());
    await act(() => channel().deliver({ type: "snapshot", snapshot: sent }));
    await act(() => shell.deliver?.(sent as unknown as Record<string, unknown>));
    localStorage.setItem(SNAPSHOT_KEY, JSON.stringify(sent));
    await act(() => void window.dispatchEvent(new StorageEvent("storage", { key: SNAPSHOT_KEY })));
    await act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(seen.length).toBe(renders);
    expect(shell.modes).toEqual([]);
    expect(shell.pulls).toBe(0);

    // Showing fires both visibilitychange and focus.
    page.setVisibility("visible");
    await act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
      window.dispatchEvent(new Event("focus"));
    });
    await settle();
    expect(shell.pulls).toBe(1);
    expect(seen.at(-1)).toMatchObject({ status: "current", currentPage: "burn", appMode: "live" });
    expect(shell.modes).toContain("live");
  });

  it("asks the main window only while no current snapshot is held", async () => {
    await act(() => render(<Probe />, page.root));
    await settle();
    expect(shell.pulls).toBe(1);
    expect(requests()).toBe(1);

    localStorage.setItem(SNAPSHOT_KEY, JSON.stringify(snapshot("limits", Date.now())));
    await act(() => void window.dispatchEvent(new StorageEvent("storage", { key: SNAPSHOT_KEY })));
    expect(seen.at(-1)).toMatchObject({ status: "current", currentPage: "limits" });
    // A later focus refreshes without asking: the held snapshot is current.
    const later = Date.now() + 1000;
    vi.spyOn(Date, "now").mockReturnValue(later);
    await act(() => void window.dispatchEvent(new Event("focus")));
    expect(shell.pulls).toBe(2);
    expect(requests()).toBe(1);
  });

  it("redraws for a snapshot that says something new, not for the same one delivered again", async () => {
    await act(() => render(<Probe />, page.root));
    const sent = snapshot("billing", Date.now());
    await act(() => channel().deliver({ type: "snapshot", snapshot: sent }));
    const renders = seen.length;
    expect(seen.at(-1)).toMatchObject({ currentPage: "billing" });
    await act(() => channel().deliver({ type: "snapshot", snapshot: sent }));
    await act(() => shell.deliver?.(sent as unknown as Record<string, unknown>));
    expect(seen.length).toBe(renders);
    await act(() => channel().deliver({ type: "snapshot", snapshot: snapshot("burn", Date.now() + 1) }));
    expect(seen.at(-1)).toMatchObject({ currentPage: "burn" });
  });
});
