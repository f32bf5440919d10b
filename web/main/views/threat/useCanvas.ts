// A canvas sized to its box at a pixel ratio capped at 2, drawn every frame
// while `run` holds and it shows on screen (paced where views paint on the
// CPU), else once.
import { useEffect, useRef } from "preact/hooks";
import { runPacedFrames } from "../../../runtime/index";
import { whileOnScreen } from "./on-screen";

export type CanvasDraw = (ctx: CanvasRenderingContext2D, w: number, h: number, t: number) => void;

export function useCanvas(height: number, draw: CanvasDraw, run: boolean) {
  const ref = useRef<HTMLCanvasElement>(null);
  const drawRef = useRef(draw);
  drawRef.current = draw;
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const work: number[] = [];
    const paint = (t: number) => {
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      const w = canvas.clientWidth || 600;
      if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(w * ratio);
        canvas.height = Math.round(height * ratio);
      }
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, w, height);
      const began = performance.now();
      drawRef.current(ctx, w, height, t);
      // The median work of the last 60 frames, readable on the element.
      work.push(performance.now() - began);
      if (work.length >= 60) {
        canvas.dataset.frameWorkMs = [...work].sort((a, b) => a - b)[30].toFixed(2);
        work.length = 0;
      }
    };
    if (run) return whileOnScreen(canvas, () => runPacedFrames(paint));
    const frame = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(frame);
  }, [height, run]);
  return ref;
}
