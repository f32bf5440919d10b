import { describe, expect, it } from "vitest";
import { shouldReveal } from "./reveal-on-arrival";

describe("revealing an arrival", () => {
  const view = { viewTop: 0, viewBottom: 800 };
  it.each([
    ["starts below the fold", { top: 900, bottom: 1400 }, true],
    ["starts at the very bottom edge", { top: 800, bottom: 1300 }, true],
    ["starts above the view (scrolled past)", { top: -300, bottom: 200 }, true],
    ["starts in the lower half and runs past the fold", { top: 620, bottom: 1200 }, true],
    ["starts in the upper half and runs past the fold", { top: 120, bottom: 1200 }, false],
    ["fits in view", { top: 500, bottom: 780 }, false],
  ])("%s", (_name, box, expected) => {
    expect(shouldReveal({ scrolledSinceWait: false, ...view, ...box })).toBe(expected);
  });

  it("leaves the scroll alone once the operator scrolled during the wait", () => {
    expect(shouldReveal({ scrolledSinceWait: true, ...view, top: 1500, bottom: 2000 })).toBe(false);
  });

  it("measures against a scroller's own visible box", () => {
    expect(shouldReveal({ scrolledSinceWait: false, viewTop: 40, viewBottom: 300, top: 20, bottom: 200 })).toBe(true);
    expect(shouldReveal({ scrolledSinceWait: false, viewTop: 40, viewBottom: 300, top: 60, bottom: 280 })).toBe(false);
  });
});
