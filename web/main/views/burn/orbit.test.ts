import { describe, expect, it } from "vitest";
import {
  burnModeLabel,
  canvasSize,
  centreText,
  coreKeepOutRadius,
  defconLine,
  fadeVisibility,
  frameStepSeconds,
  labelStart,
  labelTexts,
  legendCost,
  measuredProviders,
  orbitConfig,
  orbitEntries,
  orbitLayout,
  placeLabels,
  scopeProviders,
  smoothLevel,
  totalBurnLine,
  trailDots,
  velocityMultiplier,
  type OrbitEntry,
} from "./orbit";

const registry = { openai: { name: "OpenAI", color: "#10A37F" }, mistral: { name: "Mistral", color: "#FF7000" }, xai: { name: "xAI" } };

describe("orbit configuration", () => {
  it("keeps the three fixed orbits and skips empty and repeated keys", () => {
    const slots = orbitConfig(["anthropic", "", "openai", "anthropic", "google"], registry);
    expect(slots.map((s) => [s.key, s.name, s.radius, s.tilt, s.inclination])).toEqual([
      ["anthropic", "CLAUDE", 115, -20, 12],
      ["openai", "GPT", 70, 15, 5],
      ["google", "GEMINI", 160, 28, -8],
    ]);
    expect(slots[1].color).toBe("#10A37F");
    expect(slots[0].color).toBe("#FFFFFF");
  });

  it("puts further providers on wider orbits with alternating tilt and inclination", () => {
    const slots = orbitConfig(["openai", "mistral", "xai", "p2", "p3", "p4"], registry);
    expect(slots.slice(1).map((s) => [s.name, s.radius, s.tilt, s.inclination])).toEqual([
      ["MISTRAL", 205, 15, 5],
      ["XAI", 250, -22, -9],
      ["P2", 295, 29, -13],
      ["P3", 205 + 3 * 45, -36, 17],
      ["P4", 205 + 4 * 45, 43, -21],
    ]);
  });
});

describe("burn mode label", () => {
  it.each([
    ["showcase", 3, { text: "SHOWCASE SIMULATED", color: "#C084FC", simulated: true, sourceLimited: false }],
    ["", 0, { text: "LIVE SIMULATED", simulated: true }],
    ["live", 2, { text: "LIVE BURN WINDOW", color: "#6EE7B7", sourceLimited: false }],
    ["live", 0, { text: "LIVE SOURCE LIMITED", color: "rgba(148,163,184,0.78)", sourceLimited: true }],
  ])("%j with %s measured", (mode, count, expected) => expect(burnModeLabel(mode, count)).toMatchObject(expected));
});

describe("scope and measured providers", () => {
  const active = ["openai", "anthropic", "google"];
  const projects = { Alpha: { provider: "openai" }, Beta: { providers: { anthropic: {}, mistral: {} } }, Gamma: { provider: "google" } };
  const slots = orbitConfig(active, registry);

  it.each([
    ["all scopes", null, [], null],
    ["one project", "Beta", [], ["anthropic"]],
    ["the analysis selection wins over the button", "Alpha", ["Beta", "Gamma"], ["anthropic", "google"]],
    ["an unknown project", "Nope", [], []],
  ])("%s", (_name, chosen, selected, expected) => {
    const scope = scopeProviders(chosen as string | null, projects, selected as string[], active);
    expect(scope === null ? null : [...scope].sort()).toEqual(expected);
  });

  it("counts only own, configured velocities in scope", () => {
    const velocities = Object.create({ inherited: 5 });
    Object.assign(velocities, { openai: 100, anthropic: 50, mistral: 40 });
    expect(measuredProviders({ velocities }, null, slots)).toEqual(["openai", "anthropic"]);
    expect(measuredProviders({ velocities }, new Set(["anthropic"]), slots)).toEqual(["anthropic"]);
    expect(measuredProviders(null, null, slots)).toEqual([]);
  });

  it("keeps a provider that stopped being measured, inactive, with speed and thickness at their floors", () => {
    const burn = { velocities: { openai: 30000.4 }, costs: { openai: 0.25, anthropic: null } };
    const entries = orbitEntries(slots, new Set(["anthropic"]), ["openai"], burn);
    expect(entries.map((e) => e.key)).toEqual(["openai", "anthropic"]);
    expect(entries[0]).toMatchObject({
      active: true,
      tpm: 30000,
      cost: 0.25,
      baseSpeed: 0.38 + 1.5,
      thickness: 10,
      glowColor: "#10A37F60",
      ringColor: "#10A37F20",
    });
    expect(entries[1]).toMatchObject({ active: false, tpm: 0, cost: null, baseSpeed: 0.38, thickness: 2.5 });
  });
});

describe("layout and motion", () => {
  it.each([
    [560, 320, 160, { scale: Math.min(1, 456 / 352, 228 / 147.2) }],
    [0, 0, 0, { width: 560, height: 320 }],
    [100, 100, 400, { width: 220, height: 160, scale: 0.42, labelBox: { x0: 12, x1: 132, y0: 18, y1: 114 }, maxHeadGlow: 22 }],
    [1000, 360, 160, { maxHeadGlow: 46, labelBox: { x0: 12, x1: 912, y0: 18, y1: 314 } }],
  ])("%s x %s with largest radius %s", (w, h, r, expected) => expect(orbitLayout(w, h, r)).toMatchObject(expected));

  it.each([
    [800, 3, { width: 800, height: 360, ratio: 2 }],
    [400, 1, { width: 400, height: 220, ratio: 1 }],
    [0, Number.NaN, { width: 560, height: 308, ratio: 1 }],
  ])("a %s px container at ratio %s", (w, dpr, expected) => expect(canvasSize(w, dpr)).toEqual(expected));

  it.each([
    [1, 5],
    [2, 3.2],
    [2.5, 2.4],
    [3, 1.6],
    [4.5, 0.425],
    [5, 0.15],
    [0, 5],
    [7, 0.15],
  ])("level %s gives the velocity multiplier %s", (d, f) => expect(velocityMultiplier(d)).toBeCloseTo(f, 10));

  it("smooths the level toward its clamped target", () => {
    expect(smoothLevel(5, 1, 0.05)).toBeCloseTo(5 - 4 * 0.15);
    expect(smoothLevel(5, -3, 1)).toBe(1);
    expect(smoothLevel(3, 9, 0.1)).toBeCloseTo(3.6);
  });

  it("fades a provider in and out over 0.3 s", () => {
    expect(fadeVisibility(0, true, 0.15)).toBeCloseTo(0.5);
    expect(fadeVisibility(0.9, true, 0.05)).toBe(1);
    expect(fadeVisibility(0.1, false, 0.05)).toBe(0);
  });

  it.each([
    [1000 / 60, 0, 1 / 60],
    [1000 / 60, 500, 1 / 60],
    // A frame a pace apart where the views paint on the CPU moves the scene
    // by the whole pace, as that many display frames would.
    [500, 500, 0.5],
    [1000, 500, 1],
    // Stalls (a window shown again) are cut short.
    [5000, 500, 1],
    [400, 0, 0.25],
    [-20, 500, 0],
  ])("a frame %s ms after the last, at a pace of %s ms, steps the motion by %s s", (elapsed, pace, step) =>
    expect(frameStepSeconds(elapsed, pace)).toBeCloseTo(step, 10),
  );

  it.each([
    [0.15, 83],
    [3.2, 140],
    [5, 140],
  ])("multiplier %s draws %s trail dots", (f, n) => expect(trailDots(f)).toBe(n));
});

const entry = (key: string, tpm: number, active = true): OrbitEntry => ({
  key,
  name: key.toUpperCase(),
  color: "#FFFFFF",
  radius: 100,
  tilt: 0,
  inclination: 0,
  active,
  tpm,
  cost: null,
  baseSpeed: 0.38,
  thickness: 2.5,
  glowColor: "",
  ringColor: "",
});

describe("labels", () => {
  it("gives nine active providers a TPM line only for the six highest", () => {
    const entries = Array.from({ length: 9 }, (_, i) => entry(`p${i}`, (i + 1) * 1000));
    const labels = labelTexts(entries, null);
    expect(labels).toHaveLength(9);
    expect(labels.filter((l) => l.sub !== null).map((l) => l.key)).toEqual(["p3", "p4", "p5", "p6", "p7", "p8"]);
    expect(labels.find((l) => l.key === "p8")?.sub).toBe("9,000 TPM");
  });

  it("labels the highlighted provider with its TPM even when inactive, and every active one at eight or fewer", () => {
    const labels = labelTexts([entry("a", 10), entry("b", 0, false), entry("c", 0, false)], "b");
    expect(labels.map((l) => [l.key, l.sub])).toEqual([
      ["a", "10 TPM"],
      ["b", "0 TPM"],
    ]);
  });

  it("places labels by priority, moving overlapping ones down with a leader line", () => {
    const box = { x0: 12, x1: 472, y0: 18, y1: 274 };
    const placed = placeLabels(
      [
        { key: "low", highlighted: false, tpm: 10, x: 100, y: 100, width: 80, height: 20 },
        { key: "high", highlighted: false, tpm: 900, x: 100, y: 100, width: 80, height: 20 },
        { key: "hl", highlighted: true, tpm: 0, x: 100, y: 100, width: 80, height: 20 },
      ],
      box,
    );
    expect(placed.map((p) => p.key)).toEqual(["hl", "high", "low"]);
    expect(placed[0]).toEqual({ key: "hl", x: 100, y: 100, leader: false });
    expect(placed[1]).toEqual({ key: "high", x: 100, y: 124, leader: true });
    expect(placed[2].y).toBeCloseTo(148);
  });

  it("clamps a label into the box and wraps to the next column at the bottom", () => {
    const box = { x0: 12, x1: 300, y0: 18, y1: 60 };
    const placed = placeLabels(
      [
        { key: "a", highlighted: false, tpm: 2, x: -50, y: 500, width: 80, height: 20 },
        { key: "b", highlighted: false, tpm: 1, x: 0, y: 40, width: 80, height: 20 },
      ],
      box,
    );
    expect(placed[0]).toMatchObject({ x: 12, y: 40 });
    expect(placed[1].x).toBe(72);
  });
});

describe("labels around the core", () => {
  const box = { x0: 12, x1: 1080, y0: 18, y1: 314 };
  const core = { x: 584, y: 180, r: coreKeepOutRadius(3) };
  const rectOf = (p: { x: number; y: number }, size: { width: number; height: number }) => ({ x: p.x, y: p.y, w: size.width, h: size.height });
  const coversCore = (r: { x: number; y: number; w: number; h: number }) =>
    Math.hypot(Math.min(Math.max(core.x, r.x), r.x + r.w) - core.x, Math.min(Math.max(core.y, r.y), r.y + r.h) - core.y) < core.r;
  const overlap = (a: { x: number; y: number; w: number; h: number }, b: typeof a) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  // Heads on rings as small as the scene's smallest scale draws them (the
  // first orbits inside the core's glow) and as crowded as sixteen providers.
  it.each([
    ["three providers near the core", 3, [29, 48, 67]],
    ["sixteen providers on widening rings", 16, Array.from({ length: 16 }, (_, i) => 29 + 19 * i)],
    ["sixteen providers bunched on one side", 16, Array.from({ length: 16 }, () => 120)],
  ])("%s: no label covers the core or another label", (_name, count, radii) => {
    const requests = Array.from({ length: count }, (_, i) => {
      const angle = count === 16 && radii[0] === radii[1] ? -0.6 + (i / 16) * 1.2 : (i / count) * Math.PI * 2 + 0.3;
      const hx = core.x + Math.cos(angle) * radii[i] * 1.2;
      const hy = core.y + Math.sin(angle) * radii[i] * 0.45;
      const size = { width: 70 + (i % 3) * 20, height: i < 6 ? 26 : 14 };
      return { key: `p${i}`, highlighted: false, tpm: 1000 - i, ...size, ...labelStart(hx, hy, 6, core.x, core.y, size.width, size.height) };
    });
    const placed = placeLabels(requests, box, [core]);
    const rects = placed.map((p) => rectOf(p, requests.find((r) => r.key === p.key) ?? { width: 0, height: 0 }));
    expect(rects.filter(coversCore)).toEqual([]);
    const pairs = rects.flatMap((a, i) =>
      rects
        .slice(i + 1)
        .filter((b) => overlap(a, b))
        .map((b) => [a, b]),
    );
    expect(pairs).toEqual([]);
    for (const r of rects) {
      expect(r.x).toBeGreaterThanOrEqual(box.x0);
      expect(r.x + r.w).toBeLessThanOrEqual(box.x1);
    }
  });

  it.each([
    ["left of the core", 400, 180, (p: { x: number; y: number }) => p.x + 80 <= 400 - 6],
    ["right of the core", 760, 180, (p: { x: number; y: number }) => p.x >= 760 + 6],
    ["above the core", 584, 60, (p: { x: number; y: number }) => p.y + 14 <= 60 - 6],
    ["below the core", 584, 290, (p: { x: number; y: number }) => p.y >= 290 + 6],
  ])("starts a label %s on the far side of its head", (_name, hx, hy, farSide) => {
    expect(farSide(labelStart(hx, hy, 6, core.x, core.y, 80, 14))).toBe(true);
  });

  it("pushes a label whose head sits inside the glow out past it, with a leader line", () => {
    const start = labelStart(core.x + 20, core.y, 6, core.x, core.y, 80, 14);
    const [placed] = placeLabels([{ key: "gpt", highlighted: false, tpm: 1, width: 80, height: 14, ...start }], box, [core]);
    expect(placed.x).toBeGreaterThanOrEqual(core.x + core.r);
    expect(placed.leader).toBe(true);
  });
});

describe("panel texts", () => {
  it.each([
    [true, [entry("a", 5)], "TOTAL BURN: — · NO MEASURED WINDOW"],
    [false, [entry("a", 1200), entry("b", 300), entry("c", 99, false)], "TOTAL BURN: 1,500 TPM"],
  ])("source-limited %s: %s", (limited, entries, text) => expect(totalBurnLine(limited, entries)).toBe(text));

  it.each([
    [1.2, 5, "DEFCON 1 — 5.0× VELOCITY", "#FF4444"],
    [2.6, 2.4, "DEFCON 3 — 2.4× VELOCITY", "#FF8800"],
    [4.9, 0.15, "DEFCON 5 — 0.1× VELOCITY", "#9060FF"],
  ])("level %s", (d, f, text, color) => expect(defconLine(d, f)).toEqual({ text, color }));

  it.each([
    [0, true, "NO MEASURED BURN WINDOW"],
    [0, false, "AWAITING ORBITAL DATA"],
    [2, true, null],
  ])("%s active, source-limited %s", (n, limited, text) => expect(centreText(n, limited)).toBe(text));

  it.each([
    [null, "—"],
    [0.12345, "$0.123"],
  ])("legend cost %s", (cost, text) => expect(legendCost(cost)).toBe(text));
});
