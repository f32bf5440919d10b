import { describe, expect, it, vi } from "vitest";
import type { OrbitEntry } from "./orbit";
import { OrbitScene, type SceneInputs } from "./orbit-draw";
import type { SurfaceMaker } from "./glow-sprites";

// A 2D context that draws nothing and counts the texts it was asked to
// measure, its calls by name and the alpha each rectangle was filled at.
function countingContext() {
  const measured: string[] = [];
  const calls = new Map<string, number>();
  const rectAlphas: number[] = [];
  const gradient = { addColorStop: () => undefined };
  const target = { font: "10px monospace", globalAlpha: 1 } as Record<string | symbol, unknown>;
  const ctx = new Proxy(target, {
    get(target, name) {
      if (name in target) return target[name];
      if (typeof name === "string") calls.set(name, (calls.get(name) ?? 0) + 1);
      if (name === "measureText") return (text: string) => (measured.push(text), { width: 6 * text.length });
      if (name === "createRadialGradient") return () => gradient;
      if (name === "rect" || name === "fillRect") return () => void rectAlphas.push(target.globalAlpha as number);
      return () => undefined;
    },
    set(target, name, value) {
      target[name] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, measured, calls, rectAlphas };
}

const comet = (key: string, tpm: number): OrbitEntry => ({
  key,
  name: key.toUpperCase(),
  color: "#10A37F",
  radius: 70 + 45 * key.length,
  tilt: 10,
  inclination: 5,
  active: true,
  tpm,
  cost: 0.01,
  baseSpeed: 0.5,
  thickness: 3,
  glowColor: "#10A37F60",
  ringColor: "#10A37F20",
});

const INPUTS: SceneInputs = { entries: [comet("openai", 4200), comet("xai", 900)], level: 3, highlight: "xai", sourceLimited: false };
const still = () => 0.5;

describe("the orbit scene", () => {
  it.each([2, 8, 30])("turns as far in a second at %i frames a second as at 60", (rate) => {
    const smooth = new OrbitScene(still);
    const paced = new OrbitScene(still);
    const { ctx } = countingContext();
    for (const scene of [smooth, paced]) scene.settle(INPUTS);
    for (let i = 1; i <= 60; i++) smooth.draw(ctx, 560, 308, INPUTS, 1 / 60, i / 60, true);
    for (let i = 1; i <= rate; i++) paced.draw(ctx, 560, 308, INPUTS, 1 / rate, i / rate, true);
    expect(paced.rotation).toBeCloseTo(smooth.rotation, 10);
    expect(paced.rotation).toBeGreaterThan(0);
  });

  it("measures a label's text once, not on every frame it is drawn in", () => {
    const scene = new OrbitScene(still);
    const { ctx, measured } = countingContext();
    scene.draw(ctx, 560, 308, INPUTS, 0.5, 0.5, true);
    const first = [...measured];
    expect(first).toEqual(expect.arrayContaining(["OPENAI", "4,200 TPM", "XAI", "900 TPM"]));
    scene.draw(ctx, 560, 308, INPUTS, 0.5, 1, true);
    expect(measured).toEqual(first);
    // A figure that moves is measured once more, for its new text only.
    scene.draw(ctx, 560, 308, { ...INPUTS, entries: [comet("openai", 4300), comet("xai", 900)] }, 0.5, 1.5, true);
    expect(measured.slice(first.length)).toEqual(["4,300 TPM"]);
  });

  // An empty sky: the backdrop, the wash and the 120 stars, then the core.
  it("draws the twinkling stars in a few fills, each star near its own alpha", () => {
    const phases = [0, 0.1, 0.37, 0.5, 0.9];
    let i = 0;
    const scene = new OrbitScene(() => phases[i++ % phases.length]);
    const { ctx, calls, rectAlphas } = countingContext();
    const sky: SceneInputs = { entries: [], level: 5, highlight: null, sourceLimited: false };
    scene.draw(ctx, 560, 308, sky, 0.5, 2.25, true);
    // Each star draws four random numbers, its phase the last.
    const exact = Array.from({ length: 120 }, (_, k) => 0.15 + 0.35 * (0.5 + 0.5 * Math.sin(2.25 * 1.3 + phases[(4 * k + 3) % phases.length] * Math.PI * 2)));
    const starAlphas = rectAlphas.filter((a) => a < 1).sort((a, b) => a - b);
    expect(starAlphas).toHaveLength(120);
    exact.sort((a, b) => a - b).forEach((a, k) => expect(Math.abs(starAlphas[k] - a)).toBeLessThanOrEqual(0.0125 + 1e-9));
    expect(new Set(starAlphas).size).toBeLessThanOrEqual(15);
    expect(calls.get("fill") ?? 0).toBeLessThanOrEqual(15 + 1);
    expect(calls.get("fillRect") ?? 0).toBeLessThanOrEqual(3);
  });

  it("writes its figures without a number format made per text", () => {
    const made = vi.spyOn(Number.prototype, "toLocaleString");
    try {
      const { ctx, measured } = countingContext();
      new OrbitScene(still).draw(ctx, 560, 308, INPUTS, 0.5, 0.5, true);
      expect(measured).toEqual(expect.arrayContaining(["4,200 TPM", "900 TPM"]));
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });
});

// A 2D context that records the gradients made and the images drawn.
function recordingContext(width = 560, height = 308) {
  const fills: { alpha: number; rects: [number, number, number, number][] }[] = [];
  const images: { image: unknown; alpha: number; at: number[] }[] = [];
  let path: [number, number, number, number][] = [];
  let gradients = 0;
  const target = {
    font: "10px monospace",
    globalAlpha: 1,
    canvas: { width, height },
    beginPath: () => void (path = []),
    rect: (x: number, y: number, w: number, h: number) => void path.push([x, y, w, h]),
    fill: () => void fills.push({ alpha: target.globalAlpha, rects: path }),
    createRadialGradient: () => (gradients++, { addColorStop: () => undefined }),
    drawImage: (image: unknown, ...at: number[]) => void images.push({ image, alpha: target.globalAlpha, at }),
    getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }),
    measureText: (text: string) => ({ width: 6 * text.length }),
  } as Record<string | symbol, unknown> & { globalAlpha: number };
  const ctx = new Proxy(target, {
    get: (t, name) => (name in t ? t[name] : () => undefined),
    set: (t, name, value) => ((t[name] = value), true),
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, fills, images, gradients: () => gradients };
}

// Sprites made by a scene, each a recording context of its own.
function recordingSurfaces() {
  const made: { width: number; height: number; gradients: () => number }[] = [];
  const maker: SurfaceMaker = (width, height) => {
    const surface = recordingContext(width, height);
    made.push({ width, height, gradients: surface.gradients });
    return { canvas: surface.ctx.canvas as unknown as CanvasImageSource, ctx: surface.ctx };
  };
  return { maker, made };
}

describe("the orbit's gradients", () => {
  const many: SceneInputs = {
    entries: ["openai", "anthropic", "google", "xai"].map((k, i) => ({ ...comet(k, 3000 + 1000 * i), color: `#10A37${i}`, glowColor: `#10A37${i}60` })),
    level: 1,
    highlight: null,
    sourceLimited: false,
  };

  it("are drawn into sprites once and copied on every frame: the wash per size, a glow per colour", () => {
    const { maker, made } = recordingSurfaces();
    const scene = new OrbitScene(still, maker);
    scene.settle(many);
    const { ctx, images, gradients } = recordingContext();
    for (let i = 1; i <= 5; i++) scene.draw(ctx, 560, 308, many, 0.5, i / 2, true);
    // One wash at the canvas's size and one glow per colour, each shaded once.
    expect(made.map((m) => `${m.width}x${m.height}`)).toEqual(["560x308", ...many.entries.map(() => expect.stringMatching(/^\d+x\d+$/))]);
    for (const m of made) expect(m.gradients()).toBe(1);
    // Only the core's halo, which changes shape with its pulse, is shaded on the frame.
    expect(gradients()).toBe(5);
    // Each frame copies the wash at its strength and each comet's glow.
    expect(images).toHaveLength(5 * (1 + many.entries.length));
    const washes = images.filter((i) => i.at.length === 2);
    expect(washes).toHaveLength(5);
    for (const w of washes) expect(w.alpha).toBeGreaterThan(0);
    expect(new Set(washes.map((w) => w.alpha)).size).toBeGreaterThan(1);
    // A new size draws the wash again.
    scene.draw(recordingContext(700, 360).ctx, 700, 360, many, 0.5, 3, true);
    expect(made.filter((m) => m.width === 700 && m.height === 360)).toHaveLength(1);
  });

  it("are shaded on the frame itself where no sprite can be made", () => {
    const scene = new OrbitScene(still, () => null);
    scene.settle(many);
    const { ctx, images, gradients } = recordingContext();
    scene.draw(ctx, 560, 308, many, 0.5, 0.5, true);
    expect(images).toHaveLength(0);
    // The wash, a glow per comet and the core's halo.
    expect(gradients()).toBe(1 + many.entries.length + 1);
  });
});
