// Frames for motion drawn for show. Where views composite, every animation
// frame; where they paint on the CPU, each frame repaints everything over
// and under the drawing, so there at most two a second (see the ambient
// field's figures in main/ambient/field-loop.ts). Frames come from
// the engine's animation frames, which a page nobody can see does not get;
// on a paced path a timer asks for the frame only once the next one is due.
//
// Paced frames fall due on one grid of the page's clock (every multiple of
// the pace), so every paced drawing of a page (the ambient field and a
// view's own canvas) draws in the same animation frame and the engine
// repaints the window once for all of them, not once for each.
import { cpuPainted } from "./motion";

export const DISPLAY_FRAME_MS = 1000 / 60;
export const CPU_PAINT_FRAME_MS = 500;

export function showFrameMs(win: Window = window): number {
  return cpuPainted(win) ? CPU_PAINT_FRAME_MS : 0;
}

// The next point of the pace's grid at least about a pace after `now`.
function nextDue(now: number, frameMs: number): number {
  return Math.ceil((now + frameMs - DISPLAY_FRAME_MS) / frameMs) * frameMs;
}

// The first point of the pace's grid at or after `at`.
export function gridPointAtOrAfter(at: number, frameMs: number): number {
  return Math.ceil(at / frameMs) * frameMs;
}

// Calls `frame` with the animation frame's time, every `frameMs` at most
// (0: on every animation frame), until the returned stop is called.
export function runPacedFrames(frame: (now: number) => void, frameMs: number = showFrameMs(), win: Window = window): () => void {
  let request = 0;
  let timer: number | undefined;
  let due: number | null = null;
  const tick = (now: number) => {
    request = 0;
    // The timer asks for the frame half a display frame before it is due,
    // so the display's next frame lands on the grid point on average; only
    // a frame more than a whole display frame early (a timer the engine ran
    // ahead of time) waits for the one after. Each frame asked for and not
    // drawn wakes the page and the shell for nothing.
    if (due !== null && now < due - DISPLAY_FRAME_MS) {
      request = win.requestAnimationFrame(tick);
      return;
    }
    frame(now);
    if (frameMs <= 0) {
      request = win.requestAnimationFrame(tick);
      return;
    }
    due = nextDue(now, frameMs);
    timer = win.setTimeout(
      () => {
        timer = undefined;
        request = win.requestAnimationFrame(tick);
      },
      Math.max(0, due - DISPLAY_FRAME_MS / 2 - now),
    );
  };
  request = win.requestAnimationFrame(tick);
  return () => {
    if (request) win.cancelAnimationFrame(request);
    if (timer !== undefined) win.clearTimeout(timer);
    request = 0;
    timer = undefined;
  };
}
