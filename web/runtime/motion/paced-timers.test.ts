import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_MS, fakeDisplay } from "../../tests/unit-support/fake-display";
import { CPU_PAINT_FRAME_MS, runPacedFrames } from "./paced-frames";
import { setPacedInterval, setPacedTimeout } from "./paced-timers";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A CPU-painted page drawing paced motion, and the display frame each paced
// timer's call ran in: a change made outside a frame is painted on its own.
function cpuPage(phaseMs: number) {
  const screen = fakeDisplay(phaseMs, { compositing: "off" });
  const drawn = new Set<number>();
  const stopField = runPacedFrames((now) => drawn.add(now), CPU_PAINT_FRAME_MS, screen.win);
  const calls: number[] = [];
  const frames: (number | null)[] = [];
  return {
    screen,
    drawn,
    calls,
    call: () => {
      calls.push(performance.now());
      frames.push(screen.inFrame());
    },
    // The calls made outside every frame the paced motion drew in.
    offFrames: () => frames.filter((frame) => frame === null || !drawn.has(frame)),
    stop: () => {
      stopField();
      screen.stop();
    },
  };
}

describe("paced timers where the views paint on the CPU", () => {
  it.each([
    [3000, 0, 0],
    [3000, 7, 1234],
    [5000, 13, 333],
    [1300, 4, 90],
    [2500, 9, 499],
  ])("an interval of %i ms (display %i ms out of step, started at %i ms) calls in frames the paced motion draws in", (ms, phase, startAt) => {
    const page = cpuPage(phase);
    vi.advanceTimersByTime(startAt);
    const stop = setPacedInterval(page.call, ms, page.screen.win);
    vi.advanceTimersByTime(30 * ms);
    stop();
    page.stop();

    expect(page.calls.length).toBeGreaterThanOrEqual(29);
    expect(page.offFrames()).toEqual([]);
  });

  it.each([
    [3000, 3000],
    [5000, 5000],
    [1300, 1300],
    [100, CPU_PAINT_FRAME_MS],
  ])("an interval of %i ms keeps its rate on average (one call a pace at most)", (ms, meanGap) => {
    const page = cpuPage(5);
    vi.advanceTimersByTime(777);
    const stop = setPacedInterval(page.call, ms, page.screen.win);
    vi.advanceTimersByTime(60_000);
    stop();
    page.stop();

    const gaps = page.calls.slice(1).map((at, i) => at - page.calls[i]);
    const mean = gaps.reduce((sum, gap) => sum + gap, 0) / gaps.length;
    expect(Math.abs(mean - meanGap)).toBeLessThan(0.03 * meanGap);
  });

  it.each([0, 100, 499, 500, 2500, 3001])("a timeout of %i ms calls at most a display frame early and a pace late, in a drawn frame", (ms) => {
    for (const startAt of [0, 61, 250, 488, 499]) {
      const page = cpuPage(3);
      vi.advanceTimersByTime(1000 + startAt);
      const setAt = performance.now();
      setPacedTimeout(page.call, ms, page.screen.win);
      vi.advanceTimersByTime(ms + 2 * CPU_PAINT_FRAME_MS);
      page.stop();

      expect(page.calls).toHaveLength(1);
      const late = page.calls[0] - (setAt + ms);
      expect(late).toBeGreaterThanOrEqual(-DISPLAY_MS);
      expect(late).toBeLessThanOrEqual(CPU_PAINT_FRAME_MS + DISPLAY_MS);
      expect(page.offFrames()).toEqual([]);
    }
  });

  it.each([3, 8, 14])("a timeout of whole paces set in a paced frame (display %i ms out of step) lands that many paces on", (phase) => {
    const screen = fakeDisplay(phase, { compositing: "off" });
    const frames: number[] = [];
    let setIn: number | null = null;
    let calledIn: number | null = null;
    const stopField = runPacedFrames(
      (now) => {
        frames.push(now);
        if (frames.length === 3) {
          setIn = now;
          setPacedTimeout(() => (calledIn = screen.inFrame()), 3 * CPU_PAINT_FRAME_MS, screen.win);
        }
      },
      CPU_PAINT_FRAME_MS,
      screen.win,
    );
    vi.advanceTimersByTime(10 * CPU_PAINT_FRAME_MS);
    stopField();
    screen.stop();
    expect(calledIn).not.toBeNull();
    expect(frames).toContain(calledIn);
    expect(Math.abs((calledIn as unknown as number) - (setIn as unknown as number) - 3 * CPU_PAINT_FRAME_MS)).toBeLessThan(DISPLAY_MS);
  });

  it("an interval held up far behind its times (a suspended timer) does not catch up on every frame", () => {
    const page = cpuPage(2);
    let holdUntil = 0;
    const win = Object.assign(Object.create(page.screen.win), {
      setTimeout: (fn: () => void, ms: number) => setTimeout(fn, Math.max(ms, holdUntil - performance.now())),
    }) as Window;
    const stop = setPacedInterval(page.call, 1000, win);
    vi.advanceTimersByTime(3000);
    holdUntil = performance.now() + 30_000;
    vi.advanceTimersByTime(30_000);
    const before = page.calls.length;
    vi.advanceTimersByTime(5000);
    stop();
    page.stop();
    expect(page.calls.length - before).toBeLessThanOrEqual(6);
  });

  it("a hidden page, which gets no animation frames, is called from the timer", () => {
    const screen = fakeDisplay(0, { compositing: "off" });
    screen.hide(true);
    const calls: number[] = [];
    const stopInterval = setPacedInterval(() => calls.push(performance.now()), 3000, screen.win);
    let timedOut = false;
    setPacedTimeout(() => (timedOut = true), 1000, screen.win);
    vi.advanceTimersByTime(30_000);
    stopInterval();
    screen.stop();
    expect(calls).toHaveLength(10);
    expect(timedOut).toBe(true);
  });

  // No paced motion draws under reduced motion: a frame asked for there is
  // one the page would not otherwise draw, and each wakes the page and the shell.
  it.each([
    [1000, 100],
    [3000, 1000],
    [5000, 2500],
  ])("under reduced motion an interval of %i ms and a timeout of %i ms are the plain timers, asking for no frame", (ms, timeoutMs) => {
    const screen = fakeDisplay(4, { compositing: "off" });
    screen.reduce(true);
    vi.advanceTimersByTime(333);
    const calls: number[] = [];
    const timeouts: number[] = [];
    const stop = setPacedInterval(() => calls.push(performance.now() - 333), ms, screen.win);
    setPacedTimeout(() => timeouts.push(performance.now() - 333), timeoutMs, screen.win);
    vi.advanceTimersByTime(10 * ms);
    stop();
    screen.stop();
    expect(calls).toEqual(Array.from({ length: 10 }, (_, i) => ms * (i + 1)));
    expect(timeouts).toEqual([timeoutMs]);
    expect(screen.asked()).toBe(0);
  });

  it("an interval set while motion was on calls from its timer once reduced motion is asked, and from frames again after", () => {
    const screen = fakeDisplay(0, { compositing: "off" });
    const calls: (number | null)[] = [];
    const stop = setPacedInterval(() => calls.push(screen.inFrame()), 1000, screen.win);
    vi.advanceTimersByTime(5000);
    expect(calls).toHaveLength(5);
    expect(calls.every((frame) => frame !== null)).toBe(true);

    screen.reduce(true);
    const askedBefore = screen.asked();
    vi.advanceTimersByTime(10_000);
    expect(calls).toHaveLength(15);
    expect(calls.slice(5).every((frame) => frame === null)).toBe(true);
    expect(screen.asked()).toBe(askedBefore);

    screen.reduce(false);
    vi.advanceTimersByTime(5000);
    stop();
    screen.stop();
    expect(calls).toHaveLength(20);
    expect(calls.slice(15).every((frame) => frame !== null)).toBe(true);
  });

  it("leave no timer and no frame request once stopped, even between their timer and their frame", () => {
    const screen = fakeDisplay(0, { compositing: "off" });
    let calls = 0;
    const stops = [setPacedInterval(() => calls++, 3000, screen.win), setPacedTimeout(() => calls++, 3000, screen.win)];
    // On to the moment their timers have asked for their frame.
    for (let ms = 0; ms < 3100 && screen.pending() === 0; ms++) vi.advanceTimersByTime(1);
    expect(screen.pending()).toBeGreaterThan(0);
    for (const stop of stops) stop();
    screen.stop();
    expect(vi.getTimerCount()).toBe(0);
    expect(screen.pending()).toBe(0);
    expect(calls).toBe(0);
  });

  it("an interval stopped from its own call is not called again", () => {
    const page = cpuPage(0);
    let calls = 0;
    const stop = setPacedInterval(
      () => {
        calls++;
        stop();
      },
      1000,
      page.screen.win,
    );
    vi.advanceTimersByTime(10_000);
    page.stop();
    expect(calls).toBe(1);
  });
});

describe("paced timers where the views composite", () => {
  it("are the plain timers", () => {
    const screen = fakeDisplay(0);
    const calls: number[] = [];
    const timeouts: number[] = [];
    const stop = setPacedInterval(() => calls.push(performance.now()), 1300, screen.win);
    setPacedTimeout(() => timeouts.push(performance.now()), 100, screen.win);
    vi.advanceTimersByTime(13_000);
    stop();
    screen.stop();
    expect(calls).toEqual(Array.from({ length: 10 }, (_, i) => 1300 * (i + 1)));
    expect(timeouts).toEqual([100]);
    expect(screen.asked()).toBe(0);
  });
});
