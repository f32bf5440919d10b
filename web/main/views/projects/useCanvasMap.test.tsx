// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
import { useCanvasMap } from "./useCanvasMap";

let fakes: PageFakes;
let frames: Map<number, FrameRequestCallback>;
let obscure: ((payload: unknown) => void) | null;

function CanvasMapHost() {
  const map = useCanvasMap(() => {}, "");
  return (
    <div ref={map.boxRef}>
      <canvas ref={map.canvasRef} />
    </div>
  );
}

// Runs the frames asked for so far; the loop asks for the next one itself.
function runFrames() {
  const due = [...frames.values()];
  frames.clear();
  for (const f of due) f(performance.now());
}

beforeEach(() => {
  fakes = installPageFakes();
  frames = new Map();
  let next = 0;
  vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => {
    frames.set(++next, f);
    return next;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  obscure = null;
  Object.assign(window, {
    __NATIVE_BRIDGE__: {
      listen: async (event: string, handler: (payload: unknown) => void) => {
        if (event === "platform://window-obscured") obscure = handler;
        return () => {};
      },
    },
  });
});

afterEach(() => {
  removePageFakes(fakes);
  delete (window as unknown as Record<string, unknown>).__NATIVE_BRIDGE__;
});

describe("a Projects canvas map", () => {
  it("asks for no frame while other windows fully cover the window, and draws again once uncovered", async () => {
    await act(async () => {
      render(<CanvasMapHost />, fakes.root);
    });
    runFrames();
    expect(frames.size).toBe(1);

    await act(async () => obscure!({ obscured: true }));
    runFrames();
    expect(frames.size).toBe(0);

    await act(async () => obscure!({ obscured: false }));
    expect(frames.size).toBe(1);
  });
});
