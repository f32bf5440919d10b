import { describe, expect, it } from "vitest";
import { linkAlpha, makeParticles, PARTICLE_COUNT, stepParticle } from "./particles";

describe("particle field", () => {
  it("makes 45 particles within their ranges", () => {
    let seed = 1;
    const random = () => {
      seed = (seed * 16807) % 2147483647;
      return seed / 2147483647;
    };
    const particles = makeParticles(800, 600, random);
    expect(particles).toHaveLength(PARTICLE_COUNT);
    for (const p of particles) {
      expect(Math.abs(p.vx)).toBeLessThanOrEqual(0.15);
      expect(Math.abs(p.vy)).toBeLessThanOrEqual(0.15);
      expect(p.radius).toBeGreaterThanOrEqual(1);
      expect(p.radius).toBeLessThanOrEqual(3.5);
      expect(p.opacity).toBeGreaterThanOrEqual(0.1);
      expect(p.opacity).toBeLessThanOrEqual(0.35);
      expect(p.pulseSpeed).toBeGreaterThanOrEqual(0.005);
      expect(p.pulseSpeed).toBeLessThanOrEqual(0.02);
      expect(["#818CF8", "#C084FC", "#22D3EE", "#10B981", "#D97706", "#4285F4"]).toContain(p.color);
    }
    expect(makeParticles(10, 10, () => 0.9999999)[0].color).toBe("#4285F4");
  });

  it.each([
    [{ x: -9.95, vx: -0.1, y: 50, vy: 0 }, 810],
    [{ x: 809.9, vx: 0.15, y: 50, vy: 0 }, -10],
    [{ x: 400, vx: 0.1, y: 50, vy: 0 }, 400.1],
  ])("a particle at %o moves to x %s, wrapping 10 px past an edge", (at, x) => {
    const p = { ...makeParticles(1, 1)[0], ...at };
    stepParticle(p, 800, 600);
    expect(p.x).toBeCloseTo(x);
  });

  it.each([
    [0, 0.04],
    [75, 0.02],
    [149.9, 0.04 * (1 - 149.9 / 150)],
    [150, 0],
    [400, 0],
  ])("a pair %s px apart is joined with alpha %s", (d, alpha) => expect(linkAlpha(d)).toBeCloseTo(alpha, 10));
});
