// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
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
});
