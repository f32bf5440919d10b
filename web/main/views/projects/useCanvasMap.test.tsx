// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { render } from "preact";
import { framesThroughCover, installFrameFakes, type FrameFakes } from "../../../tests/unit-support/frame-fakes";
import { installPageFakes, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
import { useCanvasMap } from "./useCanvasMap";

let fakes: PageFakes;
let frames: FrameFakes;

function CanvasMapHost() {
  const map = useCanvasMap(() => {}, "");
  return (
    <div ref={map.boxRef}>
      <canvas ref={map.canvasRef} />
    </div>
  );
}

beforeEach(() => {
  fakes = installPageFakes();
  frames = installFrameFakes();
});

afterEach(() => {
  removePageFakes(fakes);
  frames.remove();
});

describe("a Projects canvas map", () => {
  it("asks for no frame while other windows fully cover the window, and draws again once uncovered", async () => {
    expect(await framesThroughCover(frames, () => render(<CanvasMapHost />, fakes.root))).toEqual([1, 0, 1]);
  });
});
