import { describe, expect, it } from "vitest";
import type { OrbitEntry } from "./orbit";
import { OrbitScene, type SceneInputs } from "./orbit-draw";

// A 2D context that draws nothing and counts the texts it was asked to measure.
function countingContext() {
  const measured: string[] = [];
  const gradient = { addColorStop: () => undefined };
  const ctx = new Proxy({ font: "10px monospace" } as Record<string | symbol, unknown>, {
    get(target, name) {
      if (name in target) return target[name];
      if (name === "measureText") return (text: string) => (measured.push(text), { width: 6 * text.length });
      if (name === "createRadialGradient") return () => gradient;
      return () => undefined;
    },
    set(target, name, value) {
      target[name] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, measured };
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
});
