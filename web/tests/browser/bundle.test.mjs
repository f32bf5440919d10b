// The built page bundle in a real browser: every entry document loads its
// modules and fonts, the shell's path fallbacks hold, and the error screens
// show what went wrong as text.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";

const skip = bundleMissing();
if (skip) console.log(`# bundle browser tests skipped: ${skip}`);

const documents = [
  { path: "/index.html", title: "Vexa-Monitor Dashboard", rootId: "root", fonts: ["JetBrains Mono", "Outfit"] },
  { path: "/cockpit.html", title: "Vexa Cockpit", rootId: "cockpit-root", fonts: ["JetBrains Mono", "Outfit"], detached: true },
  { path: "/cockpit-mini.html", title: "Vexa Mini", rootId: "mini-root", fonts: ["JetBrains Mono", "Outfit"], detached: true },
  { path: "/halo.html", title: "Vexa HALO", rootId: "halo-root", fonts: ["JetBrains Mono", "Outfit"], detached: true },
  { path: "/ghost.html", title: "Vexa Ghost", rootId: "ghost-root", fonts: ["JetBrains Mono"], detached: true },
  { path: "/assistant.html", title: "Vexa Assistant", rootId: "assistant-root", fonts: ["JetBrains Mono", "Outfit"], detached: true },
];

describe("page bundle in chromium", { skip: skip ?? false }, () => {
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

  for (const doc of documents) {
    test(`${doc.path} loads with its title, root and modules`, async () => {
      const { page, errors, close } = await openPage(browser);
      try {
        await page.goto(server.url(doc.path), { waitUntil: "load" });
        assert.equal(await page.title(), doc.title);
        assert.equal(await page.locator(`#${doc.rootId}`).count(), 1);
        if (doc.detached) {
          await page.waitForFunction(() => window.__VEXA_SURFACE_BOOTED__ === true);
        }
        for (const family of doc.fonts) {
          const loaded = await page.evaluate(async (f) => (await document.fonts.load(`400 12px '${f}'`)).length, family);
          assert.ok(loaded > 0, `${family} loads from the bundle`);
        }
        assert.deepEqual(errors.map(String), []);
      } finally {
        await close();
      }
    });
  }

  test("a path without extension and an unknown path fall back like the shell", async () => {
    const { page, close } = await openPage(browser);
    try {
      for (const [path, title] of [
        ["/cockpit", "Vexa Cockpit"],
        ["/no/such/page", "Vexa-Monitor Dashboard"],
        ["/", "Vexa-Monitor Dashboard"],
      ]) {
        await page.goto(server.url(path), { waitUntil: "load" });
        assert.equal(await page.title(), title, path);
      }
    } finally {
      await close();
    }
  });

  const failures = [
    {
      name: "an uncaught error",
      expect: "Error: <b>x</b>",
      raise: () =>
        setTimeout(() => {
          throw new Error("<b>x</b>");
        }),
    },
    {
      name: "a thrown non-error",
      expect: "<b>x</b> & more\n",
      raise: () =>
        setTimeout(() => {
          throw "<b>x</b> & more";
        }),
    },
    {
      name: "an unhandled rejection",
      expect: "<i>y</i>",
      raise: () => {
        Promise.reject("<i>y</i>");
      },
    },
  ];
  const screens = [
    { path: "/halo.html", rootId: "halo-root", heading: "HALO ERROR" },
    { path: "/cockpit-mini.html", rootId: "mini-root", heading: "MINI ERROR" },
    { path: "/ghost.html", rootId: "ghost-root", heading: "GHOST ERROR" },
  ];
  for (const screen of screens) {
    test(`${screen.path} shows ${screen.heading} with the failure as text`, async () => {
      const { page, close } = await openPage(browser);
      try {
        for (const failure of failures) {
          await page.goto(server.url(screen.path), { waitUntil: "load" });
          await page.evaluate(failure.raise);
          const pre = page.locator(`#${screen.rootId} > pre`);
          await pre.waitFor();
          const shown = await pre.evaluate((el) => ({ text: el.textContent, bold: [...el.querySelectorAll("*")].map((e) => e.outerHTML) }));
          assert.ok(shown.text.startsWith(`${screen.heading}\n\n`), `${failure.name}: ${shown.text}`);
          assert.ok(shown.text.includes(failure.expect), `${failure.name}: ${shown.text}`);
          assert.deepEqual(shown.bold, [`<b>${screen.heading}</b>`], `${failure.name}: only the heading is markup`);
        }
      } finally {
        await close();
      }
    });
  }

  test("the error screen looks as designed and leaves a page without its root alone", async () => {
    const { page, close } = await openPage(browser);
    try {
      await page.goto(server.url("/halo.html"), { waitUntil: "load" });
      await page.evaluate(() =>
        setTimeout(() => {
          throw new Error("boom");
        }),
      );
      const pre = page.locator("#halo-root > pre");
      await pre.waitFor();
      const look = await pre.evaluate((el) => {
        const s = getComputedStyle(el);
        return {
          color: s.color,
          background: s.backgroundColor,
          padding: s.padding,
          size: s.fontSize,
          family: s.fontFamily,
          wrap: s.overflowWrap,
          overflow: s.overflow,
          maxHeight: s.maxHeight,
          innerHeight: window.innerHeight,
        };
      });
      assert.equal(look.color, "rgb(248, 113, 113)");
      assert.equal(look.background, "rgb(6, 9, 19)");
      assert.equal(look.padding, "12px");
      assert.equal(look.size, "10px");
      assert.match(look.family, /^"?JetBrains Mono"?, monospace$/);
      assert.equal(look.wrap, "anywhere");
      assert.equal(look.overflow, "auto");
      assert.equal(look.maxHeight, `${look.innerHeight}px`);

      await page.goto(server.url("/halo.html"), { waitUntil: "load" });
      const before = await page.evaluate(() => {
        document.getElementById("halo-root").remove();
        return document.body.innerHTML;
      });
      // The page's error handlers have run once the browser reports the error.
      const thrown = page.waitForEvent("pageerror");
      await page.evaluate(() =>
        setTimeout(() => {
          throw new Error("no root");
        }),
      );
      await thrown;
      assert.equal(await page.evaluate(() => document.body.innerHTML), before);
    } finally {
      await close();
    }
  });
});
