// Shared canvas pieces of the two maps: shape outlines with the project's
// logo or icon inside, a background layer drawn once per size, and the
// logo images (a logo that fails to load is remembered and the icon drawn).
import { EMBLEM_STACK, MONO_STACK } from "../../../runtime/fonts/font-stacks";
import { shapePolygon } from "./shapes";

export type Ctx = CanvasRenderingContext2D;

export interface CanvasCache {
  layerKey: string;
  layer: HTMLCanvasElement | null;
  images: Map<string, HTMLImageElement | "failed">;
  onImageLoad: () => void;
}

export function canvasCache(onImageLoad: () => void = () => {}): CanvasCache {
  return { layerKey: "", layer: null, images: new Map(), onImageLoad };
}

function logoImage(cache: CanvasCache, url: string): HTMLImageElement | null {
  const known = cache.images.get(url);
  if (known === "failed") return null;
  if (known) return known.complete && known.naturalWidth > 0 ? known : null;
  if (typeof Image === "undefined") return null;
  const image = new Image();
  image.onload = () => cache.onImageLoad();
  image.onerror = () => {
    cache.images.set(url, "failed");
    cache.onImageLoad();
  };
  image.src = url;
  cache.images.set(url, image);
  return null;
}

export function tracePolygon(ctx: Ctx, shape: string, x: number, y: number, r: number): void {
  const points = shapePolygon(shape);
  ctx.beginPath();
  for (let i = 0; i < points.length; i += 1) {
    const [px, py] = points[i];
    if (i === 0) ctx.moveTo(x + px * r, y + py * r);
    else ctx.lineTo(x + px * r, y + py * r);
  }
  ctx.closePath();
}

export interface Emblem {
  shape: string;
  icon: string;
  logo?: unknown;
  color: string;
}

// The shape filled dark, its logo clipped inside (else the icon), outlined.
export function drawEmblem(ctx: Ctx, cache: CanvasCache, emblem: Emblem, x: number, y: number, r: number, outline: string, lineWidth = 1.5): void {
  tracePolygon(ctx, emblem.shape, x, y, r);
  ctx.fillStyle = "#0d0820";
  ctx.fill();
  const image = typeof emblem.logo === "string" && emblem.logo !== "" ? logoImage(cache, emblem.logo) : null;
  if (image) {
    ctx.save();
    ctx.clip();
    ctx.drawImage(image, x - r, y - r, r * 2, r * 2);
    ctx.restore();
    tracePolygon(ctx, emblem.shape, x, y, r);
  } else if (r >= 7) {
    ctx.font = `${Math.round(r * 0.9)}px ${EMBLEM_STACK}`;
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillStyle = "#ffffff";
    ctx.fillText(emblem.icon, x, y + 1);
  }
  ctx.strokeStyle = outline;
  ctx.lineWidth = lineWidth;
  ctx.stroke();
}

// A layer drawn once for a size and then copied each frame.
export function cachedLayer(ctx: Ctx, cache: CanvasCache, key: string, width: number, height: number, paint: (layer: Ctx) => void): void {
  if (cache.layerKey !== key || !cache.layer) {
    if (typeof document === "undefined") return;
    const layer = cache.layer ?? document.createElement("canvas");
    layer.width = Math.max(1, Math.round(width));
    layer.height = Math.max(1, Math.round(height));
    const lctx = layer.getContext("2d");
    if (!lctx) return;
    paint(lctx);
    cache.layer = layer;
    cache.layerKey = key;
  }
  ctx.drawImage(cache.layer, 0, 0, width, height);
}

// A canvas cannot resolve custom properties: it takes the literal stack.
export const MONO = MONO_STACK;
