// The orbit's gradients copied from sprites against the same frames shaded
// gradient by gradient, in a real browser canvas: the wash and every comet's
// glow land where they belong, at their strength and size, so the two
// pictures agree to a few levels of 255 on every pixel.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startProbe } from "./support/probe-page.mjs";
import { until } from "./support/until.mjs";

// Sampling a sprite rounds the glows' bright centres by a few levels, and
// the wash is a level off here and there; a glow a pixel out of place, a
// tenth too large or missing, or a wash a tenth too strong, is off by more
// on many more pixels.
const LARGEST_DIFFERENCE = 8;
const SHARE_BEYOND_TWO = 0.004;

describe("the orbit's sprites", () => {
  let probe;
  before(async () => {
    probe = await startProbe("tests/browser/orbit-probe.ts", "orbit-sprites");
  });
  after(async () => {
    await probe?.close();
  });

  const cases = [
    { what: "sixteen providers at DEFCON 3", count: 16, level: 3, highlight: null, width: 1280, height: 360, ratio: 1 },
    { what: "sixteen providers at DEFCON 1", count: 16, level: 1, highlight: null, width: 1280, height: 360, ratio: 1 },
    { what: "sixteen providers at DEFCON 5, one highlighted", count: 16, level: 5, highlight: "google", width: 1280, height: 360, ratio: 1 },
    { what: "three providers at DEFCON 2, pixel ratio 2", count: 3, level: 2, highlight: "openai", width: 560, height: 308, ratio: 2 },
    { what: "nine providers at DEFCON 4, a fractional pixel ratio", count: 9, level: 4, highlight: null, width: 701, height: 360, ratio: 1.25 },
  ];
  for (const c of cases) {
    test(`${c.what}: the copied gradients match the shaded ones`, async (t) => {
      const page = await probe.browser.newPage();
      try {
        await page.goto(probe.server.url("/"), { waitUntil: "load" });
        await until(() => page.evaluate(() => typeof window.__orbitCompare === "function"), 5000, "the probe");
        const d = await page.evaluate((c) => window.__orbitCompare(c.count, c.level, c.highlight, c.width, c.height, c.ratio), c);
        t.diagnostic(
          `largest difference ${d.largest} of 255; of ${d.channels} channels ${d.differing} differ, ${d.beyondTwo} by more than 2; ${d.shown} show the scene`,
        );
        assert.ok(d.shown > 1000, `the frame shows the scene (${d.shown} channels off the backdrop)`);
        assert.ok(d.largest <= LARGEST_DIFFERENCE, `largest difference ${d.largest} of 255`);
        assert.ok(d.beyondTwo <= SHARE_BEYOND_TWO * d.channels, `${d.beyondTwo} channels differ by more than 2`);
      } finally {
        await page.close();
      }
    });
  }
});
