// Frames for motion drawn for show. Where views composite, every animation
// frame; where they paint on the CPU, each frame repaints everything over
// and under the drawing, so there at most eight a second. Frames come from
// the engine's animation frames, which a page nobody can see does not get;
// on a paced path a timer asks for the frame only once the next one is due.
import { cpuPainted } from "./motion";

const DISPLAY_FRAME_MS = 1000 / 60;
export const CPU_PAINT_FRAME_MS = 125;

export function showFrameMs(win: Window = window): number {
  return cpuPainted(win) ? CPU_PAINT_FRAME_MS : 0;
}

// Calls `frame` with the animation frame's time, every `frameMs` at most
// (0: on every animation frame), until the returned stop is called.
export function runPacedFrames(frame: (now: number) => void, frameMs: number = showFrameMs(), win: Window = window): () => void {
  let request = 0;
  let timer: number | undefined;
  let last: number | null = null;
  const tick = (now: number) => {
    request = 0;
    // The timer wakes a display frame early; a frame that still comes
    // before the next one is due waits for the one after.
    if (last !== null && now - last < frameMs - DISPLAY_FRAME_MS / 2) {
      request = win.requestAnimationFrame(tick);
      return;
    }
    last = now;
    frame(now);
    if (frameMs <= 0) {
      request = win.requestAnimationFrame(tick);
      return;
    }
    timer = win.setTimeout(
      () => {
        timer = undefined;
        request = win.requestAnimationFrame(tick);
      },
      Math.max(0, frameMs - DISPLAY_FRAME_MS),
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
