// The Limits view, the project limits editor and the Flight Rules view in a
// real browser against the real backend, whose capture proxy forwards to a
// fake provider: switching the global budget on reaches the service's stored
// limits through POST /settings, every Limits tab and the Flight Rules view
// draw without page errors; a save from a second page makes the first page's
// stale save a conflict that keeps its edit; a reviewed apply on an old
// revision is recalculated and applied; a hierarchy-breaking edit in the
// editor asks for one parent increase and applying it raises the parent; a
// closing save with the service stopped keeps the proposal for the next
// opening; a sandbox edit left after 200 ms stays in the store and sends
// nothing; a budget and a rate limit armed from the view refuse the proxied
// requests over them, and OBSERVE chosen in Flight Rules lets one through and
// counts it; a Flight Rules mode saved in the sandbox outlives a reload; a new
// project's limit switch and a later edit of its ceiling both save.
// Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock, runPageTimersFor } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";
import { chatCompletion, sendJson, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# limits browser tests skipped: ${bundleSkip}`);

describe("limits and flight rules against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let upstream;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    upstream = await startFakeUpstream();
    upstream.answer((req, res, body) =>
      sendJson(res, 200, JSON.stringify(chatCompletion(body.model ?? "gpt-4o", { prompt_tokens: 10, completion_tokens: 5 }))),
    );
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${upstream.base}/v1` } } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await upstream?.close();
  });

  const backendSettings = () => app.settings();
  // `answers` stands in for GET endpoints (a page that keeps reading an old
  // /settings never learns of another page's save).
  const openView = (view, answers = {}) => app.openView(view, { answers });

  // Stores a whole limit policy on the current revision, as another window would.
  async function storePolicy(policy) {
    const current = await backendSettings();
    const res = await app.postSettings({ enforced_limits_v1: policy, expected_limits_revision: current.limits_revision });
    const text = await res.text();
    assert.equal(res.status, 200, text);
    return JSON.parse(text);
  }

  // One chat call through the capture proxy, as an SDK sends it.
  // `maxTokens` sizes the cost the proxy reserves before it forwards.
  const proxied = (maxTokens = 5) =>
    fetch(`${app.backend.apiBase}/proxy/openai/v1/chat/completions`, {
      method: "POST",
      headers: { Authorization: "Bearer sk-browser-test", "Content-Type": "application/json" },
      body: JSON.stringify({ model: "gpt-4o", max_tokens: maxTokens, messages: [{ role: "user", content: "hi" }] }),
    });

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
      // One provider's fallback picker, open.
      await page.locator(".fr-provider-card .option-picker-trigger").first().click();
      await page.locator('.option-picker-list [role="option"]', { hasText: "Custom model ID…" }).waitFor();
      await page.screenshot({ path: join(RESULTS, "flight-rules-picker.png") });
      await page.keyboard.press("Escape");
      await page.locator(".option-picker-list").waitFor({ state: "detached" });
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
  const monthly = (limit, warning = limit * 0.8) => ({ budget: { monthly: { enabled: true, limit, warning } } });

  // A project made in the projects tab, its project limits editor open and
  // its OpenAI provider card expanded.
  async function openEditorFor(page, name) {
    await page.locator('.ld-tabs button[role="tab"]', { hasText: "PROJECTS" }).click();
    await page.getByPlaceholder("Project name...").fill(name);
    await page.locator(".ld-projects select").selectOption("openai");
    await page.locator(".ld-projects button", { hasText: "+ ADD PROJECT" }).click();
    const card = page.locator(`[id="project::${name}"]`);
    await card.locator("button", { hasText: "CONFIGURE CAPS" }).click();
    const editor = page.locator('.plm-modal[role="dialog"]');
    await editor.waitFor();
    const provider = editor.locator(`[id="plm-scope-projects/${name}/providers/openai"]`);
    await provider.locator(".plm-expand").click();
    return { editor, provider };
  }

  test("live: a new project's limit switched on saves, and a later edit of its ceiling saves on the answered revision", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({});
    const { page, errors, close } = await openView("limits");
    const acme = async () => (await backendSettings()).enforced_limits_v1?.projects?.Acme?.budget?.monthly ?? null;
    const saveBar = page.locator(".ld-save-bar");
    try {
      await page.locator('.ld-tabs button[role="tab"]', { hasText: "PROJECTS" }).click();
      await page.getByPlaceholder("Project name...").fill("Acme");
      await page.locator(".ld-projects select").selectOption("openai");
      await page.locator(".ld-projects button", { hasText: "+ ADD PROJECT" }).click();
      const card = page.locator('[id="project::Acme"]');
      await card.locator('button[role="switch"][aria-label="Project limit"]').click();
      await until(async () => ((await acme())?.enabled === true ? true : null), 10000, "the project's monthly limit enabled in the service");
      await saveBar.locator(".ld-save-success", { hasText: "All synced" }).waitFor({ timeout: 10000 });
      const field = card.locator('input[type="number"]').first();
      await field.fill("20");
      await field.press("Enter");
      await until(async () => ((await acme())?.limit === 20 ? true : null), 10000, "the edited ceiling stored");
      await saveBar.locator(".ld-save-success", { hasText: "All synced" }).waitFor({ timeout: 10000 });
      assert.doesNotMatch(await saveBar.textContent(), /Budget must be an object|Limits changed since/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: a hierarchy-breaking edit in the project limits editor asks for one parent increase, and applying raises it", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({ global: monthly(50, 40) });
    const { page, errors, close } = await openView("limits");
    try {
      const { editor, provider } = await openEditorFor(page, "Orbit");
      // The provider card starts at $100 a month, above the $50 global ceiling.
      await provider.locator('.plm-provider-head button[role="switch"]').click();
      const bar = editor.locator(".plm-save-bar");
      await bar.getByText("Unsaved · needs 1 parent increase").waitFor({ timeout: 15000 });
      const review = bar.locator("button", { hasText: "REVIEW 1 INCREASE" });
      await review.click();
      const apply = editor.locator("button.lim-review-apply", { hasText: "Apply necessary increases and save" });
      await until(async () => (await apply.evaluate((b) => b === document.activeElement)) || null, 5000, "the apply button focused");
      await editor.getByText("Review required increases").waitFor();
      await page.screenshot({ path: join(RESULTS, "limits-project-editor.png"), fullPage: true });
      await provider.screenshot({ path: join(RESULTS, "limits-project-editor-provider.png") });
      await apply.click();
      const stored = await until(
        async () => {
          const s = await backendSettings();
          return s.enforced_limits_v1?.global?.budget?.monthly?.limit === 100 ? s : null;
        },
        10000,
        "the global ceiling raised to the provider's $100",
      );
      assert.equal(stored.enforced_limits_v1.projects.Orbit.providers.openai.budget.monthly.enabled, true);
      assert.equal(stored.enforced_limits_v1.projects.Orbit.providers.openai.budget.monthly.limit, 100);
      const settled = await until(
        async () => {
          const text = await bar.locator("span").first().textContent();
          return text.includes("needs") ? null : text;
        },
        10000,
        "the save bar after the apply",
      );
      assert.match(settled, /saved|synced/i);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: a reviewed apply on an old revision is a conflict that Recalculate rebases and applies", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({ global: monthly(50, 40) });
    const stale = await backendSettings();
    const { page, errors, close } = await openView("limits", { "/settings": stale });
    try {
      // Another window moves the revision; this page keeps reading the old one.
      const moved = await storePolicy({ global: monthly(50, 30) });
      const { editor, provider } = await openEditorFor(page, "Drift");
      await provider.locator('.plm-provider-head button[role="switch"]').click();
      const apply = editor.locator("button.lim-review-apply", { hasText: "Apply necessary increases and save" });
      await apply.click();
      const review = editor.locator("#plm-review");
      await review.getByText("Limits changed since this proposal was built.").waitFor({ timeout: 10000 });
      assert.equal((await backendSettings()).limits_revision, moved.limits_revision, "the stale apply stored nothing");
      await review.locator("button", { hasText: "Recalculate" }).click();
      await review.getByText("Recalculated against the current limits. Review the changes before applying.").waitFor({ timeout: 10000 });
      await review.screenshot({ path: join(RESULTS, "limits-review-panel.png") });
      await editor.locator("button.lim-review-apply", { hasText: "Apply necessary increases and save" }).click();
      const stored = await until(
        async () => {
          const s = await backendSettings();
          return s.enforced_limits_v1?.projects?.Drift ? s : null;
        },
        10000,
        "the recalculated proposal in the service",
      );
      assert.equal(stored.enforced_limits_v1.global.budget.monthly.limit, 100);
      // The other window's change survived the rebase.
      assert.equal(stored.enforced_limits_v1.global.budget.monthly.warning, 30);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: closing the editor with the service stopped keeps it open, and the next opening restores the proposal", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const own = await startLiveApp();
    const { page, close } = await own.openView("limits");
    try {
      const { editor } = await openEditorFor(page, "Lantern");
      await own.backend.close();
      // The page now meets a closed port, as with a stopped service.
      await page.route(`${own.backend.apiBase}/**`, (route) => route.abort("connectionrefused"));
      await editor.locator('.plm-pause button[role="switch"]').click();
      await editor.locator('.plm-head button[aria-label="Close"]').click();
      await editor.locator(".plm-save-bar .plm-save-error").waitFor({ timeout: 10000 });
      assert.equal(await editor.isVisible(), true, "a failed closing save keeps the editor open");
      // The modal covers the sidebar; a navigation from elsewhere (a shell
      // command, say) leaves the view and unmounts the editor, whose last
      // save fails too.
      await page.locator('.vexa-sidebar button[data-view="dashboard"]').dispatchEvent("click");
      await page.locator('.vexa-view[data-view="dashboard"]').waitFor();
      await page.locator('.vexa-sidebar button[data-view="limits"]').click();
      await page.locator(".plm-save-bar", { hasText: "Unsaved proposal restored" }).waitFor({ timeout: 10000 });
    } finally {
      await close();
      await own.close();
    }
  });

  test("sandbox: leaving the view 200 ms after an edit sends nothing to the service and the store keeps it", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    // The page's own clock: 200 ms pass after the edit, and later a second.
    const { page, errors, close } = await app.openView("limits", { mode: "sandbox", seen, beforeLoad: installPageClock });
    try {
      const toggle = page.locator('#ld-global button[role="switch"]');
      const was = await toggle.getAttribute("aria-checked");
      await toggle.click();
      await page.clock.runFor(200);
      await page.locator('.vexa-sidebar button[data-view="dashboard"]').click();
      await page.locator('.vexa-view[data-view="dashboard"]').waitFor();
      const kept = await until(
        () =>
          page.evaluate(() => {
            const state = JSON.parse(localStorage.getItem("vexa_provider_sandbox") ?? "null");
            const bucket = state?.limitProfiles?.global?.budget?.monthly;
            return bucket ? String(bucket.enabled === true) : null;
          }),
        5000,
        "the sandbox store's global monthly bucket",
      );
      assert.equal(kept, was === "true" ? "false" : "true");
      await runPageTimersFor(page, 1000, app.backend.apiBase);
      assert.deepEqual(
        seen.filter((r) => r.method === "POST" && r.url.pathname === "/settings"),
        [],
        "no settings write reached the service",
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: a limit armed from the view refuses the proxied request over it", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({});
    const { page, errors, close } = await openView("limits");
    try {
      await page.locator(".ld-units button", { hasText: "REQUESTS PER MINUTE (RPM)" }).click();
      await page.locator('#ld-global button[role="switch"][aria-checked="false"]').click();
      const ceiling = page.locator('#ld-global input[type="number"][aria-label^="Configured ceiling"]');
      await ceiling.fill("1");
      await ceiling.press("Enter");
      await page.locator(".ld-save-bar .ld-save-success", { hasText: "All synced" }).waitFor({ timeout: 15000 });
      await until(async () => ((await backendSettings()).enforced_limits_v1?.global?.rpm?.limit === 1 ? true : null), 10000, "one request a minute stored");
      // No test before this one sends proxied traffic, so the minute's one
      // request is this; the next is over the limit.
      const first = await proxied();
      assert.equal(first.status, 200, await first.text());
      const second = await proxied();
      assert.equal(second.status, 429);
      assert.match(await second.text(), /Vexa enforced limit reached/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: the global budget switched on in the view refuses a proxied request it cannot cover", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({});
    const { page, errors, close } = await openView("limits");
    try {
      await page.locator('#ld-global button[role="switch"][aria-checked="false"]').click();
      const ceiling = page.locator('#ld-global input[type="number"][aria-label^="Configured ceiling"]');
      await ceiling.fill("0.01");
      await ceiling.press("Enter");
      await until(
        async () => {
          const monthly = globalMonthly(await backendSettings());
          return monthly?.enabled === true && monthly.limit === 0.01 ? true : null;
        },
        15000,
        "a one-cent monthly budget stored",
      );
      // 5000 output tokens of gpt-4o cost more than a cent; 5 do not.
      const over = await proxied(5000);
      assert.equal(over.status, 429);
      assert.match(await over.text(), /Vexa enforced limit reached/);
      const within = await proxied(5);
      assert.equal(within.status, 200, await within.text());
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("sandbox: a Flight Rules mode saved in the sandbox is there after a reload", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const observeCard = (page) => page.locator(".fr-mode-card", { hasText: "OBSERVE" });
    const first = await app.openView("flight_rules", { mode: "sandbox" });
    try {
      await observeCard(first.page).click();
      await first.page.locator(".fr-save-bar", { hasText: "Saved." }).waitFor({ timeout: 10000 });
      assert.equal((await app.settings("sandbox")).enforced_limits_v1?.flight_rules?.action_mode, "observe");
      assert.notEqual((await backendSettings()).enforced_limits_v1?.flight_rules?.action_mode, "observe", "live keeps its own policy");
      assert.deepEqual(first.errors, []);
    } finally {
      await first.close();
    }
    const again = await app.openView("flight_rules", { mode: "sandbox" });
    try {
      await again.page.locator('.fr-mode-card[aria-pressed="true"]', { hasText: "OBSERVE" }).waitFor({ timeout: 10000 });
      assert.deepEqual(again.errors, []);
    } finally {
      await again.close();
    }
  });

  test("live: OBSERVE chosen in Flight Rules lets an over-limit request through, and OBS 1 shows after the next poll", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({ global: { rpm: { enabled: true, limit: 1, warning: 1 } } });
    const { page, errors, close } = await openView("flight_rules");
    try {
      await page.locator(".fr-chip", { hasText: "OBS 0" }).waitFor();
      await page.locator(".fr-mode-card", { hasText: "OBSERVE" }).click();
      await page.locator(".fr-save-bar", { hasText: "Saved." }).waitFor({ timeout: 10000 });
      assert.equal((await backendSettings()).enforced_limits_v1.flight_rules.action_mode, "observe");
      // The first call of the minute may pass on its own; the next is over.
      let observed = null;
      for (let i = 0; i < 3 && !observed; i += 1) {
        const res = await proxied();
        assert.equal(res.status, 200, await res.text());
        if (res.headers.get("x-vexa-flight-rule") === "observe") observed = res;
      }
      assert.ok(observed, "an over-limit request observed");
      assert.match(observed.headers.get("x-vexa-would-block") ?? "", /requests per minute/);
      await page.locator(".fr-chip", { hasText: "OBS 1" }).waitFor({ timeout: 15000 });
      await page.screenshot({ path: join(RESULTS, "flight-rules-observed.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
