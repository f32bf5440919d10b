import { describe, expect, test } from "vitest";
import { glowCanvas, glowDrawn, glowMargin, glowShadow, type Glow } from "./panel-glow";

const GLOW: Glow = { color: "rgba(144,96,255,.12)", blur: 18, radius: 14 };

describe("the panel glow's canvas", () => {
  test.each([
    { what: "whole pixels", x: 216, y: 470, ratio: 1, left: 188, top: 442, width: 1288, height: 544 },
    { what: "a fraction of a pixel", x: 216.4, y: 470.5, ratio: 1, left: 188, top: 442, width: 1289, height: 545 },
    { what: "pixel ratio 2", x: 216.25, y: 470, ratio: 2, left: 188, top: 442, width: 2577, height: 1088 },
  ])("at $what it starts on a device pixel and holds the glow's margin on every side", ({ x, y, ratio, left, top, width, height }) => {
    const at = glowCanvas(GLOW, x, y, 1232, 488, ratio);
    expect(at).toMatchObject({ left, top, width, height });
    expect(at.left * ratio).toBe(Math.round(at.left * ratio));
    const margin = glowMargin(GLOW);
    expect(at.boxX).toBeGreaterThanOrEqual(margin);
    expect(at.boxY).toBeGreaterThanOrEqual(margin);
    expect(at.width / ratio - at.boxX - 1232).toBeGreaterThanOrEqual(margin);
    expect(at.height / ratio - at.boxY - 488).toBeGreaterThanOrEqual(margin);
    expect(at.left + at.boxX).toBeCloseTo(x, 9);
  });

  test("reaches past three standard deviations of the blur", () => {
    expect(glowMargin(GLOW)).toBeGreaterThan(1.5 * GLOW.blur);
    expect(glowShadow(GLOW)).toBe("0 0 18px rgba(144,96,255,.12)");
  });

  test.each([
    { cpu: true, ratio: 1, drawn: true },
    { cpu: true, ratio: 2, drawn: true },
    { cpu: true, ratio: 1.25, drawn: false },
    { cpu: true, ratio: 0, drawn: false },
    { cpu: false, ratio: 1, drawn: false },
  ])("stands in for the CSS glow on the CPU path $cpu at pixel ratio $ratio: $drawn", ({ cpu, ratio, drawn }) => {
    expect(glowDrawn(cpu, ratio)).toBe(drawn);
  });
});
