// One frame of the particle field: the links between near pairs, then each
// particle as a soft glow four times its pulsing radius and a core.
import { LINK_DISTANCE, linkAlpha, pulsingRadius, type Particle } from "./particles";

// A soft glow per colour, drawn once into the field's own sprite cache and
// scaled per particle: a fresh gradient for every particle every frame is
// most of the field's cost.
export type GlowSprites = Map<string, HTMLCanvasElement>;
const SPRITE_PX = 64;

function glowSprite(sprites: GlowSprites, color: string): HTMLCanvasElement {
  let sprite = sprites.get(color);
  if (sprite) return sprite;
  sprite = document.createElement("canvas");
  sprite.width = SPRITE_PX;
  sprite.height = SPRITE_PX;
  const g = sprite.getContext("2d");
  if (g) {
    const half = SPRITE_PX / 2;
    const glow = g.createRadialGradient(half, half, 0, half, half, half);
    glow.addColorStop(0, color);
    glow.addColorStop(1, "rgba(0,0,0,0)");
    g.fillStyle = glow;
    g.fillRect(0, 0, SPRITE_PX, SPRITE_PX);
  }
  sprites.set(color, sprite);
  return sprite;
}

export function drawParticles(ctx: CanvasRenderingContext2D, list: readonly Particle[], width: number, height: number, sprites: GlowSprites): void {
  ctx.clearRect(0, 0, width, height);
  ctx.lineWidth = 0.5;
  for (let i = 0; i < list.length; i++) {
    const a = list[i];
    for (let j = i + 1; j < list.length; j++) {
      const b = list[j];
      const dx = a.x - b.x;
      const dy = a.y - b.y;
      if (Math.abs(dx) >= LINK_DISTANCE || Math.abs(dy) >= LINK_DISTANCE) continue;
      const alpha = linkAlpha(Math.hypot(dx, dy));
      if (alpha <= 0) continue;
      ctx.strokeStyle = `rgba(130,140,248,${alpha})`;
      ctx.beginPath();
      ctx.moveTo(a.x, a.y);
      ctx.lineTo(b.x, b.y);
      ctx.stroke();
    }
  }
  for (const p of list) {
    const r = pulsingRadius(p);
    ctx.globalAlpha = p.opacity * 0.5;
    ctx.drawImage(glowSprite(sprites, p.color), p.x - r * 4, p.y - r * 4, r * 8, r * 8);
    ctx.globalAlpha = p.opacity;
    ctx.fillStyle = p.color;
    ctx.beginPath();
    ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.globalAlpha = 1;
}
