// The Dashboard in a real browser against the real backend, with traffic
// recorded by the capture proxy from a fake provider on loopback: the hero's
// gauges and source line, the budget meter against an enforced limit, one
// card per provider with its model breakdown, the scope buttons; the plan
// editor and its store; the showcase's locked plans and demo Zodovira data;
// every hero choice kept in its key; the in-app HUD and the Strip's
// postures. Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleDir, bundleMissing, launchBrowser, openPage } from "./support/browser.mjs";
import { startStaticServer } from "./support/static-server.mjs";
import { startBackend } from "./support/backend.mjs";
import { sendJson, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# dashboard browser tests skipped: ${bundleSkip}`);

describe("dashboard against the real backend", { skip: bundleSkip ?? false }, () => {
  let server;
  let browser;
  let backend;
  let provider;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    // The provider answers in its own wire format with fixed usage.
    provider = await startFakeUpstream();
    provider.answer((req, res, body) => {
      const reply = req.url.endsWith("/chat/completions")
        ? { id: "c1", object: "chat.completion", model: body.model, choices: [{ index: 0, message: { role: "assistant", content: "ok" } }], usage: { prompt_tokens: 1000, completion_tokens: body.max_tokens } }
        : { id: "m1", type: "message", model: body.model, content: [{ type: "text", text: "Hi" }], usage: { input_tokens: 100, output_tokens: body.max_tokens } };
      sendJson(res, 200, JSON.stringify(reply));
    });
    const sources = { proxy_upstreams: { openai: `${provider.base}/v1`, anthropic: provider.base } };
    backend = await startBackend({ files: { "local-sources.json": JSON.stringify(sources) } });
    if (backend.skip) console.log(`# backend tests skipped: ${backend.skip}`);
    server = await startStaticServer(bundleDir());
    browser = await launchBrowser();
    if (backend.skip) return;
    // Three calls through the capture proxy, as a user's tools would send them.
    const proxied = [
      ["/proxy/openai/v1/chat/completions", { authorization: "Bearer sk-test-caller" }, { model: "gpt-4o", max_tokens: 400, messages: [{ role: "user", content: "hi" }] }],
      ["/proxy/openai/v1/chat/completions", { authorization: "Bearer sk-test-caller" }, { model: "gpt-4o-mini", max_tokens: 100, messages: [{ role: "user", content: "hi" }] }],
      ["/proxy/anthropic/v1/messages", { "x-api-key": "sk-test-caller", "anthropic-version": "2023-06-01" }, { model: "claude-sonnet-4-5", max_tokens: 50, messages: [{ role: "user", content: "hi" }] }],
    ];
    for (const [path, headers, body] of proxied) {
      const res = await fetch(`${backend.apiBase}${path}`, { method: "POST", headers: { "content-type": "application/json", ...headers }, body: JSON.stringify(body) });
      assert.equal(res.status, 200, `${path}: ${await res.text()}`);
    }
    await waitFor(async () => (await backendGet("/stats?source=live")).total_requests === 3, 10000, "three stored rows");
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (!backend?.skip) await backend?.close();
    await provider?.close();
  });

  async function backendGet(path) {
    const res = await fetch(`${backend.apiBase}${path}`, { headers: { "X-Vexa-Local-Token": backend.token, "X-Vexa-Mode": "live" } });
    return res.json();
  }

  async function postSettings(body) {
    const current = await backendGet("/settings");
    return fetch(`${backend.apiBase}/settings`, {
      method: "POST",
      headers: { "X-Vexa-Local-Token": backend.token, "X-Vexa-Mode": "live", "Content-Type": "application/json" },
      body: JSON.stringify({ ...body, expected_limits_revision: current.limits_revision }),
    });
  }

  async function waitFor(predicate, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if (await predicate()) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.fail(`timed out waiting for ${what}`);
  }

  // The shell's start-up script, plus (once per page, not on reload) the
  // stored mode, a remembered PIN gate pass and any stored choices.
  async function prepare(page, { mode = "live", stored = {} } = {}) {
    await page.addInitScript(
      ([base, token, storedMode, entries]) => {
        window.__VEXA_API_BASE = base;
        window.__VEXA_LOCAL_TOKEN = token;
        if (sessionStorage.getItem("vexa-test-prepared")) return;
        sessionStorage.setItem("vexa-test-prepared", "1");
        localStorage.setItem("vexa_app_mode", storedMode);
        localStorage.setItem("vexa_vault_authenticated", JSON.stringify({ unlocked_until: Date.now() + 3600000 }));
        for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      },
      [backend.apiBase, backend.token, mode, stored],
    );
  }

  async function open(options = {}, answers = {}) {
    const session = await openPage(browser);
    await session.page.setViewportSize({ width: 1440, height: 1000 });
    await prepare(session.page, options);
    await relayWithAppOrigin(session.page, { apiBase: backend.apiBase, pageOrigin: server.origin, answers });
    await session.page.goto(server.url("/index.html"), { waitUntil: "load" });
    await session.page.locator(".vexa-dashboard").waitFor();
    return session;
  }

  const gaugeCentre = (page, id) => page.locator(`.hero-gauge[data-gauge="${id}"] .hero-gauge-centre`).textContent();
  const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? "null"), key);

  test("live: hero, budget meter, provider cards with their models, and the scope buttons", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    assert.equal((await postSettings({ budget_limit: 1, warning_limit: 0.9, budget_enforcement_enabled: true })).status, 200);
    const { page, errors, close } = await open({ stored: { "vexa-api-metrics": JSON.stringify(["api_calls", "monthly_spend", "rpm", "tpm", "threat"]) } });
    try {
      await waitFor(async () => (await gaugeCentre(page, "api_calls")) === "3", 15000, "CALLS from the service");
      const stats = await backendGet("/stats?source=live");
      const month = stats.vexa_budget_cycle.spend_usd;
      assert.equal(await gaugeCentre(page, "monthly_spend"), `$${month.toFixed(2)}`);
      assert.match(await gaugeCentre(page, "rpm"), /^\d+$/);
      const source = page.locator('[data-testid="api-source"]');
      assert.equal(await source.locator("b").textContent(), "[LIVE] PROXY");
      assert.equal(await source.locator("small").textContent(), "3 proxy-captured live API requests observed");

      const meter = page.locator('[data-testid="budget-meter"]');
      assert.equal(await meter.locator("header span").textContent(), "BUDGET UTILIZATION");
      assert.equal(await meter.locator("header b").textContent(), `${((month / 1) * 100).toFixed(1)}%`);
      assert.equal(await meter.locator("footer span").nth(1).textContent(), "of $1.00");
      assert.equal(await meter.getAttribute("data-color"), month / 1 > 0.9 ? "#EF4444" : month / 1 > 0.75 ? "#F59E0B" : "#10B981");

      const cards = page.locator('[data-testid="provider-cards"] .provider-card');
      await waitFor(async () => (await cards.count()) === 2, 5000, "one card per provider");
      assert.deepEqual(await cards.evaluateAll((els) => els.map((e) => e.dataset.provider).sort()), ["anthropic", "openai"]);
      const openai = page.locator('.provider-card[data-provider="openai"]');
      assert.equal(await openai.locator(".provenance-chip").textContent(), "[LIVE] PROXY");
      assert.equal(await openai.locator("dd").nth(1).textContent(), "2");
      await page.screenshot({ path: join(RESULTS, "dashboard-live.png"), fullPage: true });

      await openai.click();
      const drill = page.locator('[data-testid="drill-row"]');
      await drill.waitFor();
      assert.deepEqual(await drill.locator(".breakdown-row").evaluateAll((els) => els.map((e) => e.dataset.model).sort()), ["gpt-4o", "gpt-4o-mini"]);
      assert.equal(await drill.locator(".spend-chart").getAttribute("data-series"), "anthropic,openai");
      await openai.click();
      await drill.waitFor({ state: "detached" });

      await page.locator('.api-cockpit .hero-scope button[data-scope="anthropic"]').click();
      await waitFor(async () => (await cards.count()) === 1, 5000, "the Anthropic slice");
      assert.equal(await cards.first().getAttribute("data-provider"), "anthropic");
      await waitFor(async () => (await gaugeCentre(page, "api_calls")) === "1", 3000, "CALLS of the slice");
      assert.match(await page.locator(".api-cockpit .hero-badge").textContent(), /PROVIDER SLICE/);
      await page.locator('.api-cockpit .hero-scope button[data-scope="ALL"]').click();
      await waitFor(async () => (await cards.count()) === 2, 5000, "all providers again");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
