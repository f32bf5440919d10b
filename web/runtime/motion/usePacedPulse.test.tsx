// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installFrameFakes, type FrameFakes } from "../../tests/unit-support/frame-fakes";
import { CPU_PAINT_FRAME_MS } from "./paced-frames";
import { usePacedPulse } from "./usePacedPulse";
import { domRoot } from "../../tests/unit-support/dom-root";

let frames: FrameFakes;

function Dot({ active }: { active: boolean }) {
  return <span data-raised={String(usePacedPulse(active))} />;
}

const raised = () => root().querySelector("span")?.dataset.raised;
const show = (active: boolean) => act(() => render(<Dot active={active} />, root()));
// On to the next paced frame: its timer, then the frame it asks for.
const nextPacedFrame = () =>
  act(() => {
    vi.advanceTimersByTime(CPU_PAINT_FRAME_MS);
    frames.run();
  });

function paintPath(path: "cpu" | "composited", reduced = false) {
  Object.assign(window, { __NATIVE_COMPOSITING__: path === "cpu" ? "off" : undefined });
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduced && query.includes("reduce"), addEventListener() {}, removeEventListener() {} }));
}

beforeEach(() => {
  vi.useFakeTimers();
  frames = installFrameFakes();
});

afterEach(() => {
  frames.remove();
  delete (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const root = domRoot();

describe("a paced pulse", () => {
  it("where the views paint on the CPU is raised from the render that starts it, then in every other paced frame, and settles when it ends", async () => {
    paintPath("cpu");
    await show(true);
    const steps = [raised()];
    for (let i = 0; i < 4; i++) {
      await nextPacedFrame();
      steps.push(raised());
    }
    expect(steps).toEqual(["true", "false", "true", "false", "true"]);
    await show(false);
    expect(raised()).toBe("false");
    await nextPacedFrame();
    expect(frames.pending()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ["where the views composite (the CSS animation plays)", "composited" as const, false],
    ["with reduced motion", "cpu" as const, true],
  ])("%s never steps", async (_, path, reduced) => {
    paintPath(path, reduced);
    await show(true);
    for (let i = 0; i < 3; i++) {
      expect(raised()).toBe("false");
      await nextPacedFrame();
    }
    expect(frames.pending()).toBe(0);
  });
});
