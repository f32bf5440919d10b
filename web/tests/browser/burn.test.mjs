// The Burn Rate view, the Terminal feed and Session Replay in a real browser
// against the real backend, with traffic recorded by the capture proxy from
// a fake provider on loopback: measured burn, the DEFCON slider under an
// enforced budget, provider and global cutoffs with the Master PIN, the
// terminal stream, replay rows, the demo modes' isolation, and the frame
// cost of the two canvases (printed, not asserted). Screenshots go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";
import { answerWithUsage, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const PIN = "2468";

const wait = (check, { timeoutMs = 10000, what }) => until(check, timeoutMs, what);

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# burn browser tests skipped: ${bundleSkip}`);

describe("burn rate, terminal and replay against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let provider;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    provider = await startFakeUpstream();
    provider.answer(answerWithUsage);
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${provider.base}/v1`, anthropic: provider.base } } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await provider?.close();
  });

  // One call through the capture proxy, as a user's tools would send it.
  async function call(which, maxTokens = 400) {
    const [path, headers, body] =
      which === "openai"
        ? [
            "/proxy/openai/v1/chat/completions",
            { authorization: "Bearer sk-test-caller" },
            { model: "gpt-4o", max_tokens: maxTokens, messages: [{ role: "user", content: "hi" }] },
          ]
        : [
            "/proxy/anthropic/v1/messages",
            { "x-api-key": "sk-test-caller", "anthropic-version": "2023-06-01" },
            { model: "claude-sonnet-4-5", max_tokens: maxTokens, messages: [{ role: "user", content: "hi" }] },
          ];
    const res = await fetch(`${app.backend.apiBase}${path}`, {
      method: "POST",
      headers: { "content-type": "application/json", ...headers },
      body: JSON.stringify(body),
    });
    await res.text();
    return res.status;
  }

  const json = async (path) => (await app.api(path)).json();
  const waitRows = (n) => wait(async () => (await json("/stats?source=live")).total_requests === n, { timeoutMs: 10000, what: `${n} stored rows` });

  async function setBudget(enabled, limit) {
    const current = await app.settings();
    const res = await app.postSettings({
      budget_limit: limit,
      warning_limit: Math.floor(limit * 50) / 100,
      budget_enforcement_enabled: enabled,
      expected_limits_revision: current.limits_revision,
    });
    assert.equal(res.status, 200, await res.text());
  }

  // An enforced monthly budget in whole cents that the month's spend has
  // reached 90 % of but not used up (a larger call first when the spend is
  // too small for such a cent).
  async function budgetAtNinetyPercent() {
    let spend = (await json("/stats?source=live")).vexa_budget_cycle.spend_usd;
    if (spend < 0.1) {
      const rows = (await json("/stats?source=live")).total_requests;
      assert.equal(await call("openai", 12000), 200);
      await waitRows(rows + 1);
      spend = (await json("/stats?source=live")).vexa_budget_cycle.spend_usd;
    }
    const limit = Math.floor((spend / 0.9) * 100) / 100;
    assert.ok(limit > spend && spend >= 0.9 * limit, `a cent limit for ${spend}`);
    await setBudget(true, limit);
  }

  // The orbit's core eases toward a new level over about a second, on the
  // page's own clock (a page opened with `beforeLoad: installPageClock`).
  const settle = (page) => page.clock.runFor(1500);

  // Drags the cutoff knob to the end of its track.
  async function slide(page) {
    const track = await page.locator('[data-testid="cutoff-track"]').boundingBox();
    // A knob that just sprang back eases home over 0.3 s first.
    const knob = await wait(
      async () => {
        const box = await page.locator('[data-testid="cutoff-knob"]').boundingBox();
        return box && Math.abs(box.x - track.x) < 3 ? box : null;
      },
      { what: "the knob at the start of its track" },
    );
    await page.mouse.move(knob.x + 20, knob.y + 20);
    await page.mouse.down();
    await page.mouse.move(track.x + track.width - 5, knob.y + 20, { steps: 12 });
    await page.mouse.up();
    await page.locator('[data-testid="protocols-dialog"]').waitFor();
  }

  async function enterPin(page, pin) {
    const dialog = page.locator('[data-testid="pin-dialog"]');
    // After an error the field clears itself 800 ms later; type after that.
    if ((await dialog.locator(".pin-error").count()) > 0)
      await wait(async () => (await dialog.locator("input").inputValue()) === "", { what: "the field cleared" });
    await dialog.locator("input").fill(pin);
    await dialog.getByRole("button", { name: "CONFIRM" }).click();
  }

  // How many pixels of the canvas are close to the colour.
  const pixelsNear = (page, testid, [r, g, b]) =>
    page.locator(`[data-testid="${testid}"]`).evaluate(
      (canvas, [r, g, b]) => {
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < data.length; i += 4) if (Math.abs(data[i] - r) < 24 && Math.abs(data[i + 1] - g) < 24 && Math.abs(data[i + 2] - b) < 24) n++;
        return n;
      },
      [r, g, b],
    );

  test("live burn before any traffic: DEFCON 5, velocity and orbit unavailable, engine empty", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("burn");
    try {
      const panel = page.locator('[data-testid="defcon-panel"]');
      await wait(async () => (await panel.getAttribute("data-level")) === "5", { what: "DEFCON 5" });
      assert.match(await panel.textContent(), /DEFCON 5NOMINAL — All systems within safe parameters/);
      assert.equal(await page.locator('[data-testid="defcon-velocity"]').textContent(), "UNAVAILABLE");
      assert.equal(await page.locator('[data-testid="cutoff-track"]').count(), 0, "no slider at level 5");
      await wait(async () => (await page.locator('[data-testid="orbit-mode"]').textContent()) === "LIVE SOURCE LIMITED", { what: "source-limited orbit" });
      assert.equal(await page.locator('[data-testid="orbit-legend"]').textContent(), "Live burn evidence unavailable");
      assert.match(await page.locator('[data-testid="engine-panel"]').textContent(), /Live unavailable.*LIVE BURN TELEMETRY UNAVAILABLE/);
      await page.screenshot({ path: join(RESULTS, "burn-defcon5.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("measured burn: velocity, MEASURED · 5m WINDOW cards with unknown limits unavailable, comets in the orbit", async (t) => {
    if (app.skip) return t.skip(app.skip);
    assert.equal(await call("openai"), 200);
    assert.equal(await call("anthropic", 50), 200);
    await waitRows(2);
    const burn = await json("/stats/burn_rate?source=live");
    const { page, errors, close } = await app.openView("burn");
    try {
      const velocity = page.locator('[data-testid="defcon-velocity"]');
      await wait(async () => (await velocity.textContent()) !== "UNAVAILABLE", { what: "a measured velocity" });
      assert.equal(await velocity.textContent(), Math.round(burn.total_burn_velocity).toLocaleString("en-US"));
      const card = page.locator('.engine-card[data-provider="openai"]');
      assert.equal(await card.locator(".engine-card-head small").textContent(), "MEASURED · 5m WINDOW");
      assert.deepEqual(await card.locator("dd").allTextContents(), ["1k", "Unavailable", "1k", "Unavailable"]);
      assert.match(await card.locator(".engine-cost b").textContent(), /^\$0\.0065$/);
      assert.equal(await page.locator('[data-testid="orbit-mode"]').textContent(), "LIVE BURN WINDOW");
      const legend = page.locator('[data-testid="orbit-legend"] .orbit-legend-item');
      assert.deepEqual((await legend.allTextContents()).sort(), [`CLAUDE$${burn.costs.anthropic.toFixed(3)}`, `GPT$${burn.costs.openai.toFixed(3)}`]);
      // The comet heads in their providers' colours (OpenAI #10B981, Anthropic #D97706).
      await wait(async () => (await pixelsNear(page, "orbit-canvas", [16, 185, 129])) > 20, { what: "the OpenAI comet" });
      await wait(async () => (await pixelsNear(page, "orbit-canvas", [217, 119, 6])) > 20, { what: "the Anthropic comet" });
      await page.locator('[data-testid="orbit-panel"]').screenshot({ path: join(RESULTS, "burn-orbit-live.png") });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("terminal: the recent events, then a call made while it is open arrives over the stream tagged [API]", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("alerts", { streams: true });
    try {
      assert.equal(await page.locator(".view-heading").textContent(), "LIVE TERMINAL & SYSTEM FEED");
      const state = page.locator('[data-testid="terminal-state"]');
      await wait(async () => (await state.textContent()) === "STREAMING", { what: "the stream open with lines" });
      const lines = page.locator('[data-testid="terminal-lines"] .terminal-line');
      const before = await lines.count();
      assert.ok(before >= 2, "the recent answer's events");
      assert.equal(await call("openai", 10), 200);
      await wait(async () => (await lines.count()) > before, { what: "the streamed event" });
      const last = lines.last();
      assert.equal(await last.locator(".terminal-tag").textContent(), "[API]");
      assert.match(await last.locator(".terminal-time").textContent(), /^\d\d:\d\d:\d\d$/);
      const ids = await lines.evaluateAll((els) => els.map((e) => e.dataset.eventId));
      assert.equal(new Set(ids).size, ids.length, "no event shown twice");
      await page.screenshot({ path: join(RESULTS, "terminal-live.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("replay: the persisted rows newest first, a detail card per selected row, and replay all", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const entries = (await json("/replay/recent?count=80")).entries;
    const { page, errors, close } = await app.openView("replay");
    try {
      const sub = page.locator('[data-testid="replay-subtitle"]');
      await wait(async () => (await sub.textContent()) === `${entries.length} live replay rows captured`, { what: "the live rows" });
      const rows = page.locator(".sr-row");
      assert.deepEqual(
        await rows.evaluateAll((els) => els.map((e) => e.dataset.rowId)),
        entries.map((e) => e.id),
      );
      const detail = page.locator('[data-testid="replay-detail"]');
      assert.equal(await detail.locator(".sr-detail-model").textContent(), entries[0].model);
      await rows.nth(entries.findIndex((e) => e.provider === "anthropic")).click();
      assert.equal(await detail.locator(".sr-detail-model").textContent(), "claude-sonnet-4-5");
      const facts = Object.fromEntries(
        await detail.locator(".sr-detail-fact").evaluateAll((els) => els.map((e) => [e.querySelector("dt").textContent, e.querySelector("dd").textContent])),
      );
      assert.deepEqual(
        { ...facts, LATENCY: "" },
        {
          LATENCY: "",
          "INPUT TOKENS": "100",
          "OUTPUT TOKENS": "50",
          COST: `$${entries.find((e) => e.provider === "anthropic").cost.toFixed(5)}`,
          PROVIDER: "ANTHROPIC",
          "CACHE HIT": "NO",
          SOURCE: "LIVE API",
        },
      );
      await page.screenshot({ path: join(RESULTS, "replay-live.png"), fullPage: true });
      await page.getByRole("button", { name: "▶ REPLAY ALL" }).click();
      await page.getByRole("button", { name: "⏸ PAUSE" }).waitFor();
      await page.getByRole("button", { name: "▶ REPLAY ALL" }).waitFor({ timeout: 400 * entries.length + 2000 });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an enforced budget at 90 % is DEFCON 2 with the slider; cutting one provider with the PIN blocks it while another passes", async (t) => {
    if (app.skip) return t.skip(app.skip);
    assert.equal((await app.api("/security/pin", { method: "POST", body: { pin: PIN } })).status, 200);
    await budgetAtNinetyPercent();
    const { page, errors, close } = await app.openView("burn", { beforeLoad: installPageClock });
    try {
      const panel = page.locator('[data-testid="defcon-panel"]');
      await wait(async () => (await panel.getAttribute("data-level")) === "2", { what: "DEFCON 2" });
      await page.locator('[data-testid="cutoff-track"]').waitFor();
      assert.match(await panel.textContent(), /SLIDE TO ENGAGE EMERGENCY CUTOFF/);
      await settle(page);
      await page.screenshot({ path: join(RESULTS, "burn-defcon2-slider.png"), fullPage: true });

      await slide(page);
      const protocols = page.locator('[data-testid="protocols-dialog"]');
      assert.match(await protocols.textContent(), /⚠ EMERGENCY PROTOCOLS.*OpenAI.*TPM.*CUT ›/);
      await protocols.locator('button[data-provider="openai"]').click();
      const dialog = page.locator('[data-testid="pin-dialog"]');
      assert.match(await dialog.textContent(), /AUTHORIZE CUTOFFEnter your security PIN to engage the emergency cutoff\./);
      await enterPin(page, "123");
      assert.equal(await dialog.locator(".pin-error").textContent(), "PIN must be 4 digits.");
      await enterPin(page, "1357");
      await wait(async () => (await dialog.locator(".pin-error").textContent()) === "Incorrect Master PIN.", { what: "the refusal" });
      await enterPin(page, PIN);
      await dialog.waitFor({ state: "detached" });
      assert.equal((await app.settings()).provider_killswitches.openai, true);
      // The knob sprang back and the slider stays for further cutoffs, never a disengage.
      await page.locator('[data-testid="cutoff-track"]').waitFor();
      await slide(page);
      await page.locator('[data-testid="protocols-dialog"] button[data-provider="anthropic"]').click();
      assert.match(await dialog.locator("h3").textContent(), /^AUTHORIZE CUTOFF$/);
      await dialog.getByRole("button", { name: "CANCEL" }).click();
      await dialog.waitFor({ state: "detached" });

      // The budget out of the way, so only the cutoff decides.
      await setBudget(false, 1000);
      assert.notEqual(await call("openai", 1), 200, "the cut provider is blocked");
      assert.equal(await call("anthropic", 1), 200, "another provider passes");
      assert.deepEqual(errors, []);
    } finally {
      await close();
      assert.equal((await app.postSettings({ provider_killswitches: { openai: false } })).status, 200);
    }
  });

  test("the global cutoff: a wrong PIN keeps the dialog, the right one blocks everything, a reload keeps it, DISENGAGE restores traffic", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await budgetAtNinetyPercent();
    const { page, errors, close } = await app.openView("burn", { beforeLoad: installPageClock });
    try {
      const panel = page.locator('[data-testid="defcon-panel"]');
      await wait(async () => (await panel.getAttribute("data-level")) === "2", { what: "DEFCON 2" });
      await slide(page);
      await page.getByRole("button", { name: "⚡ GLOBAL KILL SWITCH — CUT ALL TRAFFIC" }).click();
      const dialog = page.locator('[data-testid="pin-dialog"]');
      await enterPin(page, "1111");
      await wait(async () => (await dialog.locator(".pin-error").textContent()) === "Incorrect Master PIN.", { what: "the refusal" });
      assert.equal(await dialog.isVisible(), true);
      assert.equal((await app.settings()).kill_switch_active, false);
      await enterPin(page, PIN);
      await dialog.waitFor({ state: "detached" });
      const banner = page.locator(".defcon-kill-banner");
      assert.match(await banner.textContent(), /⚡ GLOBAL KILL SWITCH ACTIVE — ALL TRAFFIC BLOCKED/);
      assert.equal((await app.settings()).kill_switch_active, true);
      await setBudget(false, 1000);
      assert.notEqual(await call("openai", 1), 200);
      assert.notEqual(await call("anthropic", 1), 200);
      await wait(async () => (await panel.getAttribute("data-level")) === "1", { what: "DEFCON 1 under the kill switch" });
      await settle(page);
      await page.screenshot({ path: join(RESULTS, "burn-kill-switch.png"), fullPage: true });

      await page.reload({ waitUntil: "load" });
      await page.locator('.vexa-sidebar button[data-view="burn"]').click();
      await banner.waitFor();
      await banner.getByRole("button", { name: "DISENGAGE" }).click();
      assert.match(await dialog.textContent(), /DISENGAGE KILL SWITCHEnter your security PIN to restore API traffic\./);
      await enterPin(page, PIN);
      await dialog.waitFor({ state: "detached" });
      await banner.waitFor({ state: "detached" });
      assert.equal((await app.settings()).kill_switch_active, false);
      assert.equal(await call("anthropic", 1), 200, "traffic restored");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  // A demo run opens as one that has been playing for five minutes, one call
  // every 7 to 18 s: the replay lists those calls, and its subtitle counts
  // the rows it lists.
  const MANY_DEMO_CALLS = 12;
  async function assertOpensWithRecentCalls(page) {
    const sub = page.locator('[data-testid="replay-subtitle"]');
    await wait(async () => /^\d+ demo API calls captured$/.test(await sub.textContent()), { what: "the demo subtitle" });
    const { counted, rows } = await page.evaluate(() => ({
      counted: Number.parseInt(document.querySelector('[data-testid="replay-subtitle"]').textContent, 10),
      rows: document.querySelectorAll('[data-testid="replay-timeline"] .sr-row').length,
    }));
    assert.ok(counted >= MANY_DEMO_CALLS, `the replay opens with the run's recent calls, not ${counted}`);
    assert.equal(rows, counted);
  }

  test("showcase: demo rows only in the terminal and replay, no replay request; the simulated orbit", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    const { page, errors, close } = await app.openView("burn", { mode: "showcase", seen });
    try {
      await wait(async () => (await page.locator('[data-testid="orbit-mode"]').textContent()) === "SHOWCASE SIMULATED", { what: "the simulated orbit" });
      await wait(async () => (await page.locator('[data-testid="orbit-legend"] .orbit-legend-item').count()) > 0, { what: "demo comets" });
      await page.locator('[data-testid="orbit-panel"]').screenshot({ path: join(RESULTS, "burn-orbit-showcase.png") });

      await page.locator('.vexa-sidebar button[data-view="replay"]').click();
      await assertOpensWithRecentCalls(page);
      assert.equal(await page.locator('[data-testid="replay-detail"] .sr-detail-fact:last-child dd').textContent(), "DEMO API");
      assert.ok((await page.locator(".sr-row").evaluateAll((els) => els.map((e) => e.dataset.rowId))).every((id) => id.startsWith("demo-showcase-")));
      await page.screenshot({ path: join(RESULTS, "replay-showcase.png"), fullPage: true });

      await page.locator('.vexa-sidebar button[data-view="alerts"]').click();
      assert.equal(await page.locator(".view-heading").textContent(), "SHOWCASE TERMINAL & SYSTEM FEED");
      assert.equal(await page.locator('[data-testid="terminal-state"]').textContent(), "DEMO");
      const tags = page.locator('[data-testid="terminal-lines"] .terminal-tag');
      await wait(async () => (await tags.count()) >= MANY_DEMO_CALLS, { what: "the demo run's recent calls as lines" });
      assert.deepEqual([...new Set(await tags.allTextContents())], ["[DEMO]"]);
      assert.deepEqual(
        seen.filter((r) => r.path.startsWith("/replay/")),
        [],
        "no replay request in a demo mode",
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("sandbox: the replay sends no request either", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    const { page, errors, close } = await app.openView("replay", { mode: "sandbox", seen });
    try {
      await assertOpensWithRecentCalls(page);
      await page.locator('.vexa-sidebar button[data-view="alerts"]').click();
      assert.equal(await page.locator('[data-testid="terminal-state"]').textContent(), "DEMO");
      await wait(async () => (await page.locator('[data-testid="terminal-lines"] .terminal-tag').count()) >= MANY_DEMO_CALLS, {
        what: "the demo run's recent calls as lines",
      });
      assert.deepEqual(
        seen.filter((r) => r.path.startsWith("/replay/")),
        [],
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("frame cost of the orbit (nine sandbox providers burning, pixel ratio 2) and of the particle field", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const nine = ["anthropic", "openai", "google", "xai", "meta", "mistral", "deepseek", "alibaba", "together"];
    const state = { preset_id: "showcase_baseline", provider_selection_mode: "selected", selected_providers: nine, intensity: 80 };
    assert.equal((await app.api("/demo/sandbox/state", { method: "POST", body: state, mode: "sandbox" })).status, 200);
    const { page, close } = await app.openApp({ mode: "sandbox" });
    try {
      // Times each animation-frame callback, charged to the canvas it cleared first.
      await page.evaluate(() => {
        Object.defineProperty(window, "devicePixelRatio", { get: () => 2 });
        const costs = { orbit: [], particles: [] };
        window.__frameCosts = costs;
        const clear = CanvasRenderingContext2D.prototype.clearRect;
        let drawn = null;
        CanvasRenderingContext2D.prototype.clearRect = function (...args) {
          drawn ??= this.canvas.dataset.testid;
          return clear.apply(this, args);
        };
        const raf = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (fn) =>
          raf((now) => {
            drawn = null;
            const start = performance.now();
            fn(now);
            const ms = performance.now() - start;
            if (drawn === "orbit-canvas") costs.orbit.push(ms);
            if (drawn === "ambient-particles") costs.particles.push(ms);
          });
      });
      // The views mount after the wrapper is in place.
      await page.locator('.vexa-sidebar button[data-view="alerts"]').click();
      await page.locator('.vexa-sidebar button[data-view="burn"]').click();
      await wait(async () => (await page.locator('[data-testid="orbit-legend"] .orbit-legend-item').count()) === 9, {
        timeoutMs: 20000,
        what: "nine active providers",
      });
      const active = await page.locator('[data-testid="orbit-legend"] .orbit-legend-item').count();
      await page.evaluate(() => {
        window.__frameCosts.orbit.length = 0;
        window.__frameCosts.particles.length = 0;
      });
      // Enough frames of each canvas for a p95, at whatever pace each draws.
      await wait(async () => page.evaluate(() => window.__frameCosts.orbit.length >= 60 && window.__frameCosts.particles.length >= 60), {
        timeoutMs: 20000,
        what: "frames of both canvases",
      });
      const costs = await page.evaluate(() => window.__frameCosts);
      const p95 = (list) => {
        const sorted = [...list].sort((a, b) => a - b);
        return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] : Number.NaN;
      };
      console.log(
        `# frame cost p95: orbit ${p95(costs.orbit).toFixed(2)} ms over ${costs.orbit.length} frames (${active} active providers, ratio 2); particle field ${p95(costs.particles).toFixed(2)} ms over ${costs.particles.length} frames`,
      );
      assert.ok(costs.orbit.length > 0 && costs.particles.length > 0, "both canvases drew frames");
    } finally {
      await close();
    }
  });

  // Last: it stops the service.
  test("the service stopped turns the feed DEGRADED, and OFFLINE after a reload", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, close } = await app.openView("alerts", { streams: true });
    try {
      const state = page.locator('[data-testid="terminal-state"]');
      await wait(async () => (await state.textContent()) === "STREAMING", { what: "the stream open" });
      await app.backend.close();
      await wait(async () => (await state.textContent()) === "DEGRADED", { timeoutMs: 15000, what: "DEGRADED" });
      await page.reload({ waitUntil: "load" });
      await page.locator('.vexa-sidebar button[data-view="alerts"]').click();
      await wait(async () => (await state.textContent()) === "OFFLINE", { timeoutMs: 15000, what: "OFFLINE" });
    } finally {
      await close();
    }
  });
});
