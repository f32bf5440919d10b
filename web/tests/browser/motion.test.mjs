// Decorative motion in a real browser, on the main window's Master PIN gate:
// the vault door's rings turn and the door floats in 50 ms steps while the
// page shows, everything pauses while the page is hidden and plays again when
// it shows, and with reduced motion asked for nothing keeps moving. Where the
// views paint on the CPU the door stands still.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bundleMissing, finiteAnimationsDone, twoFramesDrawn } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# motion browser tests skipped: ${bundleSkip}`);

// The page's running animations by name, with their play state and steps.
const animations = (page) =>
  page.evaluate(() =>
    document.getAnimations().map((a) => ({
      name: a.animationName,
      state: a.playState,
      easing: a.effect.getKeyframes().map((k) => k.easing),
    })),
  );

// What a hidden window's page reports, set by hand: headless pages always show.
const setVisibility = (page, state) =>
  page.evaluate((s) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => s });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);

describe("decorative motion on the Master PIN gate", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  before(async () => {
    pages = await startPages();
    ({ server, browser } = pages);
  });
  after(async () => {
    await pages?.close();
  });

  async function gate({ compositing, ...options } = {}) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    // No backend: the gate stays locked (offline), which is all the door needs.
    await page.addInitScript((compositing) => {
      window.__VEXA_API_BASE = "http://127.0.0.1:9";
      if (compositing) Object.defineProperty(window, "__NATIVE_COMPOSITING__", { value: compositing });
    }, compositing ?? null);
    await page.goto(`${server.origin}/index.html`);
    await page.waitForSelector(".vault-ring-outer");
    return { page, close: () => context.close() };
  }

  test("turns and floats in steps while shown, pauses while hidden, plays again when shown", async () => {
    const { page, close } = await gate();
    try {
      assert.equal(await page.getAttribute("html", "data-vexa-motion"), "on");
      const shown = await animations(page);
      const byName = Object.fromEntries(shown.map((a) => [a.name, a]));
      for (const name of ["vault-ring-outer", "vault-ring-inner", "vault-float"]) {
        assert.equal(byName[name]?.state, "running", `${name}: ${JSON.stringify(shown)}`);
        assert.ok(
          byName[name].easing.every((e) => e.startsWith("steps(")),
          `${name} moves in steps: ${byName[name].easing}`,
        );
      }
      assert.deepEqual(byName["vault-ring-outer"].easing.slice(0, 1), ["steps(1200)"], "0.3 degree every 50 ms over a minute");

      await setVisibility(page, "hidden");
      assert.equal(await page.getAttribute("html", "data-vexa-motion"), "hidden");
      const hidden = await animations(page);
      assert.ok(hidden.length >= 3 && hidden.every((a) => a.state === "paused"), JSON.stringify(hidden));

      await setVisibility(page, "visible");
      assert.ok((await animations(page)).every((a) => a.state === "running"));
    } finally {
      await close();
    }
  });

  test("with reduced motion asked for, nothing keeps moving", async () => {
    const { page, close } = await gate({ reducedMotion: "reduce" });
    try {
      assert.equal(await page.getAttribute("html", "data-vexa-motion"), "reduced");
      await twoFramesDrawn(page);
      // A colour change still eases over a millisecond, and the gate's status
      // answer may start another when it lands; what keeps moving is what
      // still runs once every finite transition is done, for a bounded while.
      const deadline = Date.now() + 3000;
      let left;
      do {
        await finiteAnimationsDone(page);
        left = (await animations(page)).filter((a) => a.state === "running");
      } while (left.length > 0 && Date.now() < deadline);
      assert.deepEqual(left, []);
      const turn = await page.$eval(".vault-ring-outer", (el) => getComputedStyle(el).transform);
      assert.equal(turn, "none", "the rings stand still");
    } finally {
      await close();
    }
  });

  test("where the views paint on the CPU, the door and its rings stand still", async () => {
    const { page, close } = await gate({ compositing: "off" });
    try {
      assert.equal(await page.getAttribute("html", "data-vexa-paint"), "cpu");
      await twoFramesDrawn(page);
      assert.deepEqual(
        (await animations(page)).filter((a) => a.state === "running"),
        [],
      );
      const turn = await page.$eval(".vault-ring-outer", (el) => getComputedStyle(el).transform);
      assert.equal(turn, "none", "the rings stand at their first angle");
    } finally {
      await close();
    }
  });
});
