// The Projects view in a real browser against the real backend, whose
// capture proxy forwards to a fake provider: a project spawned in the view
// (a second one under the same name refused); a project key of 6+ characters
// stored through the view (its mask shown, the input cleared, the key in no
// answer the page read and in none of its storage), 5 characters refused;
// after the live kill toggle the proxy refuses that project's request, and a
// refused toggle leaves the project routing with the reason shown; a
// hierarchy-breaking SAVE SETTINGS sends nothing and opens the review panel;
// ARMED / BYPASSED changes the service's enforced limits (arming a project
// it holds no budget for writes one); the mission patch
// refuses other files and scales images into 256 px and 64 KB; the galaxy
// stops animating while the page is hidden, and with reduced motion draws
// only on change, at most at a pixel ratio of 2.
// Screenshots of the three views (the galaxy at 4 and 14 projects) go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, finiteAnimationsDone, twoFramesDrawn } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock, runPageTimersFor } from "./support/page-clock.mjs";
import { until } from "./support/until.mjs";
import { answerWithUsage, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const PROJECT_KEY = "sk-project-alpha-0123456789";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# projects browser tests skipped: ${bundleSkip}`);

// A provider-state record with the given projects, as the store keeps it.
function projectsState(mode, projects) {
  return { projects, ...(mode === "live" ? {} : { demoProjectSeedVersion: `${mode}-projects-v1` }) };
}

function project(i, extra = {}) {
  return {
    id: `p-test-${i}`,
    createdAt: Date.now() - (i + 1) * 86_400_000,
    limit: 100 + i * 10,
    warning: 80 + i * 8,
    spent: 5 + i * 9,
    color: ["#F472B6", "#38BDF8", "#A78BFA", "#4ADE80", "#FDE047"][i % 5],
    shape: ["hexagon", "circle", "star5", "shield", "rhombus", "octagon"][i % 6],
    icon: ["🚀", "🧠", "⚡", "🔮"][i % 4],
    active: i % 7 !== 3,
    unlimited: i % 5 === 2,
    models: ["GPT-5.5"],
    providers: { openai: { tpm: 800 + i * 350, rpm: 20 + i, cost: 1 + i / 10 }, anthropic: { tpm: 300 + i * 40, cost: 0.5 } },
    ...extra,
  };
}

describe("the Projects view against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let upstream;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    upstream = await startFakeUpstream();
    upstream.answer(answerWithUsage);
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${upstream.base}/v1` } } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await upstream?.close();
  });

  // The view opened with the store holding `projects` (written before the
  // page's store reads it, then the page reloaded).
  async function openProjects(mode, projects, options = {}) {
    const session = await app.openApp({ mode, ...options });
    if (projects) {
      await session.page.evaluate(([key, state]) => localStorage.setItem(key, JSON.stringify(state)), [`vexa_provider_${mode}`, projectsState(mode, projects)]);
      const read = session.page.waitForResponse((r) => new URL(r.url()).pathname === "/settings" && r.request().method() === "GET");
      await session.page.reload({ waitUntil: "load" });
      await read;
    }
    await session.page.locator('.vexa-sidebar button[data-view="projects"]').click();
    await session.page.locator(".nexus").waitFor();
    return session;
  }

  const tab = (page, name) => page.locator(".nexus-tabs button", { hasText: name }).first().click();

  async function selectInGrid(page, name) {
    await tab(page, "grid");
    await page.locator(`.nexus-card[data-project="${name}"]`).click();
    await page.locator(`.nexus-panel[data-project="${name}"]`).waitFor();
    return page.locator(`.nexus-panel[data-project="${name}"]`);
  }

  const proxied = (key) =>
    fetch(`${app.backend.apiBase}/proxy/openai/v1/chat/completions`, {
      method: "POST",
      headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
      body: JSON.stringify({ model: "gpt-4o", max_tokens: 5, messages: [{ role: "user", content: "hi" }] }),
    });

  async function storePolicy(policy) {
    const current = await app.settings();
    const res = await app.postSettings({ enforced_limits_v1: policy, expected_limits_revision: current.limits_revision });
    assert.equal(res.status, 200, await res.text());
  }

  test("a project spawned in the view, its key stored as a mask only, and the live kill switch stops its traffic", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await openProjects("live", null);
    const { page } = session;
    const bodies = [];
    page.on("response", async (r) => {
      if (!r.url().startsWith(app.backend.apiBase)) return;
      try {
        bodies.push(await r.text());
      } catch {
        // a streamed or aborted answer has no body to read
      }
    });
    try {
      const spawn = async (name) => {
        await page.getByRole("button", { name: "+ SPAWN PROJECT" }).click();
        await page.getByPlaceholder("EX: NEURAL VOID").fill(name);
        await page.getByRole("button", { name: "CONTINUE → ASSIGN PROVIDERS" }).click();
        await page.locator(".nexus-provider-pick", { hasText: "OpenAI" }).locator('input[type="checkbox"]').check();
      };
      await spawn("alpha");
      await page.getByRole("button", { name: "◈ DEPLOY NODE" }).click();
      const panel = page.locator('.nexus-panel[data-project="ALPHA"]');
      await panel.waitFor();
      await spawn(" Alpha ");
      assert.equal(await page.locator(".nexus-dialog [role=alert]").textContent(), "A project named ALPHA already exists.");
      await page.getByRole("button", { name: "◈ DEPLOY NODE" }).click();
      assert.equal(await page.locator(".nexus-dialog [role=alert]").textContent(), "A project named ALPHA already exists.");
      await page.locator(".nexus-backdrop").click({ position: { x: 5, y: 5 } });

      const row = panel.locator('.nexus-key[data-provider="openai"]').first();
      const input = row.getByLabel("OpenAI project key");
      const saveButton = row.getByRole("button", { name: "SAVE OVERRIDE" });
      await input.fill("12345");
      assert.equal(await saveButton.isDisabled(), true, "a key of 5 characters cannot be saved");
      await input.fill(`  ${PROJECT_KEY} `);
      await saveButton.click();
      await row.locator("[data-key-result]", { hasText: "OpenAI override saved." }).waitFor();
      assert.equal(await input.inputValue(), "");
      const stored = (await app.settings()).project_api_keys_masked?.ALPHA?.openai;
      assert.ok(stored && stored !== PROJECT_KEY, "the service keeps a mask");
      await row.locator(".nexus-badge", { hasText: "PROJECT OVERRIDE" }).waitFor();
      assert.equal(await row.locator(".nexus-mask").textContent(), stored);
      const storage = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
      assert.ok(!storage.includes(PROJECT_KEY), "the key is in no page storage");
      assert.ok(bodies.length > 0 && bodies.every((b) => !b.includes(PROJECT_KEY)), "the key is in no answer");

      // The stored key names the project for the proxy.
      assert.equal((await proxied(PROJECT_KEY)).status, 200);
      const toggle = panel.getByRole("button", { name: "Project kill switch" });
      assert.equal(await toggle.textContent(), "LIVE");
      await toggle.click();
      await until(async () => (await app.settings()).project_killswitches?.ALPHA === true, 5000, "the project's kill switch in the service");
      await until(async () => (await toggle.textContent()) === "KILLED", 5000, "the toggle to follow");
      const refused = await proxied(PROJECT_KEY);
      assert.notEqual(refused.status, 200);
      assert.match(await refused.text(), /kill switch for project ALPHA/);
      await page.locator(".nexus").screenshot({ path: join(RESULTS, "projects-constellation.png") });
      assert.deepEqual(session.errors, []);
    } finally {
      await app.postSettings({ project_killswitches: {}, project_api_keys: { ALPHA: { openai: "" } } });
      await session.close();
    }
  });

  test("a hierarchy-breaking SAVE SETTINGS sends nothing and opens the review; ARMED / BYPASSED reaches the service", async (t) => {
    if (app.skip) return t.skip(app.skip);
    await storePolicy({
      global: { budget: { monthly: { enabled: true, limit: 300, warning: 240 } } },
      projects: { BETA: { budget: { monthly: { enabled: true, limit: 100, warning: 80 } } } },
    });
    const seen = [];
    const session = await openProjects(
      "live",
      { BETA: project(0, { unlimited: false, limit: 100, warning: 80 }), DELTA: project(1, { unlimited: true, limit: 60, warning: 45 }) },
      { seen, beforeLoad: installPageClock },
    );
    const { page } = session;
    try {
      const panel = await selectInGrid(page, "BETA");
      await panel.getByLabel("Project monthly configured ceiling").fill("500");
      const before = seen.filter((r) => r.method === "POST").length;
      await panel.getByRole("button", { name: "💾 SAVE SETTINGS" }).click();
      await panel.getByText("Review required increases").waitFor();
      await runPageTimersFor(page, 300, app.backend.apiBase);
      assert.equal(seen.filter((r) => r.method === "POST").length, before, "nothing was sent");
      assert.equal((await app.settings()).enforced_limits_v1.projects.BETA.budget.monthly.limit, 100);

      const monthly = async () => (await app.settings()).enforced_limits_v1.projects.BETA.budget.monthly.enabled;
      await panel.getByRole("button", { name: "ARMED", exact: true }).click();
      await until(async () => (await monthly()) === false, 5000, "the project budget paused in the service");
      await panel.getByRole("button", { name: "BYPASSED", exact: true }).waitFor();
      await panel.getByRole("button", { name: "BYPASSED", exact: true }).click();
      await until(async () => (await monthly()) === true, 5000, "the project budget armed again in the service");
      await panel.getByRole("button", { name: "ARMED", exact: true }).waitFor();

      // Arming a project the service holds no budget for writes one there.
      const delta = await selectInGrid(page, "DELTA");
      await delta.getByRole("button", { name: "BYPASSED", exact: true }).click();
      await until(
        async () => (await app.settings()).enforced_limits_v1.projects?.DELTA?.budget?.monthly?.enabled === true,
        5000,
        "DELTA's budget armed in the service",
      );
      assert.equal((await app.settings()).enforced_limits_v1.projects.DELTA.budget.monthly.limit, 60);
      await delta.getByText("Monthly budget enforced at $60.00").waitFor();
      assert.deepEqual(session.errors, []);
    } finally {
      await storePolicy({});
      await session.close();
    }
  });

  test("a refused kill switch leaves the project routing and says why; the mission patch takes scaled images only", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await openProjects("live", { GAMMA: project(1, { active: true }) });
    const { page } = session;
    try {
      await page.route(`${app.backend.apiBase}/settings`, (route) =>
        route.request().method() === "POST"
          ? route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ detail: "The local store is read-only." }) })
          : route.fallback(),
      );
      const panel = await selectInGrid(page, "GAMMA");
      const toggle = panel.getByRole("button", { name: "Project kill switch" });
      await toggle.click();
      await panel.locator("[role=alert]", { hasText: "The project kill switch was not changed. The local store is read-only." }).waitFor();
      assert.equal(await toggle.textContent(), "LIVE");
      assert.notEqual((await app.settings()).project_killswitches?.GAMMA, true);
      await page.unroute(`${app.backend.apiBase}/settings`);

      await page.getByRole("button", { name: "+ SPAWN PROJECT" }).click();
      const file = page.getByLabel("Mission patch image");
      await file.setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not an image") });
      await page.locator(".nexus-dialog [role=alert]", { hasText: "The mission patch must be an image file." }).waitFor();
      // A large noisy photo: scaled into 256 px a side and 64 KB.
      const png = await page.evaluate(() => {
        const c = document.createElement("canvas");
        c.width = 1600;
        c.height = 900;
        const ctx = c.getContext("2d");
        const data = ctx.createImageData(1600, 900);
        for (let i = 0; i < data.data.length; i += 1) data.data[i] = (i * 2654435761) % 251;
        ctx.putImageData(data, 0, 0);
        return c.toDataURL("image/png").split(",")[1];
      });
      await file.setInputFiles({ name: "patch.png", mimeType: "image/png", buffer: Buffer.from(png, "base64") });
      await page.getByRole("button", { name: "✕ REMOVE" }).waitFor();
      const logo = await page.locator(".nexus-dialog .nexus-emblem img").getAttribute("src");
      assert.ok(logo.startsWith("data:image/") && logo.length <= 64 * 1024, `a data URL of ${logo.length} characters`);
      const size = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      }, logo);
      assert.deepEqual(size, [256, 144]);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test("with reduced motion the galaxy draws only when what it shows changes, at a pixel ratio of at most 2", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const projects = Object.fromEntries([0, 1, 2, 3].map((i) => [`NODE ${i}`, project(i)]));
    // Frames are counted on the page's own clock: each span below passes at once.
    const session = await openProjects("live", projects, { beforeLoad: installPageClock });
    const { page } = session;
    try {
      await tab(page, "galaxy");
      const canvas = page.locator('.nexus-map[data-map="galaxy"] canvas');
      const frames = async () => Number(await canvas.getAttribute("data-frames"));
      // Animated while shown; stopped while the page is hidden.
      await until(async () => (await frames()) > 10, 5000, "the galaxy animating");
      await page.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await page.clock.runFor(200);
      const hidden = await frames();
      await page.clock.runFor(600);
      assert.equal(await frames(), hidden, "no frames while the page is hidden");
      await page.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await page.emulateMedia({ reducedMotion: "reduce" });
      await page.clock.runFor(300);
      const settled = await frames();
      await page.clock.runFor(1000);
      assert.equal(await frames(), settled, "no frames while nothing changes");
      // A narrower page at a device pixel ratio of 3: one more frame, drawn at 2.
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Emulation.setDeviceMetricsOverride", { width: 1400, height: 1000, deviceScaleFactor: 3, mobile: false });
      await until(async () => (await frames()) > settled, 5000, "a frame after the change");
      await page.clock.runFor(500);
      const changed = await frames();
      assert.ok(changed - settled <= 3, `a change draws a frame or two, not an animation (${changed - settled})`);
      await page.clock.runFor(700);
      assert.equal(await frames(), changed, "still no animation after the change");
      const [width, cssWidth] = await canvas.evaluate((c) => [c.width, c.getBoundingClientRect().width]);
      assert.equal(width, Math.round(cssWidth * 2));
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test("screenshots: the grid, the galaxy at 4 and at 14 projects", async (t) => {
    if (app.skip) return t.skip(app.skip);
    // The galaxy's planets and a chosen star ease in on the page's clock, so
    // each picture runs that clock past its easing instead of waiting for it.
    const settled = async (page, ms) => {
      await page.clock.runFor(ms);
      await finiteAnimationsDone(page);
      await twoFramesDrawn(page);
    };
    const showcase = await app.openView("projects", { mode: "showcase", beforeLoad: installPageClock });
    try {
      await showcase.page.locator(".nexus").waitFor();
      await tab(showcase.page, "grid");
      await showcase.page.locator(".nexus-card").nth(3).waitFor();
      assert.equal(await showcase.page.locator(".nexus-card").count(), 4);
      await finiteAnimationsDone(showcase.page);
      await showcase.page.locator(".nexus").screenshot({ path: join(RESULTS, "projects-grid.png") });
      await tab(showcase.page, "galaxy");
      await until(async () => (await showcase.page.locator(".nexus-map").getAttribute("data-posture")) === "orbital", 5000, "the orbital posture");
      await settled(showcase.page, 600);
      await showcase.page.locator(".nexus").screenshot({ path: join(RESULTS, "projects-galaxy-4.png") });
      // A project chosen in the grid stays chosen in the galaxy: its system and focus caption.
      await selectInGrid(showcase.page, "OPEN MESH");
      await tab(showcase.page, "galaxy");
      await settled(showcase.page, 1200);
      await showcase.page.locator(".nexus").screenshot({ path: join(RESULTS, "projects-galaxy-4-selected.png") });
      assert.deepEqual(showcase.errors, []);
    } finally {
      await showcase.close();
    }
    const projects = Object.fromEntries(Array.from({ length: 14 }, (_, i) => [`NODE ${String(i + 1).padStart(2, "0")}`, project(i)]));
    const sandbox = await openProjects("sandbox", projects, { viewport: { width: 1600, height: 1300 }, beforeLoad: installPageClock });
    try {
      await tab(sandbox.page, "galaxy");
      await until(async () => (await sandbox.page.locator(".nexus-map").getAttribute("data-posture")) === "extreme", 5000, "the extreme posture");
      await settled(sandbox.page, 800);
      await sandbox.page.locator(".nexus").screenshot({ path: join(RESULTS, "projects-galaxy-14.png") });
      assert.deepEqual(sandbox.errors, []);
    } finally {
      await sandbox.close();
    }
  });
});
