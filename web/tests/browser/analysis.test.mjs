// The Analysis, Models, Signal Intelligence and Token Intelligence views in a
// real browser against the real backend, with rows recorded by the capture
// proxy from a fake provider on loopback (one model has no price, so the
// stored cost is partial). Screenshots of each view in live and showcase go
// to web/test-results/; speed figures are printed, not asserted.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { chatCompletion, sendJson, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# analysis browser tests skipped: ${bundleSkip}`);

describe("analysis views against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let provider;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    provider = await startFakeUpstream();
    provider.answer((req, res, body) => {
      const reply = req.url.endsWith("/embeddings")
        ? { object: "list", model: body.model, data: [{ object: "embedding", index: 0, embedding: [0.1] }], usage: { prompt_tokens: 8, total_tokens: 8 } }
        : chatCompletion(body.model, { prompt_tokens: 1000, completion_tokens: 400 });
      sendJson(res, 200, JSON.stringify(reply));
    });
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${provider.base}/v1` } } });
    if (app.skip) return;
    const calls = [
      ["/proxy/openai/v1/chat/completions", { model: "gpt-4o", messages: [{ role: "user", content: "hi" }] }],
      ["/proxy/openai/v1/embeddings", { model: "vexa-test-embedder", input: "x" }],
    ];
    for (const [path, body] of calls) {
      const res = await fetch(`${app.backend.apiBase}${path}`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: "Bearer sk-test-caller" },
        body: JSON.stringify(body),
      });
      assert.equal(res.status, 200, await res.text());
    }
    // Rows are stored as the answers end.
    for (let i = 0; i < 200; i++) {
      const stats = await (await app.api("/stats?source=live")).json();
      if (stats.total_requests === 2) break;
      await new Promise((r) => setTimeout(r, 25));
    }
  });
  after(async () => {
    await app?.close();
    await provider?.close();
  });

  const shot = (page, name) => page.screenshot({ path: join(RESULTS, `${name}.png`), fullPage: true });
  const readDownload = async (page, selector) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator(selector).click()]);
    return { name: download.suggestedFilename(), text: readFileSync(await download.path(), "utf8") };
  };

  test("Analysis 7D reads the windowed live series with a partial bucket and exports it", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const s = await app.openView("analysis", { mode: "live" });
    // The cumulative row stands in until the windowed answer arrives.
    await s.page.locator("[data-range-note]").waitFor({ state: "detached" });
    const card = s.page.locator('.ev-card[data-card="spend"] [data-card-value]');
    await card.filter({ hasText: " +" }).waitFor();
    assert.match(await s.page.locator('.ev-card[data-card="interval"]').innerText(), /daily granularity/);
    assert.match(await s.page.locator('[data-matrix-row="spend"] [data-cell="openai"]').innerText(), /^\$.* \+$/);
    const csv = await readDownload(s.page, '[data-export="csv"]');
    assert.match(csv.name, /^vexa-evaluate-\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = csv.text.split("\n");
    assert.equal(lines[0], "# VEXA-MONITOR EVALUATE EXPORT");
    assert.match(lines[4], /^# Cost state: PARTIAL/);
    assert.ok(
      lines.some((l) => /^TOTAL,,.*\+/.test(l)),
      "the totals carry the partial mark",
    );
    const json = JSON.parse((await readDownload(s.page, '[data-export="json"]')).text);
    assert.equal(json.meta.range_applied, true);
    assert.equal(json.meta.cost_truth.state, "PARTIAL");
    assert.equal(json.summary.spend.state, "PARTIAL");
    await shot(s.page, "analysis-live");
    // A windowed series has no latency: unavailable, never zero.
    await s.page.locator('[data-metric="latency"]').click();
    assert.equal(await s.page.locator('.ev-card[data-card="latency"] [data-card-value]').innerText(), "UNAVAILABLE");
    assert.deepEqual(s.errors, []);
    await s.close();
  });

  test("Analysis says the range was not applied when the series fails or answers another window", async (t) => {
    if (app.skip) return t.skip(app.skip);
    for (const [name, fulfil, note, enabled] of [
      ["fails", (route) => route.fulfill({ status: 500, body: "{}" }), /could not be loaded/, true],
      [
        "disagrees",
        (route) =>
          route.fulfill({
            status: 200,
            contentType: "application/json",
            headers: { "access-control-allow-origin": "*" },
            body: JSON.stringify({ range_applied: true, start: "2000-01-01T00:00:00", end: "2000-01-02T00:00:00", buckets: [] }),
          }),
        /Live Analysis shows cumulative monitored spend/,
        false,
      ],
    ]) {
      const s = await app.openApp({ mode: "live" });
      await s.page.route("**/stats/usage_series**", fulfil);
      await s.page.locator('.vexa-sidebar button[data-view="analysis"]').click();
      await s.page.locator("[data-range-note]", { hasText: note }).waitFor();
      assert.equal(await s.page.locator('[data-range="24h"]').isEnabled(), enabled, `${name}: range buttons`);
      // The cumulative row still shows the partial spend, never a zero.
      await s.page.locator('.ev-card[data-card="spend"] [data-card-value]').filter({ hasText: " +" }).waitFor();
      await s.close();
    }
  });

  test("Models lists a raw model the catalogue does not know, engages a profile, and opens its picker above a low trigger", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const s = await app.openView("models", { mode: "live" });
    const raw = s.page.locator('[data-model="observed-live:openai:vexa-test-embedder"]');
    await raw.waitFor();
    assert.match(await raw.innerText(), /A Live-proven/);
    assert.match(await raw.innerText(), /Observed raw/);
    await shot(s.page, "models-live");
    await s.page.locator(".mm-profiles button", { hasText: "Deep Thought" }).click();
    await s.page.locator(".mm-confirm button", { hasText: "⚡ ENGAGE" }).click();
    await s.page.locator("[data-subtitle]", { hasText: "Deep Thought" }).waitFor();
    // The sort picker near the bottom of a short window opens above its trigger.
    await s.page.setViewportSize({ width: 1440, height: 420 });
    const trigger = s.page.locator(".mm-tools button").filter({ hasText: "▾" }).first();
    await trigger.evaluate((el) => {
      el.closest(".mm-tools").style.cssText = "position:fixed;bottom:8px;right:24px;z-index:50";
    });
    await trigger.click();
    const box = await trigger.boundingBox();
    const list = s.page.locator('[role="listbox"]').first();
    await list.waitFor();
    const listBox = await list.boundingBox();
    assert.ok(listBox.y + listBox.height <= box.y, `the list (${listBox.y}+${listBox.height}) sits above the trigger (${box.y})`);
    assert.deepEqual(s.errors, []);
    await s.close();
  });

  test("Signal Intelligence is empty in live and simulated in showcase, still under reduced motion", async (t) => {
    if (app.skip) return t.skip(app.skip);
    // With the recorded rows: the live models, measured.
    const live = await app.openView("threat", { mode: "live" });
    await live.page.locator('.si-chip[data-source="live"]').waitFor();
    await shot(live.page, "signal-live");
    await live.close();
    // A live store without activity: nothing synthetic.
    const empty = await app.openApp({ mode: "live" });
    const stats = { source: "live", mode: "live", providers: {}, total_requests: 0 };
    await empty.page.route(
      (url) => url.pathname === "/stats" && url.searchParams.get("source") === "live",
      (route) => route.fulfill({ status: 200, contentType: "application/json", headers: { "access-control-allow-origin": "*" }, body: JSON.stringify(stats) }),
    );
    await empty.page.route(/\/stats\/(burn_rate|providers)\?/, (route) =>
      route.fulfill({ status: 200, contentType: "application/json", headers: { "access-control-allow-origin": "*" }, body: "{}" }),
    );
    await empty.page.locator('.vexa-sidebar button[data-view="threat"]').click();
    await empty.page.locator('.si-chip[data-source="empty"]').waitFor();
    const text = await empty.page.locator(".si-shell").innerText();
    assert.match(text, /SOURCE: NO LIVE DATA/);
    assert.match(text, /LIVE SOURCE LIMITED/);
    await shot(empty.page, "signal-live-empty");
    await empty.close();

    const started = Date.now();
    const demo = await app.openView("threat", { mode: "showcase" });
    await demo.page.locator(".si-chip", { hasText: "SHOWCASE SIMULATED" }).first().waitFor();
    console.log(`speed: showcase constellation shown ${Date.now() - started} ms after the app opened`);
    const settles = await demo.page.evaluate(() => performance.getEntriesByName("vexa-constellation-settle").map((e) => ({ ms: e.duration, ...e.detail })));
    for (const s of settles) console.log(`speed: constellation of ${s.nodes} nodes settled in ${s.ms.toFixed(1)} ms (${s.ticks} steps) before its first frame`);
    // The demonstration's models and every other catalogue model beside them.
    const nodes = await demo.page.locator(".si-panel").first().innerText();
    assert.match(nodes, /ACTIVE: \d+\s+·\s+REGISTERED: \d+/);
    // The flow panel's drawing work per frame, with as many particles as it reached.
    await demo.page.locator('.si-panel[data-panel="flow"]').locator("button", { hasText: "⤢ HERO" }).click();
    const flow = demo.page.locator('canvas[data-panel-canvas="flow"]');
    await demo.page.waitForFunction(() => document.querySelector('canvas[data-panel-canvas="flow"]')?.dataset.frameWorkMs !== undefined);
    // The figure is read once the flow has filled: particles finish their
    // trips as well as start them (the count falls below its peak, or holds
    // at its cap), and a reading is taken after that.
    await demo.page.waitForFunction(
      () => {
        const n = Number(document.querySelector('canvas[data-panel-canvas="flow"]')?.dataset.particles ?? 0);
        const seen = (window.__flowFill ??= { peak: 0, still: 0 });
        seen.still = n > 0 && n === seen.peak ? seen.still + 1 : 0;
        seen.peak = Math.max(seen.peak, n);
        return n < seen.peak || seen.still >= 60;
      },
      undefined,
      { polling: "raf", timeout: 30000 },
    );
    await flow.evaluate((c) => delete c.dataset.frameWorkMs);
    await demo.page.waitForFunction(() => document.querySelector('canvas[data-panel-canvas="flow"]')?.dataset.frameWorkMs !== undefined);
    const work = await flow.evaluate((c) => ({ ms: c.dataset.frameWorkMs, particles: c.dataset.particles ?? "0" }));
    console.log(`speed: flow panel median frame work ${work.ms} ms with ${work.particles} particles`);
    await shot(demo.page, "signal-showcase");
    await demo.page.emulateMedia({ reducedMotion: "reduce" });
    assert.match(await demo.page.locator(".si-shell").innerText(), /SHOWCASE SIMULATED/);
    assert.deepEqual(demo.errors, []);
    await demo.close();
  });

  test("Token Intelligence saves a plan and records and removes a credit; showcase writes nothing", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const s = await app.openView("burn", { mode: "live" });
    // The plan row, not Burn Rate's engine card of the same provider, which
    // shows once the earlier tests' traffic is in the window.
    const row = s.page.locator('[data-provider="openai"]:has(.ti-prow)');
    await row.waitFor();
    // A partial stored cost has no runway to forecast.
    await row.locator(".ti-prow").click();
    await s.page.locator(".ti-btn", { hasText: "CONFIGURE PLAN" }).click();
    const editor = s.page.locator(".ti-modal");
    await editor.locator("select").first().selectOption("prepaid");
    await editor.locator('input[type="number"]').first().fill("50");
    await editor.locator(".ti-btn", { hasText: "SAVE PLAN" }).click();
    await editor.waitFor({ state: "detached" });
    await row.locator('[data-runway="COST UNKNOWN"]').waitFor();
    const plan = (await (await app.api("/intelligence/runway?source=live&source=frontier")).json()).providers.openai;
    assert.equal(plan.plan.credit_usd, 50);
    assert.equal(plan.api.runway.status, "cost_incomplete");

    await s.page.locator(".ti-btn", { hasText: "EDIT PLAN" }).click();
    await editor.locator('input[placeholder="$ amount"]').fill("25");
    await editor.locator('input[placeholder="label (e.g. launch credit)"]').fill("launch credit");
    await editor.locator(".ti-btn", { hasText: "+ RECORD CREDIT" }).click();
    const grant = editor.locator(".ti-grant", { hasText: "launch credit" });
    await grant.waitFor();
    await shot(s.page, "token-intelligence-live");
    await grant.locator('button[title="Remove this credit record"]').click();
    await editor.locator(".ti-hint", { hasText: "None recorded." }).waitFor();
    await editor.locator(".ti-btn", { hasText: "CANCEL" }).click();
    assert.deepEqual(s.errors, []);
    await s.close();

    const seen = [];
    const demo = await app.openView("burn", { mode: "showcase", seen });
    await demo.page.locator(".ti-shell[data-mode=showcase] .ti-prow").first().click();
    const locked = demo.page.locator(".ti-btn", { hasText: "SHOWCASE LOCKED" });
    await locked.waitFor();
    assert.equal(await locked.isDisabled(), true);
    await shot(demo.page, "token-intelligence-showcase");
    const writes = seen.filter((r) => r.method !== "GET" && /credit/.test(r.path));
    assert.deepEqual(writes, [], "showcase makes no credit or plan write");
    await demo.close();
  });

  test("Analysis and Models in showcase", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const s = await app.openView("analysis", { mode: "showcase" });
    await s.page.locator('[data-range="30d"]').click();
    await s.page.locator('.ev-card[data-card="interval"] b', { hasText: /^30$/ }).waitFor();
    await shot(s.page, "analysis-showcase");
    // A custom week, whole hours at both ends: 169 hours, seven daily rows.
    await s.page.locator('[data-range="custom"]').click();
    await s.page.locator(".ev-custom").waitFor();
    await shot(s.page, "analysis-custom-range");
    await s.page.locator(".ev-custom button", { hasText: "APPLY RANGE" }).click();
    await s.page.locator('.ev-card[data-card="interval"] b', { hasText: /^7$/ }).waitFor();
    await s.page.locator('.vexa-sidebar button[data-view="models"]').click();
    await s.page.locator(".mm-card").first().waitFor();
    await shot(s.page, "models-showcase");
    assert.deepEqual(s.errors, []);
    await s.close();
  });
});
