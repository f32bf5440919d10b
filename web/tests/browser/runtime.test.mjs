// The shared page runtime in a real browser: a page of the built bundle
// stamps its requests to the real backend with the mode, token and build
// headers, the backend accepts the token, and outside the shell every bridge
// wrapper answers null (or its "unavailable" record) without throwing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";
import { startBackend } from "./support/backend.mjs";
import { buildRuntimeHarness } from "./support/runtime-harness.mjs";
import { APP_ORIGIN, relayWithAppOrigin } from "./support/app-origin-relay.mjs";

const BUILD_ID = /^[0-9a-f]{10}-[0-9a-f]{12}$/;

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# runtime browser tests skipped: ${bundleSkip}`);

// Injects the globals the shell's start-up script sets, before any page script.
function injectGlobals(page, apiBase, token) {
  return page.addInitScript(
    ([base, tok]) => {
      window.__VEXA_API_BASE = base;
      if (tok) window.__VEXA_LOCAL_TOKEN = tok;
    },
    [apiBase, token],
  );
}

describe("page runtime against the real backend", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  let backend;
  before(async () => {
    backend = await startBackend();
    if (backend.skip) console.log(`# backend tests skipped: ${backend.skip}`);
    pages = await startPages();
    ({ server, browser } = pages);
  });
  after(async () => {
    await pages?.close();
    if (!backend?.skip) await backend?.close();
  });

  const relayToBackend = (page, seen) => relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin, seen });

  test("stamps requests to the backend and the backend accepts the token", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    try {
      await injectGlobals(page, `  ${backend.apiBase} `, backend.token);
      const seen = [];
      await relayToBackend(page, seen);
      await page.goto(server.url("/cockpit.html"), { waitUntil: "load" });
      await page.waitForFunction(() => window.__VEXA_MODE_FETCH_BRIDGE__ === true);
      await page.evaluate(() => localStorage.setItem("vexa_app_mode", " Sandbox "));
      // The page polls the backend on its own; the probe's two requests are
      // told apart by their query.
      const statuses = await page.evaluate(async (base) => {
        const plain = await fetch(`${base}/settings?probe=plain`);
        const explicit = await fetch(`${base}/settings?probe=explicit`, { headers: { "x-vexa-mode": "live" } });
        return [plain.status, explicit.status];
      }, backend.apiBase);

      const plain = seen.filter((r) => r.path === "/settings?probe=plain");
      const explicit = seen.filter((r) => r.path === "/settings?probe=explicit");
      assert.equal(plain.length, 1);
      assert.equal(explicit.length, 1);
      assert.equal(plain[0].headers["x-vexa-mode"], "sandbox");
      assert.equal(plain[0].headers["x-vexa-local-token"], backend.token);
      assert.match(plain[0].headers["x-vexa-client-build"], BUILD_ID);
      assert.equal(explicit[0].headers["x-vexa-mode"], "live", "a mode the caller set wins");
      assert.deepEqual(
        statuses.map((s) => s === 401),
        [false, false],
        `the backend accepted the token (statuses ${statuses})`,
      );
      assert.deepEqual(errors.map(String), []);
    } finally {
      await close();
    }
  });

  test("the backend refuses the same request without the page's token", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const missing = await fetch(`${backend.apiBase}/settings`, { headers: { origin: APP_ORIGIN } });
    const wrong = await fetch(`${backend.apiBase}/settings`, { headers: { origin: APP_ORIGIN, "X-Vexa-Local-Token": "0".repeat(64) } });
    assert.deepEqual([missing.status, wrong.status], [401, 401]);
  });

  test("requests to another origin go out unstamped", async () => {
    const { page, close } = await openPage(browser);
    try {
      await injectGlobals(page, "http://127.0.0.1:9", "tok");
      const seen = [];
      await page.route(`${server.origin}/elsewhere`, async (route) => {
        seen.push(await route.request().allHeaders());
        await route.fulfill({ status: 204 });
      });
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await page.evaluate((origin) => fetch(`${origin}/elsewhere`), server.origin);
      assert.equal(seen.length, 1);
      for (const name of ["x-vexa-mode", "x-vexa-local-token", "x-vexa-client-build"]) assert.equal(seen[0][name], undefined, name);
    } finally {
      await close();
    }
  });
});

// Every wrapper with arguments, and what it answers outside the shell.
const RECORD_ANSWERS = {
  sendNativeNotification: {
    ok: false,
    status: "unavailable_not_desktop",
    detail: "Native desktop notifications require the Vexa desktop shell; browser and dev runs skip them safely.",
  },
  setBackgroundMonitoring: { ok: false, status: "unavailable_not_desktop", detail: "Background monitoring lifecycle requires the Vexa desktop shell." },
  getAutostartState: { ok: false, status: "unavailable_not_desktop", enabled: false, detail: "Autostart requires the Vexa desktop shell." },
  setAutostartState: { ok: false, status: "unavailable_not_desktop", enabled: false, detail: "Autostart requires the Vexa desktop shell." },
  readCurrentWindowVisibility: { available: false, visible: null, source: "unavailable_not_desktop" },
};
const WRAPPERS = [
  ["loadCockpitPrefs"],
  ["saveCockpitPrefs", { expanded: false, opacity: 0.94, pinned: true }],
  ["setAppMode", "sandbox"],
  ["openDetachedCockpit"],
  ["toggleDetachedCockpit"],
  ["hideDetachedCockpit"],
  ["openMiniCockpit"],
  ["hideMiniCockpit"],
  ["resizeCockpit", 230],
  ["resizeMiniCockpit", 400],
  ["loadCockpitDisplayPrefs"],
  ["saveCockpitDisplayPrefs", {}],
  ["loadCockpitProjectScope"],
  ["saveCockpitProjectScope", {}],
  ["loadProviderState", "live"],
  ["loadProviderStateWithRevision", "live"],
  ["saveProviderState", "live", {}, null],
  ["setAssistantContextSnapshot", {}],
  ["loadAssistantContextSnapshot"],
  ["openDetachedAssistant"],
  ["hideDetachedAssistant"],
  ["resizeAssistant", 400],
  ["openHaloCockpit"],
  ["toggleHaloCockpit"],
  ["hideHaloCockpit"],
  ["loadHaloPrefs"],
  ["saveHaloPrefs", {}],
  ["openGhostWindow"],
  ["hideGhostWindow"],
  ["loadGhostPrefs"],
  ["saveGhostPrefs", {}],
  ["loadGhostSourceEvidence"],
  ["saveGhostSourceEvidence", {}],
  ["readGhostSourceEvidenceFile", "/tmp/x.json"],
  ["readSystemClipboardText"],
  ["loadRuntimeDoctorContext"],
  ["openExternalUrl", "https://example.test"],
  ["showMainWindow"],
  ["sendNativeNotification", "Budget", "body"],
  ["setBackgroundMonitoring", true],
  ["getAutostartState"],
  ["setAutostartState", true],
  ["startWindowDrag"],
  ["startWindowResizeDrag", "SouthEast"],
  ["minimizeCurrentWindow"],
  ["setWindowLogicalSize", 400, 300],
  ["readWindowLogicalSize"],
  ["readCurrentWindowVisibility"],
];
const LISTENERS = [
  "onAppModeChanged",
  "onCockpitDisplayPrefsChanged",
  "onCockpitProjectScopeChanged",
  "onAssistantContextSnapshot",
  "onGhostCopyOpenPaste",
  "onGhostAskCurrentThread",
  "onGhostTogglePagePin",
  "onWindowLogicalResize",
];

describe("shell bridge outside the shell", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  let harness;
  before(async () => {
    harness = await buildRuntimeHarness();
    pages = await startPages();
    ({ server, browser } = pages);
  });
  after(async () => {
    await pages?.close();
    if (harness) rmSync(harness.dir, { recursive: true, force: true });
  });

  test("every wrapper answers null or its unavailable record, and every listener a safe remover", async () => {
    const { page, errors, close } = await openPage(browser);
    try {
      await page.route(`${server.origin}/__harness/runtime.js`, (route) => route.fulfill({ path: harness.file, contentType: "text/javascript" }));
      await page.goto(server.url("/ghost.html"), { waitUntil: "load" });
      const answers = await page.evaluate(
        async ([wrappers, listeners]) => {
          const rt = await import("/__harness/runtime.js");
          const out = { desktop: rt.isDesktopShell(), wrappers: {}, listeners: {}, missing: [] };
          for (const [name, ...args] of wrappers) {
            if (typeof rt[name] !== "function") out.missing.push(name);
            else out.wrappers[name] = await rt[name](...args);
          }
          for (const name of listeners) {
            const remover = await rt[name](() => {});
            remover();
            out.listeners[name] = typeof remover;
          }
          out.dragRemover = typeof rt.installDragRegion();
          await rt.releaseListener(Promise.reject("no listener"));
          return out;
        },
        [WRAPPERS, LISTENERS],
      );

      assert.equal(answers.desktop, false);
      assert.deepEqual(answers.missing, []);
      for (const [name] of WRAPPERS) assert.deepEqual(answers.wrappers[name], RECORD_ANSWERS[name] ?? null, name);
      for (const name of LISTENERS) assert.equal(answers.listeners[name], "function", name);
      assert.equal(answers.dragRemover, "function");
      assert.deepEqual(errors.map(String), []);
    } finally {
      await close();
    }
  });
});
