import { describe, expect, it } from "vitest";
import { bottomCaption, focusCaption, providerFocusTexts } from "./captions";
import { dockLayout } from "./dock";
import {
  backgroundStars,
  galaxyFrame,
  galaxyPosture,
  labelLines,
  moonScale,
  orbitSlots,
  planetOrbits,
  planetProgress,
  projectSystem,
  registryModel,
  seeded,
  share,
  starSize,
  type Registry,
} from "./galaxy-layout";

describe("galaxy posture by project count", () => {
  it.each([
    [0, "hero"],
    [3, "hero"],
    [4, "orbital"],
    [7, "orbital"],
    [8, "dense"],
    [13, "dense"],
    [14, "extreme"],
    [40, "extreme"],
  ])("%i projects: %s", (n, posture) => {
    expect(galaxyPosture(n)).toBe(posture);
  });

  it.each([
    ["live", 4, "LIVE · STRUCTURE ONLY — LIVE PER-PROJECT TELEMETRY IS NOT AGGREGATED HERE YET"],
    ["live", 14, "LIVE · STRUCTURE ONLY — LIVE PER-PROJECT TELEMETRY IS NOT AGGREGATED HERE YET"],
    ["sandbox", 4, "SANDBOX · MODE-SCOPED DEMO TELEMETRY"],
    ["showcase", 9, "SHOWCASE · MODE-SCOPED DEMO TELEMETRY · SIMPLIFIED OVERVIEW"],
    ["showcase", 14, "SHOWCASE · MODE-SCOPED DEMO TELEMETRY · EXTREME DENSITY OVERVIEW"],
  ])("%s with %i projects: caption", (mode, n, caption) => {
    expect(bottomCaption(mode, galaxyPosture(n))).toBe(caption);
  });
});

describe("the seeded layout", () => {
  it("seeds fractions in [0, 1) that do not line up along a counter", () => {
    const xs = Array.from({ length: 50 }, (_, i) => seeded(`${i}:bg-x`));
    expect(xs.every((x) => x >= 0 && x < 1)).toBe(true);
    expect(seeded("0:bg-x")).toBe(xs[0]);
    const steps = new Set(xs.slice(1).map((x, i) => Math.round((x - xs[i]) * 1000)));
    expect(steps.size).toBeGreaterThan(40);
  });

  it("places the background the same way every time", () => {
    const stars = backgroundStars();
    expect(stars).toHaveLength(170);
    expect(backgroundStars()).toEqual(stars);
    expect(new Set(stars.map((s) => s.x)).size).toBeGreaterThan(160);
  });

  it("frames a 960 x 640 canvas", () => {
    const frame = galaxyFrame({ width: 960, height: 640, posture: "orbital" });
    expect(frame).toMatchObject({ usableWidth: 920, usableHeight: 580, cx: 480, cy: 310, n: 290 });
    expect(frame.coreRadius).toBeCloseTo(37.7);
    expect(frame.minOrbit).toBeCloseTo(2.1 * 37.7 + 38);
    expect(frame.maxOrbit).toBe(290 - (50 + 44 + 16));
  });

  it("falls back to 960 x 640 and keeps at least 320 x 280", () => {
    expect(galaxyFrame({ width: 0, height: 0, posture: "hero" })).toMatchObject({ width: 960, height: 640 });
    expect(galaxyFrame({ width: 100, height: 100, posture: "hero" })).toMatchObject({ width: 320, height: 280, usableWidth: 280, usableHeight: 220 });
  });

  it("keeps the core within 20..48 and the maximum orbit at least the minimum", () => {
    const small = galaxyFrame({ width: 320, height: 280, posture: "extreme" });
    expect(small.coreRadius).toBe(20);
    expect(small.maxOrbit).toBe(small.minOrbit);
    expect(galaxyFrame({ width: 4000, height: 4000, posture: "hero" }).coreRadius).toBe(48);
  });

  it.each([
    [4, "orbital", [4]],
    [14, "extreme", [7, 7]],
    [23, "extreme", [8, 8, 7]],
    [10, "dense", [5, 5]],
    [5, "hero", [5]],
  ] as const)("%i projects in %s posture fill rings %j", (n, posture, sizes) => {
    const slots = orbitSlots(n, posture, { minOrbit: 100, maxOrbit: 300 });
    expect(slots).toHaveLength(n);
    const rings = sizes.map((_, k) => slots.filter((s) => s.ring === k).length);
    expect(rings).toEqual([...sizes]);
  });

  it("puts a single ring at 62 % and spreads several from 22 % to 96 %", () => {
    expect(orbitSlots(3, "hero", { minOrbit: 100, maxOrbit: 200 })[0].radius).toBeCloseTo(162);
    const three = orbitSlots(23, "extreme", { minOrbit: 100, maxOrbit: 200 });
    expect([...new Set(three.map((s) => s.radius))].map((r) => Math.round(r))).toEqual([122, 159, 196]);
    expect(three[8]).toMatchObject({ ring: 1, startAngle: 0.45, direction: -1 });
    expect(three[1].startAngle).toBeCloseTo((1 / 8) * Math.PI * 2);
  });
});

describe("star figures", () => {
  it.each([
    [0, 100, 0],
    [100, 100, 1],
    [5, 0, null],
    [null, 100, null],
  ])("share(%s, %s) = %s", (v, max, expected) => {
    expect(share(v, max)).toBe(expected);
  });

  it("sizes a star by its TPM share, 0.3 when unknown", () => {
    expect(starSize("hero", 1)).toBe(52);
    expect(starSize("extreme", 0)).toBe(10);
    expect(starSize("orbital", null)).toBeCloseTo(22 + 0.3 * 16);
  });

  it.each([
    ["hero", "nominal", false, { name: true, state: true, tpm: true, blockedBy: false }],
    ["dense", "nominal", false, { name: true, state: false, tpm: false, blockedBy: false }],
    ["dense", "blocked", false, { name: true, state: true, tpm: false, blockedBy: true }],
    ["extreme", "nominal", false, { name: false, state: false, tpm: false, blockedBy: false }],
    ["extreme", "killed", false, { name: true, state: true, tpm: false, blockedBy: false }],
    ["extreme", "nominal", true, { name: true, state: true, tpm: true, blockedBy: false }],
  ] as const)("%s posture, %s, selected %s: label lines", (posture, status, selected, lines) => {
    expect(labelLines(posture, status, selected)).toEqual(lines);
  });

  it("lays out a selected system's planets and moons", () => {
    expect(planetOrbits(40, 3, 100)).toEqual([68, 94, 120]);
    expect(planetOrbits(40, 3, 10)).toEqual([68, 79, 90]);
    expect(planetProgress(0, 210)).toBeCloseTo(0.5);
    expect(planetProgress(2, 180)).toBe(0);
    expect([moonScale(5), moonScale(6), moonScale(10), moonScale(11)]).toEqual([1, 0.85, 0.85, 0.72]);
  });
});

const registry: Registry = {
  openai: {
    name: "OpenAI",
    color: "#10a37f",
    models: [
      { id: "gpt-5-5", name: "GPT-5.5" },
      { id: "gpt-5-4-thinking-standard", name: "GPT-5.4 Thinking Standard (ChatGPT UI)" },
    ],
  },
  anthropic: { name: "Anthropic", color: "#d97757", models: [{ id: "claude-opus-4-7", name: "Claude Opus 4.7" }] },
};

describe("a project's provider system", () => {
  it("matches models by name or alias, and counts unknown providers and unmatched models", () => {
    const system = projectSystem(
      { providers: { openai: { tpm: 300 }, anthropic: { tpm: 100 }, nowhere: { tpm: 5 } }, models: ["gpt-5.4 THINKING", "claude opus 4.7", "Mystery 1"] },
      registry,
    );
    expect(system.planets.map((p) => [p.key, p.moons, p.size])).toEqual([
      ["openai", ["gpt-5.4 THINKING"], 8 + (300 / 405) * 8],
      ["anthropic", ["claude opus 4.7"], 8 + (100 / 405) * 8],
    ]);
    expect(system.unknownProviders).toEqual(["nowhere"]);
    expect(system.unmatchedModels).toEqual(["Mystery 1"]);
  });
});

describe("registry models", () => {
  it.each([
    ["openai", "GPT-5.5", "GPT-5.5"],
    ["openai", " gpt-5.5 ", "GPT-5.5"],
    ["openai", "gpt-5-5", "GPT-5.5"],
    ["anthropic", "Claude-Opus-4.7", "Claude Opus 4.7"],
    // In the catalog, but not in the provider's row.
    ["openai", "GPT-5.4", null],
    // Another provider's model.
    ["anthropic", "GPT-5.5", null],
    ["nowhere", "GPT-5.5", null],
    ["openai", "", null],
  ])("%s %j is %j", (key, label, name) => {
    expect(registryModel(registry, key, label)?.name ?? null).toBe(name);
  });
});

describe("focus caption plurals", () => {
  const posture = { status: "killed" as const, label: "TRAFFIC BLOCKED", cause: "PROJECT KILL SWITCH" };
  it.each([
    [1, 1, 0, 0, ["1 PROVIDER · 1 MODEL"]],
    [2, 3, 0, 0, ["2 PROVIDERS · 3 MODELS"]],
    [0, 0, 0, 0, ["0 PROVIDERS · NO MODELS ASSIGNED"]],
    [1, 0, 1, 1, ["1 PROVIDER · NO MODELS ASSIGNED", "1 UNKNOWN PROVIDER", "1 UNMATCHED MODEL"]],
    [2, 2, 2, 3, ["2 PROVIDERS · 2 MODELS", "2 UNKNOWN PROVIDERS", "3 UNMATCHED MODELS"]],
  ])("%i providers, %i models, %i unknown, %i unmatched", (providers, models, unknownProviders, unmatchedModels, tail) => {
    expect(focusCaption({ name: "ALPHA", posture, providers, models, unknownProviders, unmatchedModels })).toEqual([
      "FOCUS //",
      "ALPHA",
      "TRAFFIC BLOCKED · PROJECT KILL SWITCH",
      ...tail,
    ]);
  });

  it.each([
    ["live", [], 100, "NO MODELS ASSIGNED TO THIS PROJECT", "STRUCTURE ONLY — TELEMETRY UNAVAILABLE"],
    ["sandbox", ["a"], null, "1 MODEL ASSIGNED", "TPM UNKNOWN"],
    ["showcase", ["a", "b"], 1500, "2 MODELS ASSIGNED", "1.5K TPM"],
  ])("provider focus in %s", (mode, models, tpm, assigned, telemetry) => {
    expect(providerFocusTexts(mode, models, tpm)).toEqual({ assigned, telemetry });
  });
});

describe("dock widths", () => {
  it.each([
    [1440, false, false, { state: "hidden", width: 0 }],
    [1440, true, true, { state: "rail", width: 72 }],
    [1440, true, false, { state: "expanded", width: 420 }],
    [1100, true, false, { state: "expanded", width: 352 }],
    [800, true, false, { state: "expanded", width: 320 }],
    [700, true, false, { state: "floating", width: 320 }],
    [300, true, false, { state: "floating", width: 280 }],
  ] as const)("width %i, selected %s, collapsed %s", (width, selected, collapsed, expected) => {
    expect(dockLayout({ width, selected, collapsed })).toEqual(expected);
  });
});
