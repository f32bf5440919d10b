// A panel's outer glow, a box-shadow with no offset and no spread, drawn
// once into a canvas around the panel. Where the views paint on the CPU the
// engine blurs a box-shadow again on every repaint of the window, and each
// frame of the ambient field repaints all of it: the orbit panel's glow
// alone took about a point of a core there. The canvas holds the same blur,
// shaded by the same engine as a canvas shadow, outside the panel's rounded
// box only (a box-shadow is not drawn under its own box); a repaint copies it.

export interface Glow {
  color: string;
  // The box-shadow's blur radius, in CSS pixels.
  blur: number;
  // The panel's corner radius, in CSS pixels.
  radius: number;
}

// How far past the panel's box the canvas reaches: the blur's standard
// deviation is half its radius, and past three of them nothing shows.
export function glowMargin(glow: Glow): number {
  return Math.ceil(1.5 * glow.blur) + 1;
}

// Whether the canvas stands in for the CSS glow: on the CPU path, at a whole
// pixel ratio (at a fractional one the two part by several levels of 255
// along the panel's rim, and the CSS glow stays).
export function glowDrawn(cpuPath: boolean, ratio: number): boolean {
  return cpuPath && Number.isInteger(ratio) && ratio > 0;
}

// The glow's CSS form, for where the engine composites (it is cheap there).
export function glowShadow(glow: Glow): string {
  return `0 0 ${glow.blur}px ${glow.color}`;
}

export interface GlowCanvas {
  // Device pixels of the backing store; the element's left and top edge in
  // the page's CSS pixels, on a device pixel; where the panel's box lies in
  // it, in CSS pixels.
  width: number;
  height: number;
  left: number;
  top: number;
  boxX: number;
  boxY: number;
  boxWidth: number;
  boxHeight: number;
}

// The canvas around a panel whose box is at (`x`, `y`) in the page, `width`
// x `height` CSS pixels: it starts on a device pixel, so the engine copies
// it pixel for pixel, and reaches the glow's margin past each side.
export function glowCanvas(glow: Glow, x: number, y: number, width: number, height: number, ratio: number): GlowCanvas {
  const margin = glowMargin(glow);
  const left = Math.floor((x - margin) * ratio) / ratio;
  const top = Math.floor((y - margin) * ratio) / ratio;
  const boxX = x - left;
  const boxY = y - top;
  return {
    width: Math.ceil((boxX + width + margin) * ratio),
    height: Math.ceil((boxY + height + margin) * ratio),
    left,
    top,
    boxX,
    boxY,
    boxWidth: width,
    boxHeight: height,
  };
}

// Draws a panel's glow into a canvas laid out by glowCanvas at `ratio`
// device pixels per CSS pixel.
export function drawGlow(ctx: CanvasRenderingContext2D, glow: Glow, at: GlowCanvas, ratio: number): void {
  const width = at.boxWidth;
  const height = at.boxHeight;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  // The box is filled far to the left of the canvas and only its shadow,
  // thrown back over the canvas, lands on it. Shadow lengths are in device
  // pixels, whatever the transform.
  const away = Math.ceil(at.boxX + width + 4 * glowMargin(glow));
  ctx.shadowColor = glow.color;
  ctx.shadowBlur = glow.blur * ratio;
  ctx.shadowOffsetX = away * ratio;
  ctx.shadowOffsetY = 0;
  ctx.fillStyle = "#000";
  ctx.beginPath();
  ctx.roundRect(at.boxX - away, at.boxY, width, height, glow.radius);
  ctx.fill();
  ctx.shadowColor = "transparent";
  ctx.globalCompositeOperation = "destination-out";
  ctx.beginPath();
  ctx.roundRect(at.boxX, at.boxY, width, height, glow.radius);
  ctx.fill();
  ctx.globalCompositeOperation = "source-over";
}
