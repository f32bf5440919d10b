// One canvas map: sized to its box at a device pixel ratio of at most 2,
// drawn every animation frame while the page is seen (paced where views
// paint on the CPU), or, when the system asks for reduced motion, only when
// what it shows changes. The loop stops when the page is hidden or fully
// covered by other windows, and when the view unmounts.
import { useEffect, useRef, useState } from "preact/hooks";
import { runPacedFrames, useMotionState, usePageVisible } from "../../shared";
import type { Ctx } from "./canvas-kit";
import { usePixelRatio } from "./usePixelRatio";

export interface MapSize {
  width: number;
  height: number;
}

export interface CanvasMap {
  canvasRef: { current: HTMLCanvasElement | null };
  boxRef: { current: HTMLDivElement | null };
  size: MapSize;
  reducedMotion: boolean;
  // Draw once more now (an image loaded, a click changed a transition).
  redraw(): void;
}

export function useCanvasMap(draw: (ctx: Ctx, size: MapSize, now: number) => void, changeKey: string): CanvasMap {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const [size, setSize] = useState<MapSize>({ width: 0, height: 0 });
  const motion = useMotionState();
  const reducedMotion = motion === "reduced";
  const shown = usePageVisible();
  const dpr = usePixelRatio();
  const drawRef = useRef(draw);
  drawRef.current = draw;
  const frames = useRef(0);
  const [tick, setTick] = useState(0);

  useEffect(() => {
    const box = boxRef.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      setSize((s) => (Math.round(s.width) === Math.round(width) && Math.round(s.height) === Math.round(height) ? s : { width, height }));
    });
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  const paint = (now: number) => {
    const canvas = canvasRef.current;
    if (!canvas || size.width <= 0 || size.height <= 0) return;
    const w = Math.round(size.width * dpr);
    const h = Math.round(size.height * dpr);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    drawRef.current(ctx, size, now);
    frames.current += 1;
    canvas.dataset.frames = String(frames.current);
  };

  useEffect(() => {
    if (!shown) return;
    if (reducedMotion) {
      paint(performance.now());
      return;
    }
    // A window other windows fully cover keeps its frames running; the map
    // keeps its last picture until it is seen again.
    if (motion !== "on") return;
    return runPacedFrames(paint);
  }, [shown, motion, size, dpr, reducedMotion ? changeKey : "", reducedMotion ? tick : 0]);

  return { canvasRef, boxRef, size, reducedMotion, redraw: () => setTick((t) => t + 1) };
}
