// The faint drifting constellation behind the whole main window: a fixed
// canvas under the content that takes no pointer events. Its frames run
// only while the page shows and motion is allowed.
import { useEffect, useRef } from "preact/hooks";
import { useMotionState } from "../../runtime/index";
import { drawParticles, type GlowSprites } from "./particle-draw";
import { makeParticles, stepParticle, type Particle } from "./particles";

export function AmbientParticleField() {
  const canvas = useRef<HTMLCanvasElement>(null);
  const particles = useRef<Particle[] | null>(null);
  const sprites = useRef<GlowSprites>(new Map());
  const motion = useMotionState();

  useEffect(() => {
    const el = canvas.current;
    const ctx = el?.getContext("2d");
    if (!el || !ctx) return;
    const sizeCanvas = () => {
      el.width = window.innerWidth;
      el.height = window.innerHeight;
    };
    sizeCanvas();
    particles.current ??= makeParticles(el.width, el.height);
    const list = particles.current;
    window.addEventListener("resize", sizeCanvas);
    if (motion !== "on") {
      drawParticles(ctx, list, el.width, el.height, sprites.current);
      const still = () => drawParticles(ctx, list, el.width, el.height, sprites.current);
      window.addEventListener("resize", still);
      return () => {
        window.removeEventListener("resize", sizeCanvas);
        window.removeEventListener("resize", still);
      };
    }
    let frame = requestAnimationFrame(function step() {
      drawParticles(ctx, list, el.width, el.height, sprites.current);
      for (const p of list) stepParticle(p, el.width, el.height);
      frame = requestAnimationFrame(step);
    });
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", sizeCanvas);
    };
  }, [motion]);

  return (
    <canvas
      ref={canvas}
      class="ambient-particles"
      data-testid="ambient-particles"
      style={{ position: "fixed", inset: 0, zIndex: 0, pointerEvents: "none", opacity: 0.6 }}
    />
  );
}
