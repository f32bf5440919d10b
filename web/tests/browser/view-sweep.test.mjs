// Every surface and every main-window view as a user first sees it, in the
// real bundle against the real backend: live on a fresh install, live with
// rows the capture proxy recorded from a fake provider on loopback, showcase
// and sandbox, the main window at 1280x800 and 1920x1080 and each surface at
// its own window size. A case fails on a pictograph drawn without the bundled
// emoji face, a value cut by its box, a toast or banner over another
// control's text, a view whose first heading starts below the fold, a
// heading that lands under a strip kept at the top when scrolled to, or a
// small window's own control (the assistant's prompt box) outside it; the
// Ghost is checked again with a toast showing. One
// browser and one page per mode and size; views switch in place. One
// screenshot per case goes to the build's test-logs folder.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installFakeShell } from "./support/fake-shell.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { findHeadingsCoveredWhenScrolledTo, findViewFaults, watchCanvasFonts } from "./support/view-faults.mjs";
import { chatCompletion, sendJson, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const SHOTS = process.env.VEXA_BUILD_DIR ? join(process.env.VEXA_BUILD_DIR, "test-logs", "view-sweep") : resolve(HERE, "../../test-results/view-sweep");
const SIZES = [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
];
// The surfaces at the window sizes the shell opens them with.
const SURFACES = [
  { label: "cockpit", path: "/cockpit.html", root: "#cockpit-root", size: { width: 540, height: 56 } },
  { label: "cockpit-mini", path: "/cockpit-mini.html", root: "#mini-root", size: { width: 420, height: 56 } },
  { label: "halo", path: "/halo.html", root: "#halo-root", size: { width: 240, height: 240 } },
  { label: "ghost", path: "/ghost.html", root: "#ghost-root", size: { width: 260, height: 180 }, raiseToast: raiseGhostToast },
  { label: "assistant", path: "/assistant.html", root: "#assistant-root", size: { width: 380, height: 460 }, mustShow: ['[data-testid="detached-prompt"]'] },
];
// A Ghost toast as a user meets one: attaching export evidence from the
// diagnostics menu and dismissing the path prompt asks to copy the path.
async function raiseGhostToast(page) {
  page.once("dialog", (dialog) => void dialog.dismiss());
  await page.click("[data-ghost-lines]", { button: "right" });
  await page.click('[data-menu-item="diagnostics"]');
  // The menu closes in the click's own turn, so the toast is not hidden behind it.
  await page.evaluate(() => {
    document.querySelector('[data-menu-item="ATTACH CHATGPT EXPORT EVIDENCE"]').click();
    document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
  });
  await page.locator("[data-ghost-toast]").waitFor();
}

const CHECKS = {
  emojiFamily: "Vexa Emoji",
  fontTokens: ["--vexa-font-mono", "--vexa-font-sans", "--vexa-font-emblem"],
  overlays: ["[role=status]", "[role=alert]", ".banner-error", ".persistence-error-banner", "[data-ghost-toast]"],
};

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# view sweep skipped: ${bundleSkip}`);

describe("every view as a user sees it", { skip: bundleSkip ?? false }, () => {
  let app;
  let provider;
  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    provider = await startFakeUpstream();
    provider.answer((req, res, body) => sendJson(res, 200, JSON.stringify(chatCompletion(body.model, { prompt_tokens: 431800, completion_tokens: 12000 }))));
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${provider.base}/v1` } } });
  });
  after(async () => {
    await app?.close();
    await provider?.close();
  });

  async function sendTraffic() {
    for (const model of ["gpt-4o", "gpt-4o-mini", "gpt-4o"]) {
      const res = await fetch(`${app.backend.apiBase}/proxy/openai/v1/chat/completions`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: "Bearer sk-test-caller" },
        body: JSON.stringify({ model, messages: [{ role: "user", content: "hi" }] }),
      });
      assert.equal(res.status, 200, await res.text());
    }
    // Rows are stored as the answers end.
    for (let i = 0; i < 400; i++) {
      const stats = await (await app.api("/stats?source=live")).json();
      if (stats.total_requests === 3) return;
      await new Promise((r) => setTimeout(r, 25));
    }
    assert.fail("the capture proxy stored no rows");
  }

  async function faultsOf(page, options) {
    return page.evaluate(findViewFaults, { ...CHECKS, ...options });
  }

  // Each view of one mode at one size, switched in place on one page.
  async function sweepMainWindow(mode, state) {
    const faults = [];
    const session = await app.openApp({ mode, viewport: SIZES[0], beforeLoad: (page) => page.addInitScript(watchCanvasFonts) });
    try {
      const { page } = session;
      const views = await page.$$eval(".vexa-sidebar button[data-view]", (els) => els.map((e) => e.dataset.view));
      assert.ok(views.length > 10, "the sidebar lists the views");
      for (const size of SIZES) {
        await page.setViewportSize(size);
        for (const view of views) {
          await page.locator(`.vexa-sidebar button[data-view="${view}"]`).click();
          const root = `.vexa-view[data-view="${view}"]`;
          await page.locator(root).waitFor();
          await page.locator(`${root} > *`).first().waitFor();
          // A view without a heading is reported by the check below.
          await page
            .locator(`${root} :is(h1,h2,h3)`)
            .first()
            .waitFor({ timeout: 5000 })
            .catch(() => {});
          await page.evaluate(() => window.scrollTo(0, 0));
          const name = `${state}-${size.width}x${size.height}-${view}`;
          await page.screenshot({ path: join(SHOTS, `${name}.png`) });
          for (const fault of await faultsOf(page, { headingRoot: root })) faults.push(`${name}: ${fault}`);
          for (const fault of await page.evaluate(findHeadingsCoveredWhenScrolledTo, { headingRoot: root })) faults.push(`${name}: ${fault}`);
        }
      }
      assert.deepEqual(session.errors, [], `${state}: page errors`);
    } finally {
      await session.close();
    }
    return faults;
  }

  async function sweepSurfaces(mode, state) {
    const faults = [];
    for (const surface of SURFACES) {
      const session = await openPage(app.browser);
      try {
        const { page } = session;
        await page.setViewportSize(surface.size);
        await app.prepare(page, { mode });
        await page.addInitScript(watchCanvasFonts);
        await installFakeShell(page, { label: surface.label, size: surface.size });
        await relayWithAppOrigin(page, { apiBase: app.backend.apiBase, pageOrigin: app.server.origin, seen: [] });
        await page.goto(app.server.url(surface.path), { waitUntil: "load" });
        await page.waitForFunction((root) => [...(document.querySelector(root)?.children ?? [])].some((c) => c.tagName !== "STYLE"), surface.root);
        const name = `${state}-${surface.label}`;
        await page.screenshot({ path: join(SHOTS, `${name}.png`) });
        for (const fault of await faultsOf(page, { viewportOnly: true, mustShow: surface.mustShow ?? [] })) faults.push(`${name}: ${fault}`);
        if (surface.raiseToast) {
          await surface.raiseToast(page);
          await page.screenshot({ path: join(SHOTS, `${name}-toast.png`) });
          for (const fault of await faultsOf(page, { viewportOnly: true })) faults.push(`${name} with a toast: ${fault}`);
        }
        assert.deepEqual(session.errors, [], `${name}: page errors`);
      } finally {
        await session.close();
      }
    }
    return faults;
  }

  const STATES = [
    { state: "live-fresh", mode: "live" },
    { state: "live-traffic", mode: "live", before: sendTraffic },
    { state: "showcase", mode: "showcase" },
    { state: "sandbox", mode: "sandbox" },
  ];
  for (const { state, mode, before: setUp } of STATES) {
    test(`${state}: every surface and main-window view shows its emoji, whole values, uncovered text and its heading`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      if (setUp) await setUp();
      const faults = [...(await sweepMainWindow(mode, state)), ...(await sweepSurfaces(mode, state))];
      assert.deepEqual(faults, []);
    });
  }
});
