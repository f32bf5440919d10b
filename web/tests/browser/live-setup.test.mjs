// The Dashboard's live setup checklist in a real browser against the real
// backend: each step turns done only from what the service reports (a key
// saved, a call through the capture proxy, a budget armed), the proxy
// snippet names this run's service, and HIDE is kept across a reload.
// Screenshot in web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, twoFramesDrawn } from "./support/browser.mjs";
import { LIVE_ROUND, startLiveApp } from "./support/live-app.mjs";
import { answerWithUsage, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# live setup browser tests skipped: ${bundleSkip}`);

describe("live setup checklist against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let provider;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    provider = await startFakeUpstream();
    provider.answer(answerWithUsage);
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${provider.base}/v1` } } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await provider?.close();
  });

  const stepDone = (page, id) => page.locator(`[data-testid="live-setup"] [data-step="${id}"]`).getAttribute("data-done");
  // The answers the checklist decides on: the main window's live round and
  // the agents' usage, each answered once after `page` (re)loads.
  const roundAnswered = (page) =>
    Promise.all(
      [...LIVE_ROUND, "/agents/usage"].map((path) =>
        page.waitForResponse((r) => {
          const url = new URL(r.url());
          return r.request().method() === "GET" && `${url.pathname}${url.search}`.startsWith(path);
        }),
      ),
    );
  const waitDone = (page, id) => page.locator(`[data-testid="live-setup"] [data-step="${id}"][data-done="true"]`).waitFor({ timeout: 15000 });

  test("steps turn done as a key is saved, a proxied call lands and a budget is armed; HIDE is kept", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openApp({ mode: "live" });
    const { page } = session;
    try {
      const panel = page.locator('[data-testid="live-setup"]');
      await panel.waitFor({ timeout: 15000 });
      assert.match(await panel.locator("h3").innerText(), /GET CONNECTED/);
      assert.equal(await panel.locator(".setup-count").innerText(), "0/5");
      assert.equal(await panel.locator(".setup-snippet code").innerText(), `base_url="${app.backend.apiBase}/proxy/openai/v1"`);
      // Nothing reports for the browser extension here, so its step stays open.
      assert.equal(await stepDone(page, "extension"), "false");

      const saved = await app.postSettings({ api_keys: { openai: "sk-proj-checklistA1b2C3d4E5f6G7h8J9k0L1m2" } });
      assert.equal(saved.status, 200, await saved.text());
      await waitDone(page, "key");
      assert.equal(await panel.locator('[data-step="key"] button').count(), 0, "a done step offers no action");

      const call = await fetch(`${app.backend.apiBase}/proxy/openai/v1/chat/completions`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: "Bearer sk-test-caller" },
        body: JSON.stringify({ model: "gpt-4o-mini", max_tokens: 20, messages: [{ role: "user", content: "hi" }] }),
      });
      assert.equal(call.status, 200, await call.text());
      await waitDone(page, "proxy");

      const current = await app.settings();
      const armed = await app.postSettings({ budget_limit: 25, budget_enforcement_enabled: true, expected_limits_revision: current.limits_revision });
      assert.equal(armed.status, 200, await armed.text());
      await waitDone(page, "budget");
      assert.equal(await panel.locator(".setup-count").innerText(), "3/5");
      await panel.screenshot({ path: join(RESULTS, "live-setup-checklist.png") });

      await panel.getByRole("button", { name: "HIDE", exact: true }).click();
      await panel.waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => localStorage.getItem("vexa_live_setup_dismissed_v1")), "1");
      const answered = roundAnswered(page);
      await page.reload({ waitUntil: "load" });
      await page.locator(".vexa-sidebar").waitFor();
      await answered;
      await twoFramesDrawn(page);
      assert.equal(await page.locator('[data-testid="live-setup"]').count(), 0, "hidden for good");
    } finally {
      await session.close();
    }
  });

  test("the checklist never shows outside Live", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openApp({ mode: "showcase" });
    try {
      await session.page.locator(".vexa-dashboard").waitFor();
      await twoFramesDrawn(session.page);
      assert.equal(await session.page.locator('[data-testid="live-setup"]').count(), 0);
    } finally {
      await session.close();
    }
  });
});
