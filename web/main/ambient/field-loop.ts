// Runs the ambient field on its canvas: sizes the backing store to the
// window, advances the particles by the time that passed since the last
// frame, and draws only while motion is on. A hidden, minimised or covered
// page draws nothing and keeps no timer; under reduced motion the field is
// one still frame, drawn again only when the window is resized.
//
// Where the views paint on the CPU, each frame of this full-window canvas
// repaints the whole window (everything over it included), so there the
// field draws twice a second. The cost follows the repainted area times the
// rate: a bare one-window program drawing only this field with compositing
// off costs 82-95 % of a core on every frame; the main window over its views
// cost 22-40 % at eight frames a second and 7-9 % at two. The backing store
// stays at the window's size there too: one scaled up from half size is
// cheaper to draw but dearer to paint, as the engine filters it up to the
// window on every repaint of any area over it (the bare program drawing
// twenty frames a second: 39 % of a core at half size, 35 % at full). The
// drift speed is the same at any rate, and the slowest particles hardly seem
// to step; the fastest move at most about 4 px a frame at two.
import { CPU_PAINT_FRAME_MS, cpuPainted, runPacedFrames, watchMotion, type MotionState } from "../../runtime/index";
import { FRAME_MS, makeParticles, stepParticle, type Particle } from "./particles";

export interface FieldPace {
  frameMs: number; // least time between drawn frames; 0 draws on every animation frame
}

export const FULL_PACE: FieldPace = { frameMs: 0 };
export const CPU_PAINT_PACE: FieldPace = { frameMs: CPU_PAINT_FRAME_MS };

// After a stall (a long task, a suspended process) the field goes on from
// where it was instead of leaping.
const MAX_STEP_FRAMES = 60;

export interface FieldSurface {
  // Sets the backing store to a window of this CSS size, one pixel per CSS pixel.
  size(width: number, height: number): void;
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
    surface.size(width, height);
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
