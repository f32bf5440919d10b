// A panel's glow drawn once into a canvas around it (panel-glow.ts), for
// where the views paint on the CPU: drawn again only when the panel's size,
// the glow or the pixel ratio changes. The canvas's containing block is the
// panel itself or, for a panel that clips what overflows it, a positioned
// holder wrapped tightly around it; the panel shows no box-shadow of its own
// meanwhile.
import type { RefObject } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { type Glow, drawGlow, glowCanvas } from "./panel-glow";

export interface PanelGlowProps {
  panel: RefObject<HTMLElement>;
  glow: Glow;
  // The canvas's containing block when it is not the panel.
  holder?: RefObject<HTMLElement>;
}

export function PanelGlow({ panel, glow, holder = panel }: PanelGlowProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const box = panel.current;
    const inside = holder.current;
    const el = canvas.current;
    if (!box || !inside || !el) return;
    let drawn = "";
    const draw = () => {
      const { left, top, width, height } = box.getBoundingClientRect();
      const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
      const x = left + window.scrollX;
      const y = top + window.scrollY;
      const key = `${x},${y},${width},${height},${ratio}`;
      if (key === drawn || !(width > 0 && height > 0)) return;
      drawn = key;
      const at = glowCanvas(glow, x, y, width, height, ratio);
      const from = inside === box ? { left, top } : inside.getBoundingClientRect();
      el.width = at.width;
      el.height = at.height;
      // Placed from the containing block's padding box, inside its border;
      // sized to its backing store exactly, so the engine copies it without
      // scaling.
      el.style.left = `${at.left - (from.left + window.scrollX) - inside.clientLeft}px`;
      el.style.top = `${at.top - (from.top + window.scrollY) - inside.clientTop}px`;
      el.style.width = `${at.width / ratio}px`;
      el.style.height = `${at.height / ratio}px`;
      const ctx = el.getContext("2d");
      if (ctx) drawGlow(ctx, glow, at, ratio);
    };
    draw();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(draw) : null;
    observer?.observe(box);
    // A new pixel ratio (the window moved to another screen) comes with a resize.
    window.addEventListener("resize", draw);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", draw);
    };
  }, [glow]);
  return <canvas ref={canvas} class="panel-glow" />;
}
