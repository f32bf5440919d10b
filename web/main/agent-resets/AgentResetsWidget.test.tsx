// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { countRenders } from "../../tests/unit-support/render-counts";
import { AgentResetsWidget } from "./AgentResetsWidget";
import { PINS_KEY } from "./reset-slots";
import { domRoot } from "../../tests/unit-support/dom-root";

beforeEach(() => {
  localStorage.clear();
  // No agent usage: only manual trackers can fill a slot.
  vi.stubGlobal(
    "fetch",
    vi.fn(() => Promise.reject(new Error("offline"))),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const root = domRoot();

const button = (text: string) => [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text);

describe("the agent resets widget", () => {
  it("pins a slot to a manual tracker, starts it at once, and stores the pin", async () => {
    await act(async () => render(<AgentResetsWidget appMode="live" usage={{}} visible />, root()));
    expect(root().textContent).toContain("NO GROUNDED WINDOW");
    await act(async () => document.querySelector<HTMLButtonElement>('[aria-label="Configure reset slots"]')?.click());
    const dialog = document.querySelector('[role="dialog"]');
    expect(dialog?.getAttribute("aria-label")).toBe("Agent reset slot sources");
    await act(async () => [...(dialog?.querySelectorAll("button") ?? [])].find((b) => b.textContent === "CODEX")?.click());
    expect(JSON.parse(localStorage.getItem(PINS_KEY) ?? "{}")).toEqual({ session: "codex", weekly: "auto" });
    expect(root().textContent).toContain("AGENT RESETS · PINNED");
    expect(root().textContent).toContain("MANUAL· CODEX · idle");
    await act(async () => button("START 5H")?.click());
    expect(root().textContent).toContain("MANUAL · PINNED");
    expect(root().textContent).toMatch(/4h 59m|5h 00m/);
    await act(async () => button("STOP")?.click());
    expect(button("START 5H")).toBeTruthy();
  });

  it("closes the popover on Escape", async () => {
    await act(async () => render(<AgentResetsWidget appMode="live" usage={{}} visible />, root()));
    await act(async () => document.querySelector<HTMLButtonElement>('[aria-label="Configure reset slots"]')?.click());
    expect(document.querySelector('[role="dialog"]')).toBeTruthy();
    await act(async () => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  // The clock is read every second; only a countdown follows it.
  it.each([
    ["live, no usage and no tracker: both slots idle", 0, "live"],
    ["showcase: the demo countdowns", 10, "showcase"],
  ])("%s: draws again %i times in 10 s", async (_, renders, appMode) => {
    vi.useFakeTimers();
    try {
      await act(async () => render(<AgentResetsWidget appMode={appMode} usage={{}} visible />, root()));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(500);
      });
      const counts = countRenders();
      for (let i = 0; i < 10; i++)
        await act(async () => {
          await vi.advanceTimersByTimeAsync(1000);
        });
      counts.stop();
      expect(counts.of("AgentResetsWidget")).toBe(renders);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a countdown started after a long idle counts from the time it starts", async () => {
    vi.useFakeTimers();
    try {
      localStorage.setItem(PINS_KEY, JSON.stringify({ session: "codex", weekly: "auto" }));
      await act(async () => render(<AgentResetsWidget appMode="live" usage={{}} visible />, root()));
      expect(root().textContent).toContain("MANUAL· CODEX · idle");
      for (let i = 0; i < 8; i++)
        await act(async () => {
          await vi.advanceTimersByTimeAsync(15_000);
        });
      await act(async () => button("START 5H")?.click());
      expect(root().textContent).toMatch(/4h 59m|5h 00m/);
    } finally {
      vi.useRealTimers();
    }
  });
});
