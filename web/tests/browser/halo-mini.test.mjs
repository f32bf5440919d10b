// The HALO gauge page and the mini cockpit bar in a real browser, inside a
// stand-in shell bridge that records every command, against a routed stand-in
// of the backend's live poll. Screenshots are kept under test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";
import { installFakeShell, requestedMiniWidth, shellCalls } from "./support/fake-shell.mjs";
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

  // With `clock` the page runs on its fake clock (in step with real time
  // until the test moves it).
  async function openHalo(haloPrefs, { width = 240, height = 240, clock = false } = {}) {
    const opened = await openPage(browser);
    if (clock) await opened.page.clock.install();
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
      const { page, errors, close } = await openHalo(
        { gaugeCount: count, gauges: GAUGES, position: { x: 30, y: 40 }, size: { width: 240, height: 240 } },
        { clock: true },
      );
      try {
        await armed(page);
        assert.equal(await page.locator("[data-ring]").count(), count);
        const kinds = await page.$$eval("[data-ring]", (rings) => rings.map((r) => r.getAttribute("data-kind")));
        assert.deepEqual(kinds, Array(count).fill("armed"));
        assert.equal(await page.locator('[data-centre-line="0"]').textContent(), "80.0%");
        if (count >= 2) await page.waitForFunction(() => document.querySelector('[data-ring="2"]')?.getAttribute("data-ratio") === "0.64");
        if (count === 3) assert.equal(await page.locator('[data-ring="3"]').getAttribute("data-ratio"), "0.5");
        // The rings ease toward their readings frame by frame: 600 ms of them.
        await page.clock.runFor(600);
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

  test("gates context pressure to live mode in the showcase, with no sync gate", async () => {
    const opened = await openPage(browser);
    const { page, errors } = opened;
    try {
      await installFakeShell(page, {
        label: "halo",
        replies: { load_cockpit_prefs: { currentMode: "showcase" }, load_halo_prefs: { gaugeCount: 2, gauges: [GAUGES[1], GAUGES[2]] } },
      });
      await page.goto(server.url("/halo.html"));
      await page.waitForSelector('[data-ring="1"][data-kind="sim"]');
      assert.equal(await page.locator('[data-centre-line="0"]').textContent(), "SIM");
      assert.equal(await page.locator('[data-ring="2"]').getAttribute("data-kind"), "armed");
      await snap(page, "halo-showcase.png");
      assert.deepEqual(errors, []);
    } finally {
      await opened.close();
    }
  });

  async function openMini(replies, bodies = LIVE_BODIES) {
    const opened = await openPage(browser);
    await opened.page.setViewportSize({ width: 800, height: 56 });
    await installFakeShell(opened.page, { label: "cockpit-mini", replies: { ...LIVE_MODE, ...replies }, size: { width: 420, height: 56 } });
    await routeFakeBackend(opened.page, bodies);
    await opened.page.goto(server.url("/cockpit-mini.html"));
    await opened.page.waitForSelector("[data-mini-bar]");
    return opened;
  }

  // Waits for the first resize request after the live poll has filled the bar.
  async function settledWidth(page) {
    await page.waitForSelector('[data-cell="Defcon"]');
    return requestedMiniWidth(page);
  }

  const WARNING_BODIES = {
    ...LIVE_BODIES,
    "/settings": { budget_limit: 100, warning_limit: 50, budget_enforcement_enabled: true },
  };
  const CELLS = { load_cockpit_display_prefs: { showDefcon__mini: true, showRequests__mini: true } };

  test("draws its cells and sends the width they need through resize_mini_cockpit", async () => {
    const { page, errors, close } = await openMini(CELLS, WARNING_BODIES);
    try {
      const width = await settledWidth(page);
      const cells = await page.$$eval("[data-cell]", (els) => els.map((e) => e.getAttribute("data-cell")));
      assert.ok(cells.includes("Spend") && cells.includes("Defcon"), `cells: ${cells}`);
      assert.equal(
        await page
          .locator('[data-cell="Spend"]')
          .innerText()
          .then((t) => t.includes("$80.00")),
        true,
      );
      assert.equal(
        await page
          .locator('[data-cell="Defcon"]')
          .innerText()
          .then((t) => t.startsWith("D3")),
        true,
      );

      // The width is the default form's: brand, scope chip, model, lanes,
      // chip and actions, as drawn.
      const scope = (await page.locator("[data-scope-chip]").textContent()) ?? "";
      const metricLanes = cells.filter(
        (c) => !["Spend", "ProjectSpend", "DailySpend", "CurrentModel", "ApiActiveModel", "FrontierActiveModel"].includes(c),
      ).length;
      const hasModel = (await page.locator("[data-model-lane]").count()) > 0;
      const hasChip = (await page.locator("[data-policy-chip]").count()) > 0;
      const hasBanner = (await page.locator("[data-alert-banner]").count()) > 0;
      const scopeWidth = scope === "" ? 0 : Math.min(136, Math.max(50, 18 + 4.8 * scope.length));
      const expected = Math.round(
        Math.min(800, Math.max(300, 80 + scopeWidth + (hasModel ? 119 : 0) + 75 + 59 * metricLanes + (hasBanner ? 185 : 0) + (hasChip ? 77 : 0) + 98)),
      );
      assert.equal(width, expected);
      assert.equal(await page.locator("[data-policy-chip]").textContent(), "Warning");

      await page.setViewportSize({ width, height: 56 });
      await snap(page, "mini-default.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("shows no budget alert while enforcement is off, and its actions reach the shell", async () => {
    const bodies = { ...LIVE_BODIES, "/settings": { budget_limit: 100, warning_limit: 50, budget_enforcement_enabled: false } };
    const { page, close } = await openMini(CELLS, bodies);
    try {
      await settledWidth(page);
      assert.equal(await page.locator("[data-policy-chip]").count(), 0);
      assert.equal(await page.locator("[data-alert-banner]").count(), 0);
      await page.click('[data-action="halo"]');
      await page.click('[data-action="full"]');
      await page.click('[data-action="hide"]');
      assert.equal((await shellCalls(page, "toggle_halo_cockpit")).length, 1);
      assert.equal((await shellCalls(page, "toggle_detached_cockpit")).length, 1);
      assert.equal((await shellCalls(page, "hide_mini_cockpit")).length, 1);
      assert.deepEqual(await shellCalls(page, "window.startDragging"), [], "buttons are not a drag region");
    } finally {
      await close();
    }
  });

  // Waits until the bar asked the shell for the width its content wants.
  const requestedWidth = requestedMiniWidth;

  async function snapAt(page, width, name) {
    await page.setViewportSize({ width, height: 56 });
    await snap(page, name);
  }

  // What each form must show of the live fixture once the first poll landed.
  const LIVE_FORMS = {
    aperture: async (page) => {
      await page.waitForSelector('[data-lane="SPEND"]');
      assert.match(await page.locator('[data-lane="SPEND"]').innerText(), /\$80\.00/);
      assert.notEqual(await page.locator("[data-context-dial]").getAttribute("data-context-dial"), "SIM");
    },
    vector: async (page) => {
      await page.waitForFunction(() => document.querySelector("[data-hero]")?.textContent === "$80.00");
      assert.equal(await page.locator("[data-utility-lane]").innerText(), "CALLS42");
      assert.equal(await page.locator("[data-status-label]").textContent(), "BUDGET WARNING");
    },
    horizon: async (page) => {
      await page.waitForFunction(() => document.querySelector('[data-gauge="budget"]')?.getAttribute("data-value") === "80%");
      assert.notEqual(await page.locator('[data-gauge="context"]').getAttribute("data-value"), "SIM");
      assert.equal(await page.locator('[data-cell="Requests"]').count(), 1);
    },
    prism: async (page) => {
      await page.waitForFunction(() => document.querySelector("[data-hero]")?.textContent === "$80.00");
      assert.equal(await page.locator('[data-cell="Defcon"]').count(), 1);
    },
  };

  for (const [form, check] of Object.entries(LIVE_FORMS)) {
    test(`draws the ${form} form from the live poll and asks for its width`, async () => {
      const { page, errors, close } = await openMini(
        { load_cockpit_display_prefs: { ...CELLS.load_cockpit_display_prefs, miniVisualForm: form } },
        WARNING_BODIES,
      );
      try {
        assert.equal(await page.locator("[data-mini-bar]").getAttribute("data-mini-bar"), form);
        await check(page);
        const width = await requestedWidth(page);
        assert.ok(width >= 190 && width <= 800, `width ${width}`);
        await snapAt(page, width, `mini-${form}.png`);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("wears the chosen shell material, border and form from the mini style sheet", async () => {
    const prefs = { miniVisualForm: "horizon", cockpitMiniShellMaterial: "crystal-lens", cockpitAppearanceBorder: "glow_edge" };
    const { page, errors, close } = await openMini({ load_cockpit_display_prefs: prefs }, WARNING_BODIES);
    try {
      await page.waitForSelector('[data-mini-bar="horizon"][data-material="crystal-lens"]');
      const bar = page.locator("[data-mini-bar]");
      const classes = (await bar.getAttribute("class")).split(" ");
      for (const name of ["vexa-mini-material", "vexa-mini-form-horizon", "vexa-mini-bg-liquid", "vexa-mini-border-glow-edge"])
        assert.ok(classes.includes(name), `classes: ${classes}`);
      const look = await bar.evaluate((el) => {
        const style = getComputedStyle(el);
        return { filter: style.backdropFilter || style.webkitBackdropFilter, radius: style.borderTopLeftRadius, shadow: style.boxShadow };
      });
      assert.match(look.filter, /blur\(26px\)/);
      assert.equal(look.radius, "14px");
      assert.match(look.shadow, /inset/);
      await snapAt(page, await requestedWidth(page), "mini-horizon-crystal.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("draws the Requests cell beside Spend and DEFCON in the default form", async () => {
    const { page, close } = await openMini(CELLS, WARNING_BODIES);
    try {
      await settledWidth(page);
      assert.equal(
        await page
          .locator('[data-cell="Requests"]')
          .innerText()
          .then((t) => t.includes("42")),
        true,
      );
    } finally {
      await close();
    }
  });

  // Showcase: the demo engine feeds the bar; the projects of the mode's stored
  // provider state take the simulated calls.
  const SHOWCASE = {
    load_cockpit_prefs: { currentMode: "showcase" },
    load_provider_state: { projects: { Atlas: { name: "Atlas", active: true, provider: "anthropic" } } },
  };

  async function openShowcaseMini(displayPrefs) {
    const opened = await openPage(browser);
    await opened.page.setViewportSize({ width: 800, height: 56 });
    await installFakeShell(opened.page, {
      label: "cockpit-mini",
      replies: { ...SHOWCASE, load_cockpit_display_prefs: displayPrefs },
      size: { width: 420, height: 56 },
    });
    await opened.page.goto(server.url("/cockpit-mini.html"));
    await opened.page.waitForSelector('[data-mini-page][data-app-mode="showcase"]');
    return opened;
  }

  test("shows demo figures in the showcase, never a blank or live reading", async () => {
    const { page, errors, close } = await openShowcaseMini({ showDefcon__mini: true, showRequests__mini: true });
    try {
      await page.waitForFunction(() => /\$\d/.test(document.querySelector('[data-cell="Spend"]')?.textContent ?? ""));
      const spend = await page.locator('[data-cell="Spend"]').innerText();
      assert.doesNotMatch(spend, /--/);
      assert.match(await page.locator('[data-cell="Requests"]').innerText(), /\d/);
      assert.match(await page.locator('[data-cell="Defcon"]').innerText(), /^D[1-5]/);
      assert.equal(await page.locator("[data-mode-chip]").textContent(), "SHOWCASE");
      const width = await requestedWidth(page);
      await snapAt(page, width, "mini-showcase.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("gates context to live mode in the showcase aperture and horizon forms", async () => {
    for (const form of ["aperture", "horizon"]) {
      const { page, close } = await openShowcaseMini({ miniVisualForm: form });
      try {
        if (form === "aperture") {
          await page.waitForSelector('[data-context-dial="SIM"]');
          assert.match(await page.locator('[data-context-dial="SIM"]').innerText(), /context gated/);
          assert.match(await page.locator('[data-lane="SPEND"]').innerText(), /\$\d/);
        } else {
          await page.waitForSelector('[data-gauge="context"][data-value="SIM"]');
          assert.match(await page.locator("[data-hero]").innerText(), /^\$\d/);
        }
        await snapAt(page, await requestedWidth(page), `mini-showcase-${form}.png`);
      } finally {
        await close();
      }
    }
  });

  test("attributes simulated calls to the stored projects in the showcase vector form", async () => {
    const { page, errors, close } = await openShowcaseMini({ miniVisualForm: "vector" });
    try {
      await page.waitForFunction(() => (document.querySelector("[data-context-line]")?.textContent ?? "").includes("Atlas"));
      assert.match(await page.locator("[data-hero]").innerText(), /^\$\d/);
      assert.equal(
        await page
          .locator("[data-utility-lane]")
          .innerText()
          .then((t) => t.startsWith("CALLS")),
        true,
      );
      await snapAt(page, await requestedWidth(page), "mini-showcase-vector.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("plays the prism pulse rail over the bar, and in rail-only mode shows nothing between plays", async () => {
    const { page, close } = await openShowcaseMini({ miniVisualForm: "prism", enableMiniPrismPulseRail: true, showDefcon__mini: true });
    try {
      await page.waitForSelector("[data-pulse-rail]");
      assert.equal(await page.locator("[data-rail-mode-tag]").textContent(), "SHOWCASE");
      assert.ok((await page.locator("[data-rail-step]").count()) >= 2);
      assert.equal(await page.locator(".vexa-mini-content.faded").count(), 1);
      // Mid-traversal, once the content has faded out and the rail faded in:
      // every animation held at 1 s in.
      await page.evaluate(() => {
        for (const a of document.getAnimations()) {
          a.pause();
          a.currentTime = 1000;
        }
      });
      await snapAt(page, 520, "mini-prism-rail.png");
    } finally {
      await close();
    }
    const railOnly = await openShowcaseMini({ miniVisualForm: "prism", enableMiniPrismPulseRailOnly: true });
    try {
      await railOnly.page.waitForSelector("[data-pulse-rail]");
      assert.equal(await railOnly.page.locator(".vexa-mini-content").count(), 0);
      await railOnly.page.waitForSelector("[data-rail-idle]", { timeout: 8000 });
      assert.equal(await railOnly.page.locator("[data-pulse-rail]").count(), 0);
    } finally {
      await railOnly.close();
    }
  });
});
