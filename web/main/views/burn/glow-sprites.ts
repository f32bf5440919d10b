// The orbit's gradients drawn once and copied. A radial gradient from one
// colour to transparent is the same picture at every strength, scaled by
// its alpha, and the same picture at every place: the threat wash is kept
// at the canvas's size per tint and drawn at its strength, and each comet's
// glow is kept per colour at the largest size a glow reaches and drawn
// scaled to the head. Where the views paint on the CPU the engine shades a
// gradient pixel by pixel on every frame; copying an image is cheaper (the
// wash alone, shaded over a 1280 x 360 canvas, took about a millisecond a
// frame).

export interface Surface {
  canvas: CanvasImageSource;
  ctx: CanvasRenderingContext2D;
}

// Makes an offscreen surface of this many device pixels, or null where the
// page has none (the scene then shades its gradients as it draws).
export type SurfaceMaker = (width: number, height: number) => Surface | null;

export function canvasSurface(width: number, height: number): Surface | null {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  return ctx ? { canvas, ctx } : null;
}

interface Wash {
  key: string;
  surface: Surface;
}

interface Glow {
  // The glow's radius in CSS pixels the sprite holds, at this pixel ratio,
  // around its centre `half` device pixels from each edge.
  radius: number;
  ratio: number;
  half: number;
  surface: Surface;
}

// A glow's sprite holds its gradient at this many device pixels past the
// largest radius, so a glow drawn at that size is not cut at its rim.
const GLOW_RIM = 1;

function deviceRatio(ctx: CanvasRenderingContext2D): number {
  const m = typeof ctx.getTransform === "function" ? ctx.getTransform() : null;
  const ratio = m ? Math.hypot(m.a, m.b) : 1;
  return Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
}

export class GlowSprites {
  private wash: Wash | null = null;
  private readonly glows = new Map<string, Glow>();

  constructor(private readonly surfaces: SurfaceMaker) {}

  // Draws the wash over the scene's `width` x `height`: a gradient from
  // `rgb` at `alpha` in the centre (cx, cy) to transparent at `radius`;
  // false when there is no sprite to draw it from.
  drawWash(
    ctx: CanvasRenderingContext2D,
    rgb: readonly number[],
    alpha: number,
    cx: number,
    cy: number,
    radius: number,
    width: number,
    height: number,
  ): boolean {
    const target = ctx.canvas as HTMLCanvasElement | undefined;
    const deviceWidth = target?.width ?? 0;
    const deviceHeight = target?.height ?? 0;
    if (!(deviceWidth > 0 && deviceHeight > 0)) return false;
    const m = ctx.getTransform();
    const key = [deviceWidth, deviceHeight, m.a, m.b, m.c, m.d, m.e, m.f, width, height, cx, cy, radius, ...rgb].join(",");
    if (this.wash?.key !== key) {
      this.wash = null;
      const surface = this.surfaces(deviceWidth, deviceHeight);
      if (!surface) return false;
      // Drawn as the scene would draw it at full strength, pixel for pixel.
      surface.ctx.setTransform(m);
      const gradient = surface.ctx.createRadialGradient(cx, cy, 0, cx, cy, radius);
      gradient.addColorStop(0, `rgba(${rgb.join(",")},1)`);
      gradient.addColorStop(1, "rgba(0,0,0,0)");
      surface.ctx.fillStyle = gradient;
      surface.ctx.fillRect(0, 0, width, height);
      this.wash = { key, surface };
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = alpha;
    ctx.drawImage(this.wash.surface.canvas, 0, 0);
    ctx.restore();
    return true;
  }

  // Draws a glow of `color` to transparent over `radius` around (x, y), at
  // the context's alpha; `largest` is the largest radius a glow is drawn at.
  // False when there is no sprite to draw it from.
  drawGlow(ctx: CanvasRenderingContext2D, color: string, x: number, y: number, radius: number, largest: number): boolean {
    if (!(radius > 0)) return true;
    const ratio = deviceRatio(ctx);
    let glow = this.glows.get(color);
    if (!glow || glow.ratio !== ratio || glow.radius < radius) {
      const held = Math.max(radius, largest);
      const half = Math.ceil(held * ratio) + GLOW_RIM;
      const surface = this.surfaces(2 * half, 2 * half);
      if (!surface) return false;
      const gradient = surface.ctx.createRadialGradient(half, half, 0, half, half, held * ratio);
      gradient.addColorStop(0, color);
      gradient.addColorStop(1, "rgba(0,0,0,0)");
      surface.ctx.fillStyle = gradient;
      surface.ctx.fillRect(0, 0, 2 * half, 2 * half);
      glow = { radius: held, ratio, half, surface };
      this.glows.set(color, glow);
    }
    // The sprite's gradient ends `held` from its centre: scaled so that
    // lands at `radius`, the whole sprite spans this much around the head.
    const reach = (glow.half * radius) / (glow.radius * ratio);
    ctx.drawImage(glow.surface.canvas, x - reach, y - reach, 2 * reach, 2 * reach);
    return true;
  }
}
