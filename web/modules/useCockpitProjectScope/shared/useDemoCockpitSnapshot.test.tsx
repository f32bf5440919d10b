// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { DEMO_REBUILD_MS, useDemoCockpitSnapshot } from "./useDemoCockpitSnapshot";
import { domRoot } from "../../../tests/unit-support/dom-root";

let visibility: DocumentVisibilityState = "visible";
const snapshots: unknown[] = [];

function Probe({ mode }: { mode: string }) {
  snapshots.push(useDemoCockpitSnapshot(mode, null));
  return null;
}

const showWindow = (state: DocumentVisibilityState) => {
  visibility = state;
  document.dispatchEvent(new Event("visibilitychange"));
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  snapshots.length = 0;
  visibility = "visible";
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const root = domRoot();

describe("the detached cockpits' demo snapshot", () => {
  it("is not rebuilt while the window is hidden, and is rebuilt at once when it shows", () => {
    act(() => render(<Probe mode="showcase" />, root()));
    const built = () => new Set(snapshots.filter((s) => s !== null)).size;
    expect(built()).toBe(1);
    act(() => {
      vi.advanceTimersByTime(DEMO_REBUILD_MS);
    });
    expect(built()).toBe(2);
    act(() => showWindow("hidden"));
    act(() => {
      vi.advanceTimersByTime(DEMO_REBUILD_MS * 4);
    });
    expect(built()).toBe(2);
    act(() => showWindow("visible"));
    expect(built()).toBe(3);
  });
});
