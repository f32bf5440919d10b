import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_MS, fakeDisplay as display } from "../../tests/unit-support/fake-display";
import { CPU_PAINT_FRAME_MS, runPacedFrames } from "./paced-frames";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("paced frames", () => {
  it.each([0, 3, 8, 13])("draw at the pace on average and ask for no frame they do not draw (display %i ms out of step)", (phase) => {
    const screen = display(phase);
    const drawn: number[] = [];
    const stop = runPacedFrames((now) => drawn.push(now), CPU_PAINT_FRAME_MS, screen.win);
    vi.advanceTimersByTime(80 * CPU_PAINT_FRAME_MS);
    stop();
    screen.stop();

    const gaps = drawn.slice(1).map((at, i) => at - drawn[i]);
    const mean = gaps.reduce((sum, gap) => sum + gap, 0) / gaps.length;
    expect(mean / CPU_PAINT_FRAME_MS).toBeGreaterThan(0.9);
    expect(mean / CPU_PAINT_FRAME_MS).toBeLessThan(1.1);
    // A frame is due a pace after the last one at the latest display frame
    // before it, and drawn within a display frame of being due.
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(CPU_PAINT_FRAME_MS - 2 * DISPLAY_MS);
    // One frame asked for per frame drawn, plus the one still pending.
    expect(screen.asked()).toBeLessThanOrEqual(drawn.length + 1);
  });

  it("on the composited path draws on every display frame", () => {
    const screen = display(0);
    const drawn: number[] = [];
    const stop = runPacedFrames((now) => drawn.push(now), 0, screen.win);
    vi.advanceTimersByTime(1000);
    stop();
    screen.stop();
    expect(drawn.length).toBeGreaterThanOrEqual(58);
  });

  it("leaves no timer and no frame request once stopped", () => {
    const screen = display(0);
    const stop = runPacedFrames(() => {}, CPU_PAINT_FRAME_MS, screen.win);
    vi.advanceTimersByTime(400);
    stop();
    screen.stop();
    expect(vi.getTimerCount()).toBe(0);
    expect(screen.pending()).toBe(0);
  });
});

describe("paced drawings of one page", () => {
  it("draw in the same animation frames, whenever each started", () => {
    const screen = display(5);
    const first: number[] = [];
    const second: number[] = [];
    const stopFirst = runPacedFrames((now) => first.push(now), CPU_PAINT_FRAME_MS, screen.win);
    vi.advanceTimersByTime(2.3 * CPU_PAINT_FRAME_MS);
    const stopSecond = runPacedFrames((now) => second.push(now), CPU_PAINT_FRAME_MS, screen.win);
    vi.advanceTimersByTime(24 * CPU_PAINT_FRAME_MS);
    stopFirst();
    stopSecond();
    screen.stop();

    // The second one's first frame comes at once; from its next one on, each
    // lands in a frame the first one draws in too.
    const shared = new Set(first);
    const later = second.slice(1);
    expect(later.length).toBeGreaterThan(20);
    expect(later.filter((at) => !shared.has(at))).toEqual([]);
  });
});
