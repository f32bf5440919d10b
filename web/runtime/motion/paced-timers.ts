// Timers whose callbacks change what the page shows (a ticking figure, a
// demo step, a glow that ends). Where the views paint on the CPU, a change
// made at an arbitrary moment is a repaint of its own, and every repaint
// repaints the full-window field under it; the same change made in the
// animation frame the paced motion draws in anyway (paced-frames.ts) costs
// nothing more than its own drawing. These timers fire there: at the first
// point of the paced grid at or after the time asked for, inside that grid
// point's animation frame. So a paced timer fires at most a display frame
// earlier than a plain one and at most a pace later, and an interval keeps
// its rate on average (at most one call a pace).
// Where views composite they are the plain timers.
//
// A page nobody can see gets no animation frames; there the callback runs
// from the timer itself. Under reduced motion no paced motion draws, so there
// is no frame to join: the frame a timer would ask for is one the page would
// not otherwise draw, and a call that changes nothing still costs the page
// and the shell that frame. There they are the plain timers, and one already
// running calls from its timer. Without a page (unit tests under node) they
// are the plain timers too.
import { motionState } from "./motion";
import { DISPLAY_FRAME_MS, gridPointAtOrAfter, showFrameMs } from "./paced-frames";

export type StopTimer = () => void;

interface Pacing {
  win: Window;
  frameMs: number;
}

const motionOf = (win: Window) => (win.document === undefined ? "on" : motionState(win.document, win));
// No paced motion draws on this page now: it is hidden or asks for reduced motion.
const nothingPaced = (win: Window) => motionOf(win) !== "on";

function pacing(win: Window): Pacing | null {
  const frameMs = showFrameMs(win);
  return frameMs > 0 && motionOf(win) !== "reduced" ? { win, frameMs } : null;
}

// The page's window, or under node the global scope with its plain timers.
const pageWindow = () => globalThis as unknown as Window;

// Runs `fn` in the animation frame of the grid point `due`, or from the
// timer when nothing paced draws; returns the cancel.
function atGridPoint({ win }: Pacing, due: number, fn: () => void): StopTimer {
  let request = 0;
  const frame = (now: number) => {
    request = 0;
    // The same rule the paced frames follow, so both land in one frame.
    if (now < due - DISPLAY_FRAME_MS) {
      request = win.requestAnimationFrame(frame);
      return;
    }
    fn();
  };
  let timer: number | undefined = win.setTimeout(
    () => {
      timer = undefined;
      if (nothingPaced(win)) fn();
      else request = win.requestAnimationFrame(frame);
    },
    Math.max(0, due - DISPLAY_FRAME_MS / 2 - win.performance.now()),
  );
  return () => {
    if (timer !== undefined) win.clearTimeout(timer);
    if (request) win.cancelAnimationFrame(request);
    timer = undefined;
    request = 0;
  };
}

// The grid point for a call wanted at `at`: the first at or after it, less
// a display frame (a paced frame's own time is up to a frame past its point,
// so a timer of a whole number of paces set in one lands on a point, not on
// the one after), whose frame is not already asked for (the paced frames ask
// half a display frame ahead), so the call joins that frame.
function pointFor({ win, frameMs }: Pacing, at: number): number {
  return gridPointAtOrAfter(Math.max(at - DISPLAY_FRAME_MS, win.performance.now() + DISPLAY_FRAME_MS / 2), frameMs);
}

// Calls `fn` once, `ms` from now or at the next paced frame after that.
export function setPacedTimeout(fn: () => void, ms: number, win: Window = pageWindow()): StopTimer {
  const paced = pacing(win);
  if (!paced) {
    const timer = win.setTimeout(fn, ms);
    return () => win.clearTimeout(timer);
  }
  return atGridPoint(paced, pointFor(paced, win.performance.now() + ms), fn);
}

// Calls `fn` every `ms`, each call at the paced frame at or after its time,
// one call a frame at most. The times follow from the start, so a call a
// frame late does not move the later ones; a call more than a whole interval
// behind (a throttled timer, an interval shorter than the pace) starts the
// count again from then rather than calling in every frame to catch up.
export function setPacedInterval(fn: () => void, ms: number, win: Window = pageWindow()): StopTimer {
  const paced = pacing(win);
  if (!paced) {
    const timer = win.setInterval(fn, ms);
    return () => win.clearInterval(timer);
  }
  let stopped = false;
  let wanted = win.performance.now();
  let point = Number.NEGATIVE_INFINITY;
  let cancel: StopTimer = () => {};
  const schedule = () => {
    const now = win.performance.now();
    wanted += ms;
    if (wanted < now - ms) wanted = now;
    point = Math.max(pointFor(paced, wanted), point + paced.frameMs);
    cancel = atGridPoint(paced, point, () => {
      if (stopped) return;
      schedule();
      fn();
    });
  };
  schedule();
  return () => {
    stopped = true;
    cancel();
  };
}

// The interval pair a polling loop takes (visible-polling.ts), paced: for a
// loop whose every call changes what the page shows.
export const pacedIntervals = {
  setIntervalFn: (fn: () => void, ms: number): unknown => setPacedInterval(fn, ms),
  clearIntervalFn: (handle: unknown): void => (handle as StopTimer)(),
};
