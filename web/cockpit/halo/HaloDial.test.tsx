// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "preact/test-utils";
import { CPU_PAINT_FRAME_MS } from "../../runtime/index";
import { render } from "preact";
import { framesThroughCover, installFrameFakes, type FrameFakes } from "../../tests/unit-support/frame-fakes";
import { installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import { HaloDial, type DialSlot } from "./HaloDial";

let fakes: PageFakes;
let frames: FrameFakes;

const ARMED: DialSlot = {
  shortLabel: "BUDGET",
  reading: { kind: "armed", ratio: 0.4, display: "40%", subLabel: "", tone: "#22C55E", available: true, dimmed: false, title: "Budget 40%" },
};

beforeEach(() => {
  fakes = installPageFakes();
  frames = installFrameFakes();
});

afterEach(() => {
  removePageFakes(fakes);
  frames.remove();
});

describe("the HALO dial's breathing", () => {
  it("asks for no frame while other windows fully cover the window, and breathes again once uncovered", async () => {
    const mount = () => render(<HaloDial slots={[ARMED]} size={160} live={false} hovered={false} />, fakes.root);
    expect(await framesThroughCover(frames, mount)).toEqual([1, 0, 1]);
  });

  it("breathes only at the paced rate where the views paint on the CPU", async () => {
    Object.assign(window, { __NATIVE_COMPOSITING__: "off" });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => {
        render(<HaloDial slots={[ARMED]} size={160} live={false} hovered={false} />, fakes.root);
      });
      await act(async () => frames.run());
      expect(frames.pending()).toBe(0);
      // The next frame falls due on the page clock's grid of the pace.
      await act(async () => {
        vi.advanceTimersByTime(2 * CPU_PAINT_FRAME_MS);
      });
      expect(frames.pending()).toBe(1);
    } finally {
      vi.useRealTimers();
      delete (window as unknown as Record<string, unknown>).__NATIVE_COMPOSITING__;
    }
  });
});
