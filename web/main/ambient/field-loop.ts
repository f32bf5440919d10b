// Runs the ambient field on its canvas: sizes the backing store to the
// window, advances the particles by the time that passed since the last
// frame, and draws only while motion is on. A hidden, minimised or covered
// page draws nothing and keeps no timer; under reduced motion the field is
// one still frame, drawn again only when the window is resized.
//
// Where the views paint on the CPU, each frame of this full-window canvas
// repaints the whole window (everything over it included), so there the
// field draws a half-size backing store, scaled up by the page, twice a
// second. The cost follows the repainted area times the rate: a bare
// one-window program drawing only this field with compositing off costs
// 82-95 % of a core at full size on every frame and 16-26 % at half size
// and eight frames a second; the main window over its views cost 22-40 %
// at eight and 7-9 % at two. The drift speed is the same at any rate, and
// the slowest particles hardly seem to step; the fastest move at most
// about 4 px a frame at two.
import { CPU_PAINT_FRAME_MS, cpuPainted, runPacedFrames, watchMotion, type MotionState } from "../../runtime/index";
import { FRAME_MS, makeParticles, stepParticle, type Particle } from "./particles";

export interface FieldPace {
  scale: number; // backing-store pixels per CSS pixel
  frameMs: number; // least time between drawn frames; 0 draws on every animation frame
}

export const FULL_PACE: FieldPace = { scale: 1, frameMs: 0 };
export const CPU_PAINT_PACE: FieldPace = { scale: 0.5, frameMs: CPU_PAINT_FRAME_MS };

// After a stall (a long task, a suspended process) the field goes on from
// where it was instead of leaping.
const MAX_STEP_FRAMES = 60;

export interface FieldSurface {
  // Sets the backing store for a window of this CSS size.
  size(width: number, height: number, scale: number): void;
  // Draws the particles, in CSS pixels, onto a cleared backing store.
  draw(list: readonly Particle[], width: number, height: number): void;
}

export interface FieldOptions {
  win?: Window;
  doc?: Document;
  pace?: FieldPace;
  random?: () => number;
}

export function fieldPace(win: Window = window): FieldPace {
  return cpuPainted(win) ? CPU_PAINT_PACE : FULL_PACE;
}

// Starts the field; returns its stop.
export function startAmbientField(surface: FieldSurface, options: FieldOptions = {}): () => void {
  const win = options.win ?? window;
  const doc = options.doc ?? document;
  const pace = options.pace ?? fieldPace(win);
  let width = 0;
  let height = 0;
  const resize = () => {
    width = win.innerWidth;
    height = win.innerHeight;
    surface.size(width, height, pace.scale);
  };
  resize();
  const list = makeParticles(width, height, options.random);
  const draw = () => surface.draw(list, width, height);

  const run = (): (() => void) => {
    let last: number | null = null;
    return runPacedFrames(
      (now) => {
        const frames = last === null ? 0 : Math.min(MAX_STEP_FRAMES, Math.max(0, (now - last) / FRAME_MS));
        last = now;
        for (const p of list) stepParticle(p, width, height, frames);
        draw();
      },
      pace.frameMs,
      win,
    );
  };

  let motion: MotionState = "hidden";
  let stopRun = () => {};
  const stopWatch = watchMotion(
    (state) => {
      motion = state;
      stopRun();
      stopRun = state === "on" ? run() : () => {};
      if (state === "reduced") draw();
    },
    doc,
    win,
  );
  // A new backing store starts blank: a running field fills it at its next
  // frame, a still one is drawn again at once.
  const onResize = () => {
    resize();
    if (motion === "reduced") draw();
  };
  win.addEventListener("resize", onResize);
  return () => {
    stopWatch();
    stopRun();
    win.removeEventListener("resize", onResize);
  };
}
