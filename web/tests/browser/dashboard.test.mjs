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
import { bundleMissing, twoFramesDrawn } from "./support/browser.mjs";
import { until } from "./support/until.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { answerWithUsage, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";
import { chatTab, fakeExtension } from "./support/fake-extension.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# dashboard browser tests skipped: ${bundleSkip}`);

describe("dashboard against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let backend;
  let provider;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    // The provider answers in its own wire format with fixed usage.
    provider = await startFakeUpstream();
    provider.answer(answerWithUsage);
    const sources = { proxy_upstreams: { openai: `${provider.base}/v1`, anthropic: provider.base } };
    app = await startLiveApp({ sources });
    if (app.skip) {
      console.log(`# backend tests skipped: ${app.skip}`);
      backend = { skip: app.skip };
      return;
    }
    backend = app.backend;
    // Three calls through the capture proxy, as a user's tools would send them.
    const proxied = [
      [
        "/proxy/openai/v1/chat/completions",
        { authorization: "Bearer sk-test-caller" },
        { model: "gpt-4o", max_tokens: 400, messages: [{ role: "user", content: "hi" }] },
      ],
      [
        "/proxy/openai/v1/chat/completions",
        { authorization: "Bearer sk-test-caller" },
        { model: "gpt-4o-mini", max_tokens: 100, messages: [{ role: "user", content: "hi" }] },
      ],
      [
        "/proxy/anthropic/v1/messages",
        { "x-api-key": "sk-test-caller", "anthropic-version": "2023-06-01" },
        { model: "claude-sonnet-4-5", max_tokens: 50, messages: [{ role: "user", content: "hi" }] },
      ],
    ];
    for (const [path, headers, body] of proxied) {
      const res = await fetch(`${backend.apiBase}${path}`, {
        method: "POST",
        headers: { "content-type": "application/json", ...headers },
        body: JSON.stringify(body),
      });
      assert.equal(res.status, 200, `${path}: ${await res.text()}`);
    }
    await until(async () => (await backendGet("/stats?source=live")).total_requests === 3, 10000, "three stored rows");
  });
  after(async () => {
    await app?.close();
    await provider?.close();
  });

  const backendGet = async (path) => (await app.api(path)).json();

  // A settings change on the current limits revision.
  async function postSettings(body) {
    const current = await backendGet("/settings");
    return app.postSettings({ ...body, expected_limits_revision: current.limits_revision });
  }

  // The main window with the dashboard shown; `stored` adds localStorage entries.
  async function open(options = {}, answers = {}) {
    const session = await app.openApp({ ...options, answers });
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
      await until(async () => (await gaugeCentre(page, "api_calls")) === "3", 15000, "CALLS from the service");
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
      await until(async () => (await cards.count()) === 2, 5000, "one card per provider");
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
      await until(async () => (await cards.count()) === 1, 5000, "the Anthropic slice");
      assert.equal(await cards.first().getAttribute("data-provider"), "anthropic");
      await until(async () => (await gaugeCentre(page, "api_calls")) === "1", 3000, "CALLS of the slice");
      assert.match(await page.locator(".api-cockpit .hero-badge").textContent(), /PROVIDER SLICE/);
      await page.locator('.api-cockpit .hero-scope button[data-scope="ALL"]').click();
      await until(async () => (await cards.count()) === 2, 5000, "all providers again");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the plan editor from MANAGE PLANS stores the plan under its provider, keeps it after a reload, and refuses a negative price", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await open();
    try {
      await page.locator(".vexa-topbar button", { hasText: "⚙ MANAGE PLANS" }).click();
      const editor = page.locator(".plan-editor");
      await editor.getByText("FRONTIER RUNWAY CONFIG").waitFor();
      assert.equal(await editor.locator(".plan-confirm").isDisabled(), true, "nothing chosen yet");
      await editor.locator('button[data-provider="anthropic"]').click();
      await editor.locator('button[data-plan="claude_max"]').click();
      assert.match(await editor.textContent(), /Using \$100\/mo \(list price · 2026-10-06\)\. Enter your own if it differs\./);
      await editor.locator(".plan-date").fill("2026-03-05");
      await editor.locator(".plan-price").fill("-5");
      await editor.getByRole("alert").getByText("Enter the price you pay as $0 or more, or leave the field empty to use the list price.").waitFor();
      assert.equal(await editor.locator(".plan-confirm").isDisabled(), true, "a negative price is not saved");
      await editor.locator(".plan-price").fill("");
      assert.match(await editor.textContent(), /Using \$100\/mo/);
      await page.screenshot({ path: join(RESULTS, "dashboard-plan-editor.png") });
      await editor.locator(".plan-confirm", { hasText: "CONFIRM PLAN" }).click();
      await editor.waitFor({ state: "detached" });
      const plans = await stored(page, "vexa-frontier-plan-configs");
      assert.deepEqual(plans, { anthropic: { provider: "anthropic", presetId: "claude_max", tokens: 0, startDate: "2026-03-05", priceUsd: null } });

      await page.reload({ waitUntil: "load" });
      const card = page.locator('.spotlight-card[data-provider="anthropic"]');
      await card.waitFor();
      assert.equal(await card.locator(".plan-chip").textContent(), "Dynamic / unmetered plan");
      await card.locator('button[title="Configure provider plan"]').click();
      await editor.locator(".plan-current").waitFor();
      assert.match(await editor.locator(".plan-current").textContent(), /CURRENT PLAN: Max 5x \(\$100\) — resets Mar 5, 2026/);
      assert.equal(await editor.locator(".plan-confirm").textContent(), "UPDATE PLAN");
      await editor.locator("button", { hasText: "CANCEL" }).click();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: once the extension reports a tab, the Frontier cockpit shows its figures and LIMIT RESET reads CLEAR", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const extension = fakeExtension(backend.apiBase);
    const { page, errors, close } = await open();
    const card = (id) => page.locator(`.frontier-card[data-card="${id}"] .frontier-card-value`);
    try {
      await page.locator(".frontier-detail", { hasText: "Vexa has no browser-page telemetry yet." }).waitFor({ timeout: 15000 });
      assert.equal(await card("refresh_remain").textContent(), "—", "no web app watched: no limit seen either way");
      // A tab that counts its turns but reports no size: its tokens and their
      // API value are unknown, not 0 and $0.00.
      await extension.report(chatTab("tab-0", "turns-only", { model: { model: "gpt-5-3", turn_count: 2 } }));
      await until(async () => (await card("turns").textContent()) === "2", 15000, "TURNS from the turns-only report");
      assert.deepEqual([await card("total_tokens").textContent(), await card("api_equiv").textContent()], ["—", "—"]);
      await extension.report({ page_id: "tab-0", closed: true });
      await extension.report(
        chatTab("tab-1", "abc", { pressure: { confidence: "observed", estimated_tokens: 79_360 }, model: { model: "gpt-5-3", turn_count: 4 } }),
      );
      await until(
        async () => (await page.locator(".frontier-detail", { hasText: "no browser-page telemetry" }).count()) === 0,
        15000,
        "the cockpit to see the tab",
      );
      await until(async () => (await card("turns").textContent()) === "4", 15000, "TURNS from the extension's report");
      assert.equal(await card("refresh_remain").textContent(), "CLEAR");
      await page.screenshot({ path: join(RESULTS, "dashboard-frontier-extension.png") });
      assert.deepEqual(errors, []);
    } finally {
      await extension.closeAll();
      await close();
    }
  });

  test("showcase locks the plans and plays the Zodovira panel on demo data; sandbox shows its own", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    for (const mode of ["showcase", "sandbox"]) {
      const { page, errors, close } = await open({ mode });
      try {
        const frontier = page.locator('[data-testid="frontier-cockpit"]');
        await frontier.waitFor();
        const value = (id) => frontier.locator(`.frontier-card[data-card="${id}"] .frontier-card-value`).textContent();
        await until(async () => (await value("total_tokens")) !== "—", 10000, `${mode} demo Zodovira figures`);
        assert.match(await value("total_tokens"), /^~[\d.]+[kMB]?$/);
        assert.equal(await page.locator(".api-cockpit .hero-source b").textContent(), "[DEMO] API");
        assert.ok((await page.locator('[data-testid="provider-cards"] .provider-card').count()) > 0, "demo provider cards");
        if (mode === "showcase") {
          assert.equal(await page.locator(".vexa-topbar button", { hasText: "🔒 SHOWCASE PLANS LOCKED" }).isDisabled(), true);
          for (const button of await frontier.locator("button", { hasText: "PLAN 🔒" }).all()) assert.equal(await button.isDisabled(), true);
          assert.match(await frontier.textContent(), /SHOWCASE PLANS READ-ONLY/);
          await page.evaluate(() => window.dispatchEvent(new Event("open-frontier-plans")));
          await twoFramesDrawn(page);
          assert.equal(await page.locator(".plan-editor").count(), 0, "no editor in showcase");
        }
        await page.screenshot({ path: join(RESULTS, `dashboard-${mode}.png`), fullPage: true });
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    }
  });

  test("keeps every hero choice in its key across a reload", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await open({ mode: "showcase" });
    try {
      const api = page.locator(".api-cockpit");
      const frontier = page.locator('[data-testid="frontier-cockpit"]');
      await api.locator(".hero-slots button", { hasText: "4" }).click();
      await frontier.locator(".hero-slots button", { hasText: "3" }).click();
      await frontier.locator(".hero-ping").click();
      await frontier.locator('.spotlight-card[data-provider="google"] button[title="Remove from spotlight"]').click();
      await frontier.locator('.spotlight-card[data-provider="openai"] .window-tab', { hasText: "7D" }).click();
      const expected = {
        "vexa-api-slots": 4,
        "vexa-api-metrics": ["daily_spend", "monthly_spend", "api_calls", "tpm"],
        "vexa-frontier-slots": 3,
        "vexa-frontier-metrics": ["cycle_tokens", "total_tokens", "turns"],
        "vexa-frontier-ping": false,
        "vexa-spotlight-providers": ["openai", "anthropic", null],
        "vexa-frontier-window-scope": { openai: "seven_days" },
      };
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(await stored(page, key), value, key);

      await page.reload({ waitUntil: "load" });
      await frontier.waitFor();
      assert.equal(await api.locator(".hero-gauge").count(), 4);
      assert.equal(await frontier.locator(".frontier-card").count(), 3);
      assert.equal(await frontier.locator(".hero-ping").textContent(), "○ PING");
      assert.equal(await frontier.locator(".spotlight-card.empty").count(), 1);
      assert.equal(await frontier.locator('.spotlight-card[data-provider="openai"] .window-tab.active b').textContent(), "7D");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the HUD opens from the Strip, drags past 4 px within the window, pins against Escape, dims, and comes back where it was", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    const { page, errors, close } = await open({ mode: "showcase" });
    try {
      const hud = page.locator('[data-testid="cockpit-hud"]');
      await page.locator(".cockpit-strip").click();
      await hud.waitFor();
      assert.equal(
        await hud
          .locator(".hud-model")
          .textContent()
          .then((s) => s.length > 0),
        true,
      );
      assert.equal(await hud.locator(".hud-detach").isDisabled(), true, "no detached cockpit outside the shell");
      await page.screenshot({ path: join(RESULTS, "dashboard-hud-collapsed.png") });
      const place = async () => hud.evaluate((e) => [parseFloat(e.style.left), parseFloat(e.style.top)]);
      assert.deepEqual(await place(), [20, 80]);
      const grab = async (dx, dy) => {
        const box = await hud.locator(".hud-main").boundingBox();
        await page.mouse.move(box.x + 5, box.y + 5);
        await page.mouse.down();
        await page.mouse.move(box.x + 5 + dx, box.y + 5 + dy, { steps: 3 });
        await page.mouse.up();
      };
      await grab(3, 0);
      assert.deepEqual(await place(), [20, 80], "3 px do not move it");
      await grab(200, 100);
      assert.deepEqual(await place(), [220, 180]);
      await grab(5000, 0);
      assert.deepEqual(await place(), [1440 - 100, 180], "stops at the window's right edge less 100 px");
      await grab(-900, 0);
      assert.deepEqual(await place(), [440, 180]);

      await hud.locator(".hud-pin").click();
      await page.keyboard.press("Escape");
      assert.equal(await hud.count(), 1, "pinned: Escape leaves it open");
      await hud.locator('input[type="range"]').fill("0.6");
      await hud.locator(".hud-expand").click();
      await hud.locator(".hud-expanded").waitFor();
      assert.match(await hud.locator(".hud-expanded").textContent(), /DATA SOURCEDEMO.*◆ DEMO DATA — NOT LIVE TELEMETRY$/s);
      await page.screenshot({ path: join(RESULTS, "dashboard-hud-expanded.png") });
      const placement = await stored(page, "vexa_cockpit_hud_v1");
      assert.deepEqual(placement, { position: { x: 440, y: 180 }, opacity: 0.6, pinned: true });

      await page.reload({ waitUntil: "load" });
      await hud.waitFor();
      assert.deepEqual(await place(), [440, 180], "back where it was");
      assert.equal(await hud.evaluate((e) => e.style.opacity), "0.6");
      await hud.locator(".hud-pin").click();
      await page.keyboard.press("Escape");
      await hud.waitFor({ state: "detached" });
      await until(async () => (await page.evaluate(() => localStorage.getItem("vexa_cockpit_hud_visible_v2"))) === "false", 3000, "the closed HUD kept closed");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the Strip reads idle, warning and critical from the live posture", async (t) => {
    if (backend.skip) return t.skip(backend.skip);
    assert.equal((await postSettings({ budget_limit: 100, warning_limit: 90, budget_enforcement_enabled: true, kill_switch_active: false })).status, 200);
    const withSpend = async (spend) => {
      const stats = await backendGet("/stats?source=live");
      return { ...stats, vexa_budget_cycle: { ...stats.vexa_budget_cycle, spend_usd: spend, spend_known_rows: 3, spend_unknown_rows: 0 } };
    };
    const cases = [
      ["idle", { "/stats?source=live": await withSpend(10) }],
      ["warning", { "/stats?source=live": await withSpend(76) }],
      [
        "critical",
        { "/stats?source=live": await withSpend(10), "/stats/burn_rate?source=live": { mode: "live", defcon: 2, total_burn_velocity: null, velocities: {} } },
      ],
    ];
    for (const [posture, answers] of cases) {
      const { page, errors, close } = await open({}, answers);
      try {
        const strip = page.locator(".cockpit-strip");
        await until(
          async () => (await strip.getAttribute("data-posture")) === posture,
          10000,
          `the ${posture} Strip (${await strip.getAttribute("data-posture")})`,
        );
        if (posture === "warning") {
          await strip.click();
          const bar = page.locator('[data-testid="cockpit-hud"] .hud-budget');
          await bar.waitFor();
          assert.match(await bar.textContent(), /76\.0%/);
          assert.equal(await bar.locator(".hud-bar i").evaluate((e) => getComputedStyle(e).backgroundColor), "rgb(245, 158, 11)");
          await page.locator('[data-testid="cockpit-hud"] .hud-close').click();
        }
        await page.locator(".cockpit-strip-block").screenshot({ path: join(RESULTS, `dashboard-strip-${posture}.png`) });
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    }
  });
});
