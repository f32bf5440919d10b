// The faint drifting constellation behind the whole main window: a fixed
// canvas under the content that takes no pointer events, one backing-store
// pixel per CSS pixel. When and how often it draws is the field loop's
// (field-loop.ts).
import { useEffect, useRef } from "preact/hooks";
import { startAmbientField } from "./field-loop";
import { drawParticles, type GlowSprites } from "./particle-draw";
import { memo } from "preact/compat";

// Memoised: it takes nothing from the root, whose clock redraws would only
// walk it again.
export const AmbientParticleField = memo(function AmbientParticleField() {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const el = canvas.current;
    const ctx = el?.getContext("2d");
    if (!el || !ctx) return;
    const sprites: GlowSprites = new Map();
    return startAmbientField({
      size(width, height) {
        el.width = Math.max(1, Math.round(width));
        el.height = Math.max(1, Math.round(height));
      },
      draw: (list, width, height) => drawParticles(ctx, list, width, height, sprites),
    });
  }, []);

  return (
    <canvas
      ref={canvas}
      class="ambient-particles"
      data-testid="ambient-particles"
      style={{ position: "fixed", inset: 0, width: "100%", height: "100%", zIndex: 0, pointerEvents: "none", opacity: 0.6 }}
    />
  );
});
