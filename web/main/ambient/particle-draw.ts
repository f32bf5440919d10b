// One frame of the particle field: the links between near pairs, then each
// particle as a soft glow four times its pulsing radius and a core.
import { LINK_DISTANCE, linkAlpha, pulsingRadius, type Particle } from "./particles";

export function drawParticles(ctx: CanvasRenderingContext2D, list: readonly Particle[], width: number, height: number): void {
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
    const glow = ctx.createRadialGradient(p.x, p.y, 0, p.x, p.y, r * 4);
    glow.addColorStop(0, p.color);
    glow.addColorStop(1, "rgba(0,0,0,0)");
    ctx.globalAlpha = p.opacity * 0.5;
    ctx.fillStyle = glow;
    ctx.fillRect(p.x - r * 4, p.y - r * 4, r * 8, r * 8);
    ctx.globalAlpha = p.opacity;
    ctx.fillStyle = p.color;
    ctx.beginPath();
    ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.globalAlpha = 1;
}
