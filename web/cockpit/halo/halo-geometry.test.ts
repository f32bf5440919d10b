import { describe, expect, it } from "vitest";
import { easeToward } from "./halo-geometry";

describe("ring easing", () => {
  it.each([
    [0, 1, 8],
    [0.9, 0.1, 3],
    [0.4, 0.45, 20],
  ])("from %d toward %d covers the same way in one paced step as in %d display frames", (from, to, frames) => {
    let stepped = from;
    for (let i = 0; i < frames; i++) stepped = easeToward(stepped, to);
    // The per-frame snap lands a few frames early; both end within a snap of each other.
    expect(Math.abs(easeToward(from, to, frames) - stepped)).toBeLessThan(0.002);
  });
});
