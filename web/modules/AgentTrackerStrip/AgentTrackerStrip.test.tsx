// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { AgentTrackerStrip } from "./AgentTrackerStrip";
import { RESET_TRACKERS_KEY, defaultTrackerStore, setTrackerRemaining } from "../agent-tracker-strip/index";
import { domRoot } from "../../tests/unit-support/dom-root";

beforeEach(() => {
  localStorage.clear();
  // The backend is down: the strip must show the manual windows, not an error.
  vi.stubGlobal(
    "fetch",
    vi.fn(() => Promise.reject(new Error("offline"))),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const root = domRoot();

const rows = () => [...root().querySelectorAll<HTMLElement>("[role=button]")];

describe("the tracker strip", () => {
  it("toggles a Ghost row's reset details by click and keyboard and reports the expanded count", async () => {
    localStorage.setItem(RESET_TRACKERS_KEY, JSON.stringify(setTrackerRemaining(defaultTrackerStore(), "codex", "session", 3600, Date.now())));
    const counts: number[] = [];
    const report = (n: number) => counts.push(n);
    await act(async () => {
      render(<AgentTrackerStrip variant="ghost" liveTelemetryEnabled onExpandedCountChange={report} />, root());
    });
    const [codex, claude] = rows();
    expect(codex.getAttribute("aria-label")).toMatch(/^CODEX · 5H ↻(59m|1h) .* MANUAL .*\. Collapsed\. Activate to expand reset details\.$/);
    expect(codex.textContent).toContain("CODEX");
    expect(claude.textContent).toBe("CLAUDE5H—7D—");

    await act(async () => codex.click());
    expect(codex.getAttribute("aria-label")).toMatch(/Expanded\. Activate to collapse reset details\.$/);
    expect(codex.textContent).toMatch(/5H ↻\S+ \S+ · MANUAL/);
    expect(codex.textContent).toContain("7D — unavailable");
    await act(async () => {
      claude.dispatchEvent(new KeyboardEvent("keydown", { key: " ", bubbles: true }));
    });
    await act(async () => {
      codex.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    await act(async () => render(null, root()));
    expect(counts).toEqual([0, 1, 2, 1, 0]);
  });

  it("joins no manual windows in the demo modes, only the demo usage", async () => {
    localStorage.setItem(RESET_TRACKERS_KEY, JSON.stringify(setTrackerRemaining(defaultTrackerStore(), "codex", "session", 3600, Date.now())));
    await act(async () => {
      render(<AgentTrackerStrip variant="halo" />, root());
    });
    const strip = root().querySelector("[data-agent-tracker-strip=halo]")!;
    expect(strip.textContent).not.toContain("MANUAL");
    expect(strip.textContent).toMatch(/CODEX5H\d+% left/);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("asks the backend for agent usage only while its window shows", async () => {
    let visibility: DocumentVisibilityState = "hidden";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    vi.useFakeTimers();
    try {
      await act(async () => {
        render(<AgentTrackerStrip variant="full" liveTelemetryEnabled />, root());
      });
      await act(async () => {
        vi.advanceTimersByTime(60_000);
      });
      expect(fetch).not.toHaveBeenCalled();
      visibility = "visible";
      await act(async () => {
        document.dispatchEvent(new Event("visibilitychange"));
      });
      expect(fetch).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });
});
