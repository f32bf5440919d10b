// The Limits view and the Flight Rules view in a real browser against the
// real backend, in live mode: switching the global budget on reaches the
// service's stored limits through POST /settings, every Limits tab and the
// Flight Rules view draw without page errors; a save from a second page makes
// the first page's stale save a conflict that keeps its edit. Screenshots go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { until } from "./support/until.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# limits browser tests skipped: ${bundleSkip}`);

describe("limits and flight rules against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp();
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
  });

  const backendSettings = () => app.settings();
  // `answers` stands in for GET endpoints (a page that keeps reading an old
  // /settings never learns of another page's save).
  const openView = (view, answers = {}) => app.openView(view, { answers });

  const globalMonthly = (settings) => settings.enforced_limits_v1?.global?.budget?.monthly ?? null;

  test("live: switching the global budget on reaches the service's stored limits", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const before = await backendSettings();
    assert.notEqual(globalMonthly(before)?.enabled, true, "a fresh service enforces no global budget");
    const { page, errors, close } = await openView("limits");
    try {
      await page.getByText("GRANULAR LIMITS ENGINE").waitFor();
      const toggle = page.locator('#ld-global button[role="switch"]');
      await toggle.waitFor();
      assert.equal(await toggle.getAttribute("aria-checked"), "false");
      await toggle.click();
      await page.locator('#ld-global button[role="switch"][aria-checked="true"]').waitFor();
      await page.locator(".ld-save-bar .ld-save-success", { hasText: "All synced" }).waitFor({ timeout: 15000 });
      const stored = await until(
        async () => {
          const s = await backendSettings();
          return globalMonthly(s)?.enabled === true ? s : null;
        },
        10000,
        "the global monthly budget enabled in the stored settings",
      );
      assert.ok(globalMonthly(stored).limit > 0, "the stored budget has a ceiling");
      assert.notEqual(stored.limits_revision, before.limits_revision, "the save moved the limits revision");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: every Limits tab and the Flight Rules view draw, with screenshots", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await openView("limits");
    try {
      const tabs = [
        ["global", "🌐 GLOBAL", "#ld-global"],
        ["providers", "⬡ PROVIDERS", ".ld-providers"],
        ["models", "◆ MODELS", ".ld-models"],
        ["projects", "📁 PROJECTS", ".ld-projects"],
      ];
      for (const [id, label, marker] of tabs) {
        const tab = page.locator('.ld-tabs button[role="tab"]', { hasText: label });
        await tab.click();
        await page.locator('.ld-tabs button[role="tab"][aria-selected="true"]', { hasText: label }).waitFor();
        await page.locator(marker).first().waitFor();
        await page.screenshot({ path: join(RESULTS, `limits-${id}.png`), fullPage: true });
      }

      await page.getByText("OPEN FLIGHT RULES →").click();
      await page.locator('.vexa-view[data-view="flight_rules"] .fr-shell').waitFor();
      await page.getByText("Routing policy for real would-block events").waitFor();
      await page.screenshot({ path: join(RESULTS, "flight-rules.png"), fullPage: true });
      await page.locator(".fr-back").click();
      await page.locator('.vexa-view[data-view="limits"]').getByText("GRANULAR LIMITS ENGINE").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: a second page's save makes the first page's stale save a conflict, and the edit stays", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const stale = await backendSettings();
    const first = await openView("limits", { "/settings": stale });
    const second = await openView("limits");
    const toggleOf = (page) => page.locator('#ld-global button[role="switch"]');
    try {
      const was = String(globalMonthly(stale)?.enabled === true);
      for (const { page } of [first, second]) await page.locator(`#ld-global button[role="switch"][aria-checked="${was}"]`).waitFor();

      await toggleOf(second.page).click();
      await second.page.locator(".ld-save-bar .ld-save-success", { hasText: "All synced" }).waitFor({ timeout: 15000 });
      const moved = await until(
        async () => {
          const s = await backendSettings();
          return s.limits_revision !== stale.limits_revision ? s : null;
        },
        10000,
        "the second page's save in the service",
      );

      // The first page edits another bucket (the global RPM), so its save
      // is a real change the service must refuse on the old revision.
      await first.page.locator(".ld-units button", { hasText: "REQUESTS PER MINUTE (RPM)" }).click();
      await first.page.locator('.ld-units button[aria-pressed="true"]', { hasText: "(RPM)" }).waitFor();
      const rpmWas = await toggleOf(first.page).getAttribute("aria-checked");
      await toggleOf(first.page).click();
      const error = first.page.locator(".ld-save-bar .ld-save-error");
      await error.waitFor({ timeout: 15000 });
      assert.equal(await error.textContent(), "Limits changed since this proposal was built.");
      // Nothing lost: the first page keeps its edit as an unsaved draft.
      assert.equal(await toggleOf(first.page).getAttribute("aria-checked"), rpmWas === "true" ? "false" : "true");
      await first.page.locator(".ld-save-bar button", { hasText: "DISCARD" }).waitFor();
      await first.page.screenshot({ path: join(RESULTS, "limits-conflict.png"), fullPage: true });
      assert.equal((await backendSettings()).limits_revision, moved.limits_revision, "the stale save stored nothing");
      assert.deepEqual(first.errors, []);
      assert.deepEqual(second.errors, []);
    } finally {
      await first.close();
      await second.close();
    }
  });
});
