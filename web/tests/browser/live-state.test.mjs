// The live cockpit state in a real browser: it polls the backend every 3 s
// while the page is visible, stops while the page is hidden and polls at once
// when it is shown again. Runs against the real vexa-backend; when that
// cannot start, a small loopback stand-in answers the same paths.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { openPage } from "./support/browser.mjs";
import { startBackend } from "./support/backend.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { startProbe } from "./support/probe-page.mjs";
import { runPageTimersFor } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";

// The probe page is built here, so only the browser itself is required.

// Stand-in for the backend: settings answer, everything else is not found.
async function startStandIn() {
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
    res.setHeader("content-type", "application/json");
    if (path === "/settings") res.end(JSON.stringify({ budget_limit: 0 }));
    else {
      res.statusCode = 404;
      res.end("{}");
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const apiBase = `http://127.0.0.1:${server.address().port}`;
  return { apiBase, token: "a".repeat(64), close: () => new Promise((done) => server.close(done)) };
}

describe("live cockpit state polling", () => {
  let backend;
  let probe;
  let server;
  let browser;
  before(async () => {
    backend = await startBackend();
    if (backend.skip) {
      console.log(`# live-state: real backend unavailable (${backend.skip}); using a loopback stand-in`);
      backend = await startStandIn();
    }
    probe = await startProbe("tests/browser/live-state-probe.ts", "live-state");
    ({ server, browser } = probe);
  });
  after(async () => {
    await probe?.close();
    await backend?.close?.();
  });

  test("polls every 3 s while visible and stops while hidden", async () => {
    const { page, errors, close } = await openPage(browser);
    try {
      await page.addInitScript(
        ([base, token]) => {
          window.__VEXA_API_BASE = base;
          window.__VEXA_LOCAL_TOKEN = token;
          // The test switches the page's visibility through this flag.
          window.__probeVisibility = "visible";
          Object.defineProperty(document, "visibilityState", { configurable: true, get: () => window.__probeVisibility });
        },
        [backend.apiBase, backend.token],
      );
      const seen = await relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin });
      const polls = () => seen.filter((r) => r.url.pathname === "/stats" && r.url.searchParams.get("source") === "live");
      const setVisibility = (state) =>
        page.evaluate((s) => {
          window.__probeVisibility = s;
          document.dispatchEvent(new Event("visibilitychange"));
        }, state);

      await page.clock.install();
      await page.goto(server.url("/index.html"), { waitUntil: "load" });
      await until(() => polls().length >= 3, 12000, "three polls");
      const times = polls().map((r) => r.at);
      for (let i = 1; i < times.length; i += 1) assert.ok(times[i] - times[i - 1] >= 2000, `polls ${times[i] - times[i - 1]} ms apart`);

      const state = await page.evaluate(() => window.__cockpitState);
      assert.equal(state.isLive, true, `settings answered: ${JSON.stringify(state)}`);
      assert.ok(state.lastSyncMs > 0);

      const background = seen.find((r) => r.url.pathname === "/background/status");
      assert.ok(background, "background status requested");
      assert.equal(background.url.searchParams.get("mode"), "live");
      assert.ok(background.url.searchParams.get("_vexa_ctx_ts"));
      assert.equal(background.headers["x-vexa-mode"], "live");
      assert.equal(background.headers["x-vexa-local-token"], backend.token);

      await setVisibility("hidden");
      const whileHidden = polls().length;
      await runPageTimersFor(page, 7000, backend.apiBase);
      assert.equal(polls().length, whileHidden, "no poll while hidden");

      await setVisibility("visible");
      await until(() => polls().length > whileHidden, 2000, "an immediate poll on becoming visible");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
