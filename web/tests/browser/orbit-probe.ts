// A bare page for the orbit's browser test: draws frames of the orbit scene
// at fixed times, once from its sprites and once with every gradient shaded
// on the frame, and publishes how far the two pictures lie apart.
import { orbitConfig, orbitEntries } from "../../main/views/burn/orbit";
import { OrbitScene, type SceneInputs } from "../../main/views/burn/orbit-draw";

const KEYS = [
  "openai",
  "anthropic",
  "google",
  "mistral",
  "groq",
  "xai",
  "deepseek",
  "cohere",
  "perplexity",
  "together",
  "fireworks",
  "cerebras",
  "ai21",
  "replicate",
  "ollama",
  "azure",
];
const COLORS = [
  "#10A37F",
  "#D97706",
  "#4285F4",
  "#FF7000",
  "#F55036",
  "#FFFFFF",
  "#4D6BFE",
  "#39594D",
  "#20B8CD",
  "#0F6FFF",
  "#6720FF",
  "#F15A29",
  "#E91E63",
  "#9C27B0",
  "#8BC34A",
  "#0078D4",
];

// `count` providers burning, the fifth of them no longer measured.
function scene(count: number, level: number, highlight: string | null): SceneInputs {
  const keys = KEYS.slice(0, count);
  const registry = Object.fromEntries(keys.map((k, i) => [k, { name: k, color: COLORS[i] }]));
  const velocities = Object.fromEntries(keys.map((k, i) => [k, 800 + ((i * 7919) % 24000)]));
  const measured = keys.filter((_, i) => i !== 4);
  return { entries: orbitEntries(orbitConfig(keys, registry), new Set(keys), measured, { velocities, costs: {} }), level, highlight, sourceLimited: false };
}

function frame(inputs: SceneInputs, width: number, height: number, ratio: number, sprites: boolean, times: readonly number[]): Uint8ClampedArray {
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no 2D context");
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  let seed = 7;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const orbit = sprites ? new OrbitScene(random) : new OrbitScene(random, () => null);
  orbit.settle(inputs);
  let last = 0;
  for (const t of times) {
    orbit.draw(ctx, width, height, inputs, t - last, t, true);
    last = t;
  }
  return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
}

export interface FrameDifference {
  // Channels in all, those that differ, those that differ by more than two
  // levels, the largest difference, and the channels that differ from the
  // plain backdrop in the shaded picture (what it shows).
  channels: number;
  differing: number;
  beyondTwo: number;
  largest: number;
  shown: number;
}

function compare(count: number, level: number, highlight: string | null, width: number, height: number, ratio: number): FrameDifference {
  const inputs = scene(count, level, highlight);
  const times = [0.5, 1, 1.5, 7.25];
  const shaded = frame(inputs, width, height, ratio, false, times);
  const copied = frame(inputs, width, height, ratio, true, times);
  const backdrop = [7, 4, 15, 255];
  let differing = 0;
  let beyondTwo = 0;
  let largest = 0;
  let shown = 0;
  for (let i = 0; i < shaded.length; i++) {
    const d = Math.abs(shaded[i] - copied[i]);
    if (d > 0) differing++;
    if (d > 2) beyondTwo++;
    largest = Math.max(largest, d);
    if (Math.abs(shaded[i] - backdrop[i % 4]) > 8) shown++;
  }
  return { channels: shaded.length, differing, beyondTwo, largest, shown };
}

(window as unknown as Record<string, unknown>).__orbitCompare = compare;
