// The main window in a real browser against the real backend: it starts in
// the stored mode and switches modes, polls the service every 5 s and pauses
// while hidden unless background monitoring keeps it resident, and the kill
// switch is engaged and released only with the Master PIN (by hand, and automatically when live spend crosses an enforced
// limit); its figures reach a second page over "vexa-cockpit-sync", from the
// service in live and from the demo engine in showcase; the Alerts view's
// first show registers the Web Push worker. Screenshots of each mode go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { until } from "./support/until.mjs";
import { LIVE_ROUND, startLiveApp } from "./support/live-app.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { runPageTimersFor } from "./support/page-clock.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const PIN = "2468";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# main window browser tests skipped: ${bundleSkip}`);

describe("main window against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let server;
  let browser;
  let backend;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp();
    if (app.skip) {
      console.log(`# backend tests skipped: ${app.skip}`);
      backend = { skip: app.skip };
      return;
    }
    ({ server, browser, backend } = app);
  });
  after(async () => {
    await app?.close();
  });

  // What the shell's start-up script sets, plus (once per page, not on reload)
  // the stored mode and a remembered pass of the PIN gate.
  const prepare = (page, options) => app.prepare(page, options);

  // Requests go to the backend as the shell's page would send them (the app
  // origin); `answers` may stand in for endpoints by path and query.
  const relay = (page, seen, answers = {}) => relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin, seen, answers });

  const backendSettings = () => app.settings();
  const postSettings = (body) => app.postSettings(body);

  const badge = (page) => page.locator('[data-testid="mode-badge"]');
  const count = (seen, path) => seen.filter((s) => s.path === path && s.method === "GET").length;

  async function chooseMode(page, label) {
    await page.locator(".mode-switcher").click();
    await page.locator(".mode-menu-item", { hasText: label }).click();
    await badge(page).filter({ hasText: label }).waitFor();
  }

  test("starts in the stored mode, switches modes, and keeps the last choice", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    try {
      await page.setViewportSize({ width: 1440, height: 900 });
      await prepare(page, { mode: "showcase" });
      const seen = [];
      await relay(page, seen);
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await badge(page).filter({ hasText: "DEMO SHOWCASE" }).waitFor();
      assert.equal(await page.locator(".vexa-sidebar button").count(), 17);
      assert.equal(await page.locator('.vexa-topbar button[title="Showcase plans are read-only"]').isDisabled(), true);
      await until(() => seen.some((s) => s.path === "/settings" && s.headers["x-vexa-mode"] === "showcase"), 5000, "the showcase settings read");
      await page.screenshot({ path: join(RESULTS, "main-window-showcase.png") });

      await chooseMode(page, "DEMO SANDBOX");
      await until(() => seen.some((s) => s.path === "/demo/sandbox/state" && s.headers["x-vexa-mode"] === "sandbox"), 5000, "the sandbox state read");
      assert.equal(await page.evaluate(() => localStorage.getItem("vexa_app_mode")), "sandbox");
      // Every surface plays the sandbox the main window read: its state and limit fields land in the shared overrides.
      const overrides = () => page.evaluate(() => JSON.parse(localStorage.getItem("vexa_sandbox_overrides") ?? "null"));
      await until(async () => (await overrides()) !== null, 5000, "the sandbox overrides");
      assert.deepEqual(
        Object.keys(await overrides())
          .filter((k) => k.startsWith("budget_") || k === "kill_switch_active")
          .sort(),
        ["budget_enforcement_enabled", "budget_limit", "kill_switch_active"],
      );
      await page.screenshot({ path: join(RESULTS, "main-window-sandbox.png") });

      await chooseMode(page, "LIVE DATA");
      await until(async () => (await overrides()) === null, 5000, "the overrides cleared outside sandbox");
      await until(() => seen.some((s) => s.path === "/stats?source=live" && s.headers["x-vexa-mode"] === "live"), 5000, "the first live round");
      await page.screenshot({ path: join(RESULTS, "main-window-live.png") });

      await page.reload({ waitUntil: "load" });
      await badge(page).filter({ hasText: "LIVE DATA" }).waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("polls the service every 5 s and pauses while the page is hidden", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    try {
      await prepare(page, { mode: "live" });
      const seen = [];
      await relay(page, seen);
      await page.clock.install();
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await until(() => count(seen, "/stats?source=live") >= 3, 20000, "three live rounds");
      for (const path of [...LIVE_ROUND.filter((p) => p !== "/stats?source=live"), "/stats/burn_rate?source=live"]) {
        assert.ok(count(seen, path) >= 2, `${path} is polled`);
      }
      const settingsRead = seen.find((s) => s.path === "/settings");
      assert.equal(settingsRead.headers["x-vexa-local-token"], backend.token);

      await page.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await runPageTimersFor(page, 1000, backend.apiBase);
      const whileHidden = count(seen, "/stats?source=live");
      await runPageTimersFor(page, 11000, backend.apiBase);
      assert.equal(count(seen, "/stats?source=live"), whileHidden, "no round while hidden");

      await page.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await until(() => count(seen, "/stats?source=live") > whileHidden, 4000, "a round on becoming visible");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("keeps polling while hidden with background monitoring on, and pauses hidden once it is off", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    const setHidden = (hidden) =>
      page.evaluate((h) => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
    try {
      assert.equal((await postSettings({ background_monitoring: true })).status, 200);
      await prepare(page, { mode: "live" });
      const seen = [];
      await relay(page, seen);
      await page.clock.install();
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await until(() => count(seen, "/settings") >= 2, 20000, "two live rounds");

      // Rounds go on at their own pace (the page's clock runs with real time).
      await setHidden(true);
      const hidden = count(seen, "/stats?source=live");
      const burnHidden = count(seen, "/stats/burn_rate?source=live");
      await until(() => count(seen, "/stats?source=live") >= hidden + 2, 16000, "rounds while hidden");
      await until(() => count(seen, "/stats/burn_rate?source=live") >= burnHidden + 2, 16000, "burn reads while hidden");

      // Turned off while shown: a read sent after the change carries it, and
      // the round after that one (rounds never overlap) starts once it took
      // effect. Hidden again, the loops stop.
      await setHidden(false);
      assert.equal((await postSettings({ background_monitoring: false })).status, 200);
      const reads = count(seen, "/settings");
      await until(() => count(seen, "/settings") >= reads + 2, 16000, "two rounds after monitoring was turned off");
      await setHidden(true);
      await runPageTimersFor(page, 1000, backend.apiBase);
      const stopped = count(seen, "/stats?source=live");
      await runPageTimersFor(page, 11000, backend.apiBase);
      assert.equal(count(seen, "/stats?source=live"), stopped, "no round once monitoring is off");

      await setHidden(false);
      await until(() => count(seen, "/stats?source=live") > stopped, 4000, "a round on becoming visible");
      assert.deepEqual(errors, []);
    } finally {
      await postSettings({ background_monitoring: false });
      await close();
    }
  });

  test("creates the Master PIN at the gate, and the kill switch moves only with it", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    try {
      await prepare(page, { mode: "live", unlocked: false });
      await relay(page, []);
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await page.getByText("Create a 4-digit Master PIN.", { exact: false }).waitFor();
      await page.locator(".vault-pin-input").first().focus();
      await page.keyboard.type(PIN);
      await page.getByText("Re-enter the new PIN to confirm.").waitFor();
      // The confirm step redraws the inputs; on a busy machine the keys can
      // arrive before focus moves back, so put it there first.
      await page.locator(".vault-pin-input").first().focus();
      await page.keyboard.type(PIN);
      await page.getByText("ACCESS GRANTED").waitFor();
      await badge(page).waitFor();
      assert.equal((await backendSettings()).kill_switch_pin_set, true);

      await page.locator('.vexa-sidebar button[data-view="control"]').click();
      await page.getByRole("tab", { name: "Traffic Control" }).click();
      await page.getByText("ENGAGE KILL SWITCH").click();
      await page.getByText("AUTHORIZE EMERGENCY SHUTDOWN").waitFor();
      await page.locator(".kill-modal-pin").fill(PIN);
      await page.getByText("CONFIRM ENGAGE").click();
      await page.locator('.kill-switch-state[data-active="true"]').waitFor();
      assert.equal((await backendSettings()).kill_switch_active, true);

      await page.getByText("RELEASE KILL SWITCH").click();
      await page.getByText("AUTHORIZE SYSTEM RESTART").waitFor();
      await page.locator(".kill-modal-pin").fill("123");
      await page.getByText("CONFIRM DISENGAGE").click();
      await page.getByText("PIN must be 4 digits.").waitFor();
      await page.locator(".kill-modal-pin").fill("1357");
      await page.getByText("CONFIRM DISENGAGE").click();
      await page.locator(".kill-modal-error", { hasText: "Incorrect" }).waitFor();
      assert.equal((await backendSettings()).kill_switch_active, true, "a wrong PIN leaves the switch engaged");

      await page.locator(".kill-modal-pin").fill(PIN);
      await page.getByText("CONFIRM DISENGAGE").click();
      await page.locator('.kill-switch-state[data-active="false"]').waitFor();
      assert.equal((await backendSettings()).kill_switch_active, false);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("engages the kill switch when live spend crosses the enforced limit, and the service keeps it until the PIN", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    // The spend stands in for what the capture proxy would have recorded.
    const stats = {
      total_requests: 3,
      total_tokens: 900,
      total_cost: 12,
      providers: {},
      vexa_budget_cycle: { spend_usd: 12, spend_known_rows: 3, spend_unknown_rows: 0 },
    };
    assert.equal((await postSettings({ budget_limit: 10, warning_limit: 8, budget_enforcement_enabled: true })).status, 200);
    const { page, errors, close } = await openPage(browser);
    try {
      await page.setViewportSize({ width: 1440, height: 900 });
      await prepare(page, { mode: "live" });
      const seen = [];
      await relay(page, seen, { "/stats?source=live": stats });
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await page.locator(".enforced-chip", { hasText: "ENFORCED BLOCK" }).waitFor();
      await page.locator(".system-alert-strip.limit", { hasText: "Global enforced block active" }).waitFor();
      await until(async () => (await backendSettings()).kill_switch_active === true, 10000, "the automatic kill switch");
      await page.screenshot({ path: join(RESULTS, "main-window-live-enforced-block.png") });
      assert.equal(await page.locator(".system-alert-strip button", { hasText: "DISMISS" }).count(), 0);

      assert.equal((await postSettings({ kill_switch_active: false })).status, 403, "no release without the PIN");
      assert.equal((await postSettings({ kill_switch_active: false, pin: "0000" })).status, 403, "no release with a wrong PIN");
      assert.equal((await backendSettings()).kill_switch_active, true);
      assert.equal((await postSettings({ kill_switch_active: false, pin: PIN, budget_enforcement_enabled: false })).status, 200);
      assert.equal((await backendSettings()).kill_switch_active, false);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("posts its figures over cockpit-sync to the detached hero mirror, from the service in live and the demo engine in showcase", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const stats = { total_requests: 5, total_tokens: 4000, total_cost: 12, rpm: 7, tpm: 900, latency: 85, latency_scope: "proxy_5m", providers: {} };
    const burn = { mode: "live", defcon: 3, total_burn_velocity: 1500, velocities: { openai: 1500 } };
    const answers = { "/stats?source=live": stats, "/stats/burn_rate?source=live": burn };
    const { page: main, errors, close } = await openPage(browser);
    const mirror = await main.context().newPage();
    const mirrorErrors = [];
    mirror.on("pageerror", (error) => mirrorErrors.push(error));
    try {
      await prepare(mirror, { mode: "live" });
      await relay(mirror, []);
      await mirror.goto(server.url("/index.html?detach=cockpit"), { waitUntil: "load" });
      const hero = mirror.locator(".detached-hero-mirror");
      await hero.waitFor();
      assert.equal(await hero.getAttribute("data-total-spend"), "3.47", "the resting picture before any message");

      await prepare(main, { mode: "live" });
      await relay(main, [], answers);
      await main.goto(server.url("/index.html"), { waitUntil: "load" });
      const figures = async () => ({
        spend: await hero.getAttribute("data-total-spend"),
        rpm: await hero.getAttribute("data-live-rpm"),
        tpm: await hero.getAttribute("data-live-tpm"),
        threat: await hero.getAttribute("data-live-threat"),
        latency: await hero.getAttribute("data-live-latency"),
      });
      await until(async () => (await figures()).spend === "12", 10000, "the live figures at the mirror");
      assert.deepEqual(await figures(), { spend: "12", rpm: "7", tpm: "1500", threat: "3", latency: "85" });

      await chooseMode(main, "DEMO SHOWCASE");
      await until(async () => !["12", "3.47"].includes((await figures()).spend), 10000, "the showcase figures at the mirror");
      const demo = await figures();
      // The engine's payload, not the built-in stand-in statistics (142.5 spent, 840 rpm).
      assert.ok(Number(demo.spend) > 0 && Number(demo.spend) !== 142.5, `showcase spend ${demo.spend}`);
      assert.ok(Number(demo.rpm) > 0 && Number(demo.rpm) !== 840, `showcase rpm ${demo.rpm}`);
      assert.ok(Number(demo.threat) >= 1 && Number(demo.threat) <= 5, `showcase DEFCON ${demo.threat}`);
      assert.deepEqual(errors, []);
      assert.deepEqual(mirrorErrors, []);
    } finally {
      await close();
    }
  });

  test("registers the Web Push worker the first time the Alerts view shows, and the worker answers its doctor", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await openPage(browser);
    try {
      await prepare(page, { mode: "live" });
      await relay(page, []);
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await badge(page).waitFor();
      assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 0);
      await page.locator('.vexa-sidebar button[data-view="alerts_center"]').click();
      const version = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        return new Promise((resolve) => {
          const requestId = "vexa-web-push-doctor:1:browser1";
          navigator.serviceWorker.addEventListener("message", (event) => {
            if (event.data?.requestId === requestId) resolve(event.data.diagnostics.version);
          });
          registration.active.postMessage({ type: "VEXA_WEB_PUSH_DOCTOR_GET", requestId });
        });
      });
      assert.equal(version, "vexa-web-push-sw-v3");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
