// The HALO gauge page and the mini cockpit bar in a real browser, inside a
// stand-in shell bridge that records every command, against a routed stand-in
// of the backend's live poll. Screenshots are kept under test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleDir, bundleMissing, launchBrowser, openPage } from "./support/browser.mjs";
import { startStaticServer } from "./support/static-server.mjs";
import { installFakeShell, shellCalls } from "./support/fake-shell.mjs";
import { routeFakeBackend } from "./support/fake-backend.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# HALO and mini browser tests skipped: ${bundleSkip}`);

const ARTIFACTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results/halo-mini");
mkdirSync(ARTIFACTS, { recursive: true });

// A live backend: $80 of an enforced $100 month, DEFCON 3, and a monitored
// page whose context window is 64% full.
const LIVE_BODIES = {
  "/stats?source=live": {
    total_cost: 80,
    total_requests: 42,
    rpm: 3,
    vexa_budget_cycle: { spend_usd: 80, spend_known_rows: 10, spend_unknown_rows: 0 },
    providers: { openai: { requests: 42, cost: 80 } },
  },
  "/settings": { budget_limit: 100, warning_limit: 50, budget_enforcement_enabled: true },
  "/stats/burn_rate?source=live": { defcon: 3, total_burn_velocity: 1200 },
  "/background/status": {
    context_gauge: {
      state: "SELECTED",
      posture: "HEALTHY",
      monitored_page: { provider: "chatgpt", url_host: "chatgpt.com", url_path_head: "/c/abc", conversation_id: "abc" },
    },
    frontier: {
      connected: true,
      context_pressure: { has_signal: true, confidence: "observed", observed_fill_ratio: 0.64, conversation_id: "abc", provider: "openai", model: "gpt-5.3" },
    },
  },
  "/stats/spending?source=live": [],
  "/notifications/status": {},
  "/stats?source=frontier": {},
  "/replay/recent": { entries: [] },
};

const LIVE_MODE = { load_cockpit_prefs: { expanded: false, opacity: 0.94, pinned: true, currentMode: "live", position: null } };
const GAUGES = [
  { family: "global", option: "budgetPressure" },
  { family: "context", option: "contextPressure" },
  { family: "system", option: "defcon" },
];

describe("HALO and mini cockpit pages", { skip: bundleSkip ?? false }, () => {
  let server;
  let browser;
  before(async () => {
    server = await startStaticServer(bundleDir());
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function openHalo(haloPrefs, { width = 240, height = 240 } = {}) {
    const opened = await openPage(browser);
    await opened.page.setViewportSize({ width, height });
    await installFakeShell(opened.page, { label: "halo", replies: { ...LIVE_MODE, load_halo_prefs: haloPrefs }, size: { width, height } });
    await routeFakeBackend(opened.page, LIVE_BODIES);
    await opened.page.goto(server.url("/halo.html"));
    await opened.page.waitForSelector("[data-halo-dial]");
    return opened;
  }

  // The surfaces are transparent overlays; a dark desk makes the kept
// screenshots readable.
const snap = async (page, name) => {
  await page.addStyleTag({ content: "html, body { background: #0b1020 !important; }" });
  await page.screenshot({ path: join(ARTIFACTS, name) });
};

// Waits until the first live poll has armed the primary ring.
  const armed = (page) => page.waitForSelector('[data-ring="1"][data-kind="armed"]');

  for (const count of [1, 2, 3]) {
    test(`draws ${count} gauge ring${count > 1 ? "s" : ""} from the stored preferences`, async () => {
      const { page, errors, close } = await openHalo({ gaugeCount: count, gauges: GAUGES, position: { x: 30, y: 40 }, size: { width: 240, height: 240 } });
      try {
        await armed(page);
        assert.equal(await page.locator("[data-ring]").count(), count);
        const kinds = await page.$$eval("[data-ring]", (rings) => rings.map((r) => r.getAttribute("data-kind")));
        assert.deepEqual(kinds, Array(count).fill("armed"));
        assert.equal(await page.locator('[data-centre-line="0"]').textContent(), "80.0%");
        if (count >= 2) await page.waitForFunction(() => document.querySelector('[data-ring="2"]')?.getAttribute("data-ratio") === "0.64");
        if (count === 3) assert.equal(await page.locator('[data-ring="3"]').getAttribute("data-ratio"), "0.5");
        await page.waitForTimeout(600);
        await snap(page, `halo-${count}-gauges.png`);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("keeps the loaded position and size when a gauge changes", async () => {
    const position = { x: 1210, y: 64 };
    const size = { width: 260, height: 260 };
    const { page, errors, close } = await openHalo({ gaugeCount: 1, gauges: GAUGES, position, size });
    try {
      await armed(page);
      await page.click("[data-halo-gauge]", { button: "right" });
      await page.click('[data-gauge-count-button="2"]');
      await page.waitForSelector('[data-ring="2"]');
      assert.equal(await page.locator("[data-halo-menu]").count(), 0, "choosing closes the menu");

      await page.click("[data-halo-gauge]", { button: "right" });
      await page.click('[data-slot-menu="2"] [data-option-button="budgetRemaining"]');

      const saves = await shellCalls(page, "save_halo_prefs");
      assert.equal(saves.length, 2);
      assert.deepEqual(saves[0].args.prefs, { gaugeCount: 2, gauges: GAUGES, position, size });
      assert.deepEqual(saves[1].args.prefs, {
        gaugeCount: 2,
        gauges: [GAUGES[0], { family: "global", option: "budgetRemaining" }, GAUGES[2]],
        position,
        size,
      });
      // The page never moves or resizes its own window.
      assert.deepEqual(await shellCalls(page, "window.setSize"), []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("leaves position and size to the shell when none was stored", async () => {
    const { page, close } = await openHalo({ gaugeCount: 1, gauges: GAUGES });
    try {
      await armed(page);
      await page.click("[data-halo-gauge]", { button: "right" });
      await page.click('[data-gauge-count-button="3"]');
      const [save] = await shellCalls(page, "save_halo_prefs");
      assert.deepEqual(Object.keys(save.args.prefs), ["gaugeCount", "gauges"]);
    } finally {
      await close();
    }
  });

  test("shows the centre value alone in a 100 x 100 window, and the menu still opens", async () => {
    const { page, close } = await openHalo({ gaugeCount: 2, gauges: [GAUGES[2], GAUGES[0]] }, { width: 100, height: 100 });
    try {
      await armed(page);
      await page.evaluate(() => window.__fakeShell.resize(100, 100));
      await page.waitForFunction(() => document.querySelectorAll("[data-centre-line]").length === 1);
      assert.equal(await page.locator('[data-centre-line="0"]').textContent(), "D3");
      await page.click("[data-halo-gauge]", { button: "right" });
      assert.equal(await page.locator("[data-halo-menu]").count(), 1);
      await snap(page, "halo-100px-menu.png");
    } finally {
      await close();
    }
  });
});
