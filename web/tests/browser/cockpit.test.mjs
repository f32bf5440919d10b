// The detached Full cockpit in Debian's chromium with a fake shell bridge
// (recording every command) and the real backend: each of the five forms
// with a screenshot kept under web/test-results/, the window resized through
// resize_cockpit, the preferences saved and reloaded, and the app mode
// following a change made in another window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";
import { startBackend } from "./support/backend.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";

const RESULTS_DIR = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const FORM_SIZES = { default: [690, 340], aperture: [640, 350], vector: [800, 370], horizon: [920, 300], prism: [750, 320] };

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# cockpit browser tests skipped: ${bundleSkip}`);

// The fake shell keeps its files in local storage under one key so they
// survive a reload, answers the commands the cockpit uses the way the shell
// does (a save_cockpit_prefs without its three fields is refused), and
// records every call.
function fakeShell({ apiBase, token, cockpitPrefs }) {
  const KEY = "__fake_shell_files";
  const files = JSON.parse(localStorage.getItem(KEY) || "null") || { cockpitPrefs, displayPrefs: {}, calls: [] };
  const persist = () => localStorage.setItem(KEY, JSON.stringify(files));
  const listeners = {};
  window.__VEXA_API_BASE = apiBase;
  if (token) window.__VEXA_LOCAL_TOKEN = token;
  window.__VEXA_COCKPIT_WINDOW__ = true;
  window.__fakeShell = {
    files,
    emit(event, payload) {
      for (const cb of listeners[event] ?? []) cb(payload);
    },
  };
  const replies = {
    load_cockpit_prefs: () => ({ ...files.cockpitPrefs }),
    save_cockpit_prefs: ({ prefs }) => {
      if (!prefs || typeof prefs.expanded !== "boolean" || typeof prefs.opacity !== "number" || typeof prefs.pinned !== "boolean") {
        throw "invalid args `prefs` for command `save_cockpit_prefs`";
      }
      files.cockpitPrefs = { ...files.cockpitPrefs, expanded: prefs.expanded, opacity: Math.min(1, Math.max(0.4, prefs.opacity)), pinned: prefs.pinned };
      return null;
    },
    load_cockpit_display_prefs: () => ({ ...files.displayPrefs }),
    save_cockpit_display_prefs: ({ prefs }) => {
      files.displayPrefs = { ...prefs };
      setTimeout(() => window.__fakeShell.emit("vexa://cockpit-display-prefs-changed", { prefs: files.displayPrefs }), 0);
      return null;
    },
  };
  window.__NATIVE_BRIDGE__ = {
    invoke(cmd, args = {}) {
      files.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)), at: Date.now() });
      try {
        const reply = replies[cmd] ? replies[cmd](args) : null;
        persist();
        return Promise.resolve(reply);
      } catch (error) {
        files.calls[files.calls.length - 1].rejected = String(error);
        persist();
        return Promise.reject(error);
      }
    },
    listen(event, cb) {
      (listeners[event] ??= []).push(cb);
      return Promise.resolve(() => {
        listeners[event] = listeners[event].filter((x) => x !== cb);
      });
    },
    window: {
      label: "cockpit",
      startDragging: () => Promise.resolve(),
      startResizeDragging: () => Promise.resolve(),
      minimize: () => Promise.resolve(),
      setSize: () => Promise.resolve(),
      innerSize: () => Promise.resolve({ width: 690, height: 340 }),
      scaleFactor: () => Promise.resolve(1),
      isVisible: () => Promise.resolve(true),
      onResized: () => Promise.resolve(() => {}),
    },
  };
}

describe("full cockpit page", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  let backend;
  before(async () => {
    mkdirSync(RESULTS_DIR, { recursive: true });
    backend = await startBackend();
    if (backend.skip) console.log(`# live data skipped: ${backend.skip}`);
    pages = await startPages();
    ({ server, browser } = pages);
  });
  after(async () => {
    await pages?.close();
    if (!backend?.skip) await backend?.close();
  });

  // The page's origin is the test server, so requests are relayed to the
  // backend with the app origin the backend allows, as the shell's page sends them.
  async function relayToBackend(page) {
    if (backend.skip) return;
    await relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin });
  }

  const calls = (page) => page.evaluate(() => window.__fakeShell.files.calls);

  async function setForm(page, form) {
    await page.evaluate((f) => {
      const shell = window.__fakeShell;
      shell.files.displayPrefs = { ...shell.files.displayPrefs, fullVisualForm: f };
      shell.emit("vexa://cockpit-display-prefs-changed", { prefs: shell.files.displayPrefs });
    }, form);
    await page.waitForSelector(`[data-form="${form}"]`);
  }

  test("shows the five forms, resizes the window, keeps its preferences and follows the app mode", async () => {
    const { page, errors, close } = await openPage(browser);
    try {
      await page.setViewportSize({ width: 980, height: 400 });
      await page.addInitScript(fakeShell, {
        apiBase: backend.skip ? "http://127.0.0.1:9" : backend.apiBase,
        token: backend.skip ? "" : backend.token,
        cockpitPrefs: { expanded: false, opacity: 0.9, pinned: true, currentMode: "showcase", position: null },
      });
      await relayToBackend(page);
      await page.goto(server.url("/cockpit.html"), { waitUntil: "load" });
      await page.waitForFunction(() => window.__VEXA_SURFACE_BOOTED__ === true);
      await page.waitForSelector('[data-mode="showcase"]');
      await page.waitForSelector('[data-transport="demo"]');

      for (const [form, [width, height]] of Object.entries(FORM_SIZES)) {
        await setForm(page, form);
        await page.waitForFunction(
          ([w, h]) => window.__fakeShell.files.calls.some((c) => c.cmd === "resize_cockpit" && c.args.width === w && c.args.height === h),
          [width, height],
        );
        if (form === "horizon") await page.waitForFunction(() => document.querySelector(".vexa-full-horizon-art")?.naturalWidth > 0);
        const text = await page.locator(".vexa-full-frame").innerText();
        assert.match(text, /VEXA COCKPIT/);
        assert.match(text, /SHOWCASE/);
        await page.screenshot({ path: join(RESULTS_DIR, `cockpit-${form}.png`) });
      }

      // Only settled saves with the shell's three fields: none refused.
      const saved = (await calls(page)).filter((c) => c.cmd === "save_cockpit_prefs");
      assert.ok(saved.length >= 1, "the page saved its preferences");
      for (const call of saved) {
        assert.equal(call.rejected, undefined);
        assert.deepEqual(Object.keys(call.args.prefs).sort(), ["expanded", "opacity", "pinned"]);
      }

      // Another window changes the stored opacity; after a reload the page shows it.
      await page.evaluate(() => {
        const files = window.__fakeShell.files;
        files.cockpitPrefs = { ...files.cockpitPrefs, opacity: 0.7 };
        localStorage.setItem("__fake_shell_files", JSON.stringify(files));
      });
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => getComputedStyle(document.querySelector(".vexa-full-frame")).opacity === "0.7");
      const afterReload = await page.evaluate(() => window.__fakeShell.files.cockpitPrefs);
      assert.equal(afterReload.opacity, 0.7);
      assert.equal(afterReload.currentMode, "showcase");

      // The main window switches to live: the app-mode event reaches this page.
      await page.evaluate(() => window.__fakeShell.emit("vexa://app-mode-changed", { mode: "live" }));
      await page.waitForSelector('[data-mode="live"]');
      const transport = backend.skip ? "offline" : "poll";
      await page.waitForSelector(`[data-transport="${transport}"]`, { timeout: 15000 });
      await page.screenshot({ path: join(RESULTS_DIR, "cockpit-live.png") });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("asks for the rail-only strip at the top centre", async () => {
    const { page, close } = await openPage(browser);
    try {
      await page.addInitScript(fakeShell, {
        apiBase: "http://127.0.0.1:9",
        token: "",
        cockpitPrefs: { expanded: false, opacity: 0.94, pinned: true, currentMode: "sandbox", position: null },
      });
      await page.goto(server.url("/cockpit.html"), { waitUntil: "load" });
      await page.waitForSelector('[data-mode="sandbox"]');
      await page.evaluate(() => {
        const shell = window.__fakeShell;
        shell.files.displayPrefs = { fullVisualForm: "prism", enablePrismPulseRailOnly: true };
        shell.emit("vexa://cockpit-display-prefs-changed", { prefs: shell.files.displayPrefs });
      });
      await page.waitForFunction(() =>
        window.__fakeShell.files.calls.some(
          (c) => c.cmd === "resize_cockpit" && c.args.width === 980 && c.args.height === 60 && c.args.placement === "topCenter",
        ),
      );
    } finally {
      await close();
    }
  });
});
