// The Sandbox Lab and the metric drill-in in a real browser against the real
// backend: quick edits become one write of the sandbox state, a smoke
// shortcut writes the settings before the state, a stopped service leaves
// "SAVE ISSUE" without retries; the dashboard's gauges and cards open the
// drill-in, which closes on Escape. Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock, runPageTimersFor } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# sandbox lab browser tests skipped: ${bundleSkip}`);

describe("sandbox lab and metric drill-in against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp();
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
  });

  const posts = (seen, path) => seen.filter((s) => s.method === "POST" && s.url.pathname === path);
  const sandboxState = async () => (await (await app.api("/demo/sandbox/state", { mode: "sandbox" })).json()).state;
  const status = (page) => page.locator('[data-testid="sandbox-lab-status"]');

  test("drill-in: a gauge and a card explain their metric and close on Escape", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("dashboard");
    try {
      await page.locator('.hero-gauge[data-gauge="threat"]').click();
      const overlay = page.locator('[data-testid="metric-drill-in"]');
      await overlay.waitFor();
      await overlay.getByText("NO CROSS-SOURCE EQUIVALENT FOR THIS METRIC").waitFor();
      await overlay.getByText("BREAKDOWN BY PROVIDER").waitFor();
      await overlay.getByText("API · VERIFIED DATA").waitFor();
      await page.screenshot({ path: join(RESULTS, "drill-in-api.png") });
      await page.keyboard.press("Escape");
      await overlay.waitFor({ state: "detached" });

      await page.locator(".frontier-card").first().click();
      await overlay.getByText("FRONTIER · ESTIMATED DATA").waitFor();
      await overlay.getByText("BREAKDOWN BY PLATFORM").waitFor();
      await page.screenshot({ path: join(RESULTS, "drill-in-frontier.png") });
      await overlay.getByRole("button", { name: "ESC ×" }).click();
      await overlay.waitFor({ state: "detached" });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("sandbox: three quick edits give one state write; a shortcut writes settings, then state", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close, seen } = await app.openApp({ mode: "sandbox", beforeLoad: installPageClock });
    try {
      const lab = page.locator('[data-testid="sandbox-lab"]');
      await lab.waitFor();
      await page.screenshot({ path: join(RESULTS, "sandbox-lab-open.png") });
      // Opening writes nothing: the drafts start from the sandbox's own records.
      await runPageTimersFor(page, 1200, app.backend.apiBase);
      assert.deepEqual(
        seen.filter((s) => s.method === "POST").map((s) => s.url.pathname),
        [],
        "no write before an edit",
      );
      const spend = lab.locator("label", { hasText: "MONTHLY SPEND" }).locator("input");
      const before = posts(seen, "/demo/sandbox/state").length;
      for (const value of ["11", "22", "33"]) await spend.fill(value);
      await status(page).filter({ hasText: "EDITING" }).waitFor();
      const stored = await until(async () => ((await sandboxState())?.spend_monthly === 33 ? true : null), 10000, "the typed spend stored");
      assert.ok(stored);
      await status(page).filter({ hasText: "SAVED" }).waitFor();
      assert.equal(posts(seen, "/demo/sandbox/state").length - before, 1, "one write for three edits");
      assert.equal((await sandboxState()).spend_profile, "custom");

      const mark = seen.length;
      await lab.getByRole("button", { name: "Active event" }).click();
      await until(async () => ((await sandboxState())?.prism_pulse_smoke_state === "active" ? true : null), 10000, "the shortcut's state stored");
      const order = seen
        .slice(mark)
        .filter((s) => s.method === "POST")
        .map((s) => s.url.pathname);
      assert.deepEqual(order, ["/settings", "/demo/sandbox/state"]);
      const settings = await app.settings("sandbox");
      assert.equal(settings.budget_limit, 100);
      assert.equal(settings.warning_limit, 90);
      assert.equal(settings.budget_enforcement_enabled, true);

      await lab.getByRole("button", { name: "HIDE CONTROLS" }).first().click();
      await lab.getByText("SHOWCASE PRESET").waitFor();
      await page.screenshot({ path: join(RESULTS, "sandbox-lab-collapsed.png") });
      await lab.getByRole("button", { name: "SHOW CONTROLS" }).first().click();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  // Last: it stops the service.
  test("sandbox: with the service stopped an edit ends in SAVE ISSUE and is not retried", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, close, seen } = await app.openApp({ mode: "sandbox", beforeLoad: installPageClock });
    try {
      const lab = page.locator('[data-testid="sandbox-lab"]');
      await lab.waitFor();
      await app.backend.close();
      const mark = seen.length;
      await lab.locator("label", { hasText: "TOTAL TPM" }).locator("input").fill("4200");
      await status(page).filter({ hasText: "SAVE ISSUE" }).waitFor({ timeout: 10000 });
      await runPageTimersFor(page, 2000, app.backend.apiBase);
      const writes = seen.slice(mark).filter((s) => s.method === "POST");
      assert.equal(writes.length, 1, `one attempt, no retries: ${writes.map((w) => w.url.pathname).join(", ")}`);
      await status(page).filter({ hasText: "SAVE ISSUE" }).waitFor();
    } finally {
      await close();
    }
  });
});
