import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CPU_PAINT_PACE, FULL_PACE, startAmbientField, type FieldSurface } from "./field-loop";
import { FRAME_MS, type Particle } from "./particles";

// A window whose size, paint path, visibility and reduced-motion preference
// the test sets; its animation frames come every 60th of a second of the
// fake clock, and not at all while the page is hidden, as in the engine.
function fakeWindow(compositing?: string) {
  let visibility: DocumentVisibilityState = "visible";
  let reduced = false;
  const listeners = new Map<string, Set<() => void>>();
  const on = (type: string, fn: () => void) => listeners.set(type, (listeners.get(type) ?? new Set()).add(fn));
  const off = (type: string, fn: () => void) => listeners.get(type)?.delete(fn);
  const fire = (type: string) => [...(listeners.get(type) ?? [])].forEach((fn) => fn());
  const frames = new Map<number, () => void>();
  let nextFrame = 1;
  const win = {
    innerWidth: 4000,
    innerHeight: 3000,
    __NATIVE_COMPOSITING__: compositing,
    addEventListener: on,
    removeEventListener: off,
    matchMedia: () => ({
      get matches() {
        return reduced;
      },
      addEventListener: (_: string, fn: () => void) => on("motion", fn),
      removeEventListener: (_: string, fn: () => void) => off("motion", fn),
    }),
    setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
    clearTimeout: (id: number) => clearTimeout(id),
    requestAnimationFrame: (fn: (now: number) => void) => {
      const id = nextFrame++;
      frames.set(id, () => fn(performance.now()));
      return id;
    },
    cancelAnimationFrame: (id: number) => frames.delete(id),
  } as unknown as Window;
  const doc = {
    get visibilityState() {
      return visibility;
    },
    addEventListener: on,
    removeEventListener: off,
  } as unknown as Document;
  // The engine's display clock: runs the frames asked for, while the page shows.
  const display = setInterval(() => {
    if (visibility === "hidden") return;
    const due = [...frames.values()];
    frames.clear();
    due.forEach((fn) => fn());
  }, FRAME_MS);
  return {
    win,
    doc,
    pendingFrames: () => frames.size,
    stopDisplay: () => clearInterval(display),
    setVisibility(next: DocumentVisibilityState) {
      visibility = next;
      fire("visibilitychange");
    },
    setReduced(next: boolean) {
      reduced = next;
      fire("motion");
    },
    resize: () => fire("resize"),
  };
}

// A surface that records each backing store it is given and each drawn frame.
function recordingSurface() {
  const sizes: Array<[number, number]> = [];
  const draws: { at: number; positions: Array<[number, number]>; particles: readonly Particle[] }[] = [];
  const surface: FieldSurface = {
    size: (width, height) => sizes.push([width, height]),
    draw: (list) => draws.push({ at: performance.now(), positions: list.map((p) => [p.x, p.y]), particles: list }),
  };
  return { surface, sizes, draws };
}

function seeded() {
  let seed = 7;
  return () => {
    seed = (seed * 16807) % 2147483647;
    return seed / 2147483647;
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("ambient field loop", () => {
  it.each([
    ["composited", undefined, FULL_PACE],
    ["painted on the CPU", "off", CPU_PAINT_PACE],
  ])("a %s window drifts at the per-frame speed of 60 frames a second at its own pace, on a backing store of its size", (_, compositing, pace) => {
    const page = fakeWindow(compositing);
    const { surface, sizes, draws } = recordingSurface();
    const stop = startAmbientField(surface, { win: page.win, doc: page.doc, random: seeded() });
    vi.advanceTimersByTime(3000);
    stop();
    page.stopDisplay();

    expect(sizes).toEqual([[4000, 3000]]);
    // Frames come on the display's ticks, so a paced gap is the pace rounded to a tick.
    const gaps = draws.slice(1).map((d, i) => d.at - draws[i].at);
    const meanGap = gaps.reduce((sum, gap) => sum + gap, 0) / gaps.length;
    expect(meanGap / Math.max(pace.frameMs, FRAME_MS)).toBeGreaterThan(0.9);
    expect(meanGap / Math.max(pace.frameMs, FRAME_MS)).toBeLessThan(1.1);
    // Far from every edge nothing wraps: each particle has moved its
    // velocity times the 60 fps frames that fit in the time between the
    // first and the last drawn frame.
    const first = draws[0];
    const last = draws[draws.length - 1];
    const elapsedFrames = (last.at - first.at) / FRAME_MS;
    last.particles.forEach((p, i) => {
      const [x0, y0] = first.positions[i];
      const [x1, y1] = last.positions[i];
      if (x0 < 20 || x0 > 3980 || y0 < 20 || y0 > 2980) return;
      expect(x1 - x0).toBeCloseTo(p.vx * elapsedFrames, 6);
      expect(y1 - y0).toBeCloseTo(p.vy * elapsedFrames, 6);
    });
  });

  it("draws nothing and keeps no timer or frame request while the page is hidden", () => {
    const page = fakeWindow("off");
    const { surface, draws } = recordingSurface();
    page.setVisibility("hidden");
    const stop = startAmbientField(surface, { win: page.win, doc: page.doc, random: seeded() });
    page.stopDisplay();
    expect(vi.getTimerCount()).toBe(0);
    expect(page.pendingFrames()).toBe(0);
    expect(draws).toHaveLength(0);
    stop();
  });

  it("stops drawing when the page is hidden and goes on from where it was when it shows again", () => {
    const page = fakeWindow("off");
    const { surface, draws } = recordingSurface();
    const stop = startAmbientField(surface, { win: page.win, doc: page.doc, random: seeded() });
    vi.advanceTimersByTime(1000);
    page.setVisibility("hidden");
    const drawn = draws.length;
    const before = draws[drawn - 1].positions;
    vi.advanceTimersByTime(60_000);
    expect(draws).toHaveLength(drawn);
    expect(page.pendingFrames()).toBe(0);
    page.setVisibility("visible");
    vi.advanceTimersByTime(FRAME_MS * 2);
    expect(draws.length).toBe(drawn + 1);
    // A minute hidden is no leap: the first frame back draws the field as it was.
    expect(draws[drawn].positions).toEqual(before);
    stop();
    page.stopDisplay();
  });

  it("draws one still frame under reduced motion, again only when the window is resized", () => {
    const page = fakeWindow();
    const { surface, sizes, draws } = recordingSurface();
    page.setReduced(true);
    const stop = startAmbientField(surface, { win: page.win, doc: page.doc, random: seeded() });
    page.stopDisplay();
    expect(draws).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
    expect(page.pendingFrames()).toBe(0);
    page.resize();
    expect(sizes).toHaveLength(2);
    expect(draws).toHaveLength(2);
    expect(draws[1].positions).toEqual(draws[0].positions);
    stop();
  });

  it("starts drifting when reduced motion is no longer asked, and lets go of the window when stopped", () => {
    const page = fakeWindow();
    const { surface, draws } = recordingSurface();
    page.setReduced(true);
    const stop = startAmbientField(surface, { win: page.win, doc: page.doc, random: seeded() });
    page.setReduced(false);
    vi.advanceTimersByTime(500);
    expect(draws.length).toBeGreaterThan(20);
    expect(draws[draws.length - 1].positions).not.toEqual(draws[0].positions);
    stop();
    const drawn = draws.length;
    vi.advanceTimersByTime(500);
    page.resize();
    expect(draws).toHaveLength(drawn);
    page.stopDisplay();
  });
});
