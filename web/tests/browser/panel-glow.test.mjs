// The trajectory panel's glow drawn once into a canvas, as on the CPU path,
// against the same panel's CSS glow in a real browser: screenshots of the two
// agree to a level or so of 255 around the whole panel, at both glows, at
// pixel ratios 1 and 2 and at a fractional position and size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startProbe } from "./support/probe-page.mjs";
import { until } from "./support/until.mjs";

// The canvas shadow and the box-shadow are blurred by the same engine; a
// glow a pixel out of place, of the wrong blur or colour, or drawn under
// the panel, is off by more on many more pixels. At a fraction of a pixel
// the two round the panel's rim differently: a dozen levels or so on a few
// channels in ten thousand.
const LARGEST_DIFFERENCE = 6;
const SHARE_BEYOND_TWO = 0.002;
const LARGEST_AT_A_FRACTION = 16;
const SHARE_BEYOND_TWO_AT_A_FRACTION = 0.001;
const MARGIN = 40;

describe("the trajectory panel's drawn glow", () => {
  let probe;
  before(async () => {
    probe = await startProbe("tests/browser/panel-glow-probe.tsx", "panel-glow");
  });
  after(async () => {
    await probe?.close();
  });

  const cases = [
    { what: "the glow of a wide panel", width: 1232, height: 488, hot: false, ratio: 1, x: 40, whole: true },
    { what: "the red glow at levels 1-2", width: 900, height: 420, hot: true, ratio: 1, x: 40, whole: true },
    { what: "pixel ratio 2", width: 560, height: 308, hot: false, ratio: 2, x: 40, whole: true },
    { what: "a panel that clips, its glow in a holder around it", width: 1232, height: 106, hot: true, ratio: 1, x: 40, whole: true, holder: true },
    { what: "a fractional position and size at pixel ratio 2", width: 701.3, height: 360.5, hot: true, ratio: 2, x: 40.4, whole: false },
  ];
  for (const c of cases) {
    test(`${c.what}: the drawn glow matches the CSS one`, async (t) => {
      const context = await probe.browser.newContext({ deviceScaleFactor: c.ratio, viewport: { width: 1400, height: 1300 } });
      try {
        const page = await context.newPage();
        await page.goto(probe.server.url(`/?w=${c.width}&h=${c.height}&hot=${c.hot ? 1 : 0}&x=${c.x}&holder=${c.holder ? 1 : 0}`), { waitUntil: "load" });
        await until(
          () => page.evaluate(() => typeof window.__glowCompare === "function" && document.querySelector(".panel-glow")?.width > 0),
          5000,
          "the drawn glow",
        );
        const shots = [];
        for (const id of ["css", "drawn"]) {
          const box = await page.locator(`[data-testid=${id}]`).boundingBox();
          const clip = { x: box.x - MARGIN, y: box.y - MARGIN, width: Math.ceil(box.width) + 2 * MARGIN, height: Math.ceil(box.height) + 2 * MARGIN };
          shots.push((await page.screenshot({ clip, animations: "disabled" })).toString("base64"));
        }
        const d = await page.evaluate(([a, b]) => window.__glowCompare(a, b), shots);
        t.diagnostic(
          `largest difference ${d.largest} of 255; of ${d.channels} channels ${d.differing} differ, ${d.beyondTwo} by more than 2; ${d.shown} show the panel and its glow`,
        );
        assert.ok(d.shown > 10000, `the picture shows the glow (${d.shown} channels off the backdrop)`);
        assert.ok(d.largest <= (c.whole ? LARGEST_DIFFERENCE : LARGEST_AT_A_FRACTION), `largest difference ${d.largest} of 255`);
        const share = c.whole ? SHARE_BEYOND_TWO : SHARE_BEYOND_TWO_AT_A_FRACTION;
        assert.ok(d.beyondTwo <= share * d.channels, `${d.beyondTwo} channels differ by more than 2`);
      } finally {
        await context.close();
      }
    });
  }
});
