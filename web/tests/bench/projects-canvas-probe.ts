// A bare page for the Projects canvas benchmark: 14 projects drawn on a
// 1280 x 800 canvas as the galaxy (one selected, demo motion) and as the
// constellation; each frame's placing and drawing timed on its own.
import { PROVIDER_REGISTRY } from "../../runtime/catalog/index";
import { projectList } from "../../main/limits/projects/index";
import { canvasCache } from "../../main/views/projects/canvas-kit";
import { constellationLayout, drawConstellation, placeConstellation } from "../../main/views/projects/constellation-scene";
import { drawGalaxy, galaxyLayout, placeGalaxy } from "../../main/views/projects/galaxy-scene";

const WIDTH = 1280;
const HEIGHT = 800;
const providers = ["openai", "anthropic", "google", "mistral"];
const raw = Object.fromEntries(
  Array.from({ length: 14 }, (_, i) => [
    `NODE ${i + 1}`,
    {
      id: `bench-${i}`,
      createdAt: 0,
      limit: 100 + i * 20,
      warning: 80 + i * 16,
      spent: 10 + i * 14,
      color: ["#F472B6", "#38BDF8", "#A78BFA", "#4ADE80"][i % 4],
      shape: ["hexagon", "circle", "star5", "shield", "capsule", "cross"][i % 6],
      icon: ["🚀", "🧠", "⚡"][i % 3],
      active: i % 6 !== 4,
      models: ["GPT-5.5", "Claude Opus 4.7", "Gemini 3.1 Pro Preview"],
      providers: Object.fromEntries(providers.slice(0, 1 + (i % 4)).map((p, k) => [p, { tpm: 500 + i * 300 + k * 90, rpm: 10 + i, cost: 1 + k }])),
    },
  ]),
);
const list = projectList(raw, 0);
const registry = PROVIDER_REGISTRY;
const colors = Object.fromEntries(Object.entries(registry).map(([k, r]) => [k, r.color]));

const canvas = document.createElement("canvas");
canvas.width = WIDTH;
canvas.height = HEIGHT;
document.body.appendChild(canvas);
const ctx = canvas.getContext("2d") as CanvasRenderingContext2D;
const cache = canvasCache();

// The layouts are built once, as the maps build them when the projects
// change; every frame places and draws them.
const galaxy = galaxyLayout({
  projects: list.map((entry) => ({ entry, limitsDisabled: false, warning: null })),
  width: WIDTH,
  height: HEIGHT,
  appMode: "sandbox",
  registry,
  selected: "NODE 3",
});
const constellation = constellationLayout({ projects: list, width: WIDTH, height: HEIGHT, selected: "NODE 3", providerColors: colors });

function frame(kind: string, now: number): void {
  if (kind === "galaxy") drawGalaxy(ctx, cache, placeGalaxy(galaxy, { selectedAt: 0, reducedMotion: false }, now), null);
  else drawConstellation(ctx, cache, placeConstellation(constellation, false, now), "NODE 3");
}

// Script time of each of `count` frames, one per animation frame.
async function run(kind: string, count: number): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < count + 20; i += 1) {
    const now = await new Promise<number>((done) => requestAnimationFrame(done));
    const start = performance.now();
    frame(kind, now);
    const spent = performance.now() - start;
    if (i >= 20) times.push(spent);
  }
  return times;
}

(window as unknown as Record<string, unknown>).__projectsBench = run;
