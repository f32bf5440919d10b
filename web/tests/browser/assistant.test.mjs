// The assistant in a real browser against the real service, with local fakes
// of an Ollama runtime and an OpenAI-compatible cloud on loopback: every
// lane answered from the fakes' output (Ollama, an OpenAI-compatible local
// server, the OpenAI cloud and a custom endpoint saved through the form), the two-step lane's stages, a refine
// without access falling back to the draft, Stop during a draft, service and
// model text shown as text, and the detached page following the main
// window's view, mode and selection. Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, twoFramesDrawn } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { sendEvents, sendJson, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const OPENAI_KEY = "sk-live-assistant-browser-key-1234";
// Model text that would be an element if it were rendered as markup.
const MARKUP = '<img src=x id="injected">';

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# assistant browser tests skipped: ${bundleSkip}`);

// Ollama's streamed generate answer: one JSON object per line.
function ollamaLines(res, text, model) {
  res.writeHead(200, { "content-type": "application/x-ndjson" });
  for (const word of text.split(" ")) res.write(`${JSON.stringify({ model, response: `${word} `, done: false })}\n`);
  res.end(`${JSON.stringify({ model, response: "", done: true, prompt_eval_count: 12, eval_count: 7 })}\n`);
}

const chatChunk = (model, delta) => `data: ${JSON.stringify({ id: "c1", object: "chat.completion.chunk", model, choices: [{ index: 0, delta }] })}\n\n`;

describe("assistant against the real service", { skip: bundleSkip ?? false }, () => {
  let app;
  let models;
  // A held local draft: resolved by the Stop test to let the fake answer;
  // `draftAnswered` is called once that answer has been written (or its
  // caller left).
  let holdDraft = null;
  let draftAnswered = null;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    models = await startFakeUpstream();
    models.answer(async (req, res, body) => {
      const path = new URL(req.url, "http://x").pathname;
      if (path === "/api/tags")
        return sendJson(
          res,
          200,
          JSON.stringify({
            models: [
              { name: "llama3.1:8b", size: 4.7e9 },
              { name: "qwen2.5:7b", size: 4.4e9 },
            ],
          }),
        );
      if (path === "/api/generate") {
        const answered = draftAnswered;
        res.on("close", () => answered?.());
        if (holdDraft) await holdDraft;
        return ollamaLines(res, `Local draft from ${body.model}: spend is steady. ${MARKUP}`, body.model);
      }
      if (path === "/v1/models") return sendJson(res, 200, JSON.stringify({ object: "list", data: [{ id: "qwen2.5-7b-instruct", owned_by: "local" }] }));
      if (path === "/v1/chat/completions") {
        if (body.model === "gpt-6-astra")
          return sendJson(res, 500, JSON.stringify({ error: { message: `upstream broke; request carried Bearer ${OPENAI_KEY}` } }));
        const text = `Chat answer from ${body.model}: spend is steady and within budget.`;
        return sendEvents(res, [chatChunk(body.model, { role: "assistant", content: text }), "data: [DONE]\n\n"]);
      }
      return sendJson(res, 404, '{"error":"unknown path"}');
    });
    app = await startLiveApp({ sources: { assistant: { cloud_bases: { openai: `${models.base}/v1` }, idle_timeout_ms: 20000 } } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await models?.close();
  });

  const shot = (page, name) => page.screenshot({ path: join(RESULTS, `${name}.png`), fullPage: true });

  // The assistant view in `mode`, its selection stored beforehand.
  async function openAssistant({ mode = "live", selection = null, seen = [] } = {}) {
    const session = await app.openApp({ mode, seen });
    const { page } = session;
    if (selection) {
      const key = mode === "live" ? "vexa_assistant_selection_v1" : `vexa_assistant_selection_v1_${mode}`;
      await page.evaluate(([k, v]) => localStorage.setItem(k, v), [key, JSON.stringify(selection)]);
    }
    await page.locator('.vexa-sidebar button[data-view="assistant"]').click();
    await page.locator('[data-testid="assistant-view"]').waitFor();
    return session;
  }

  const localSelection = (lane = "local_only") => ({
    version: 3,
    runtime_class: lane === "cloud_only" ? "cloud" : "local",
    routing_policy: lane,
    cloud: { provider: "openai", model: "gpt-6.1-sol" },
    local: { runtime_type: "ollama", base_url: models.base, model: "", api_key: "" },
  });

  // Send waits until the view may send (the local probe has answered).
  async function ask(page, prompt) {
    await page.locator('[data-testid="prompt-box"]').fill(prompt);
    await page.locator('[data-testid="send"]:enabled').click();
  }

  test("answers on the local lane from the Ollama runtime, its text shown as text", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await openAssistant({ selection: localSelection() });
    try {
      await page.locator('[data-testid="local-status"]', { hasText: "LOCAL RUNTIME ONLINE · 2 MODELS" }).waitFor();
      await page.locator('[data-testid="runtime-badge"]', { hasText: "LOCAL RUNTIME" }).waitFor();
      // The first reported model was chosen and stored.
      const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("vexa_assistant_selection_v1")));
      assert.equal(stored.local.model, "llama3.1:8b");
      await ask(page, "Why is spend steady?");
      const answer = page.locator('[data-testid="answer-summary"]');
      await answer.filter({ hasText: "Local draft from llama3.1:8b" }).waitFor();
      assert.match(await answer.innerText(), /<img src=x id="injected">/);
      assert.equal(await page.locator("#injected").count(), 0, "model text never becomes markup");
      assert.equal(await page.locator('[data-testid="provenance"]').innerText(), "LIVE");
      const generate = models.seen.find((r) => r.url === "/api/generate");
      assert.equal(generate.body.model, "llama3.1:8b");
      assert.match(generate.body.prompt, /Why is spend steady\?/);
      // The prompt is remembered for a re-ask.
      await page.locator('.va-recent button[title="Re-ask: Why is spend steady?"]').waitFor();
      await shot(page, "assistant-main-local");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("brings a new answer into view at 1280x800, unless the operator scrolled while it was awaited", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openApp({ mode: "live", viewport: { width: 1280, height: 800 } });
    const { page, errors } = session;
    try {
      await page.evaluate((v) => localStorage.setItem("vexa_assistant_selection_v1", v), JSON.stringify(localSelection()));
      await page.locator('.vexa-sidebar button[data-view="assistant"]').click();
      await page.locator('[data-testid="local-status"]', { hasText: "ONLINE" }).waitFor();
      const answerTop = () => page.locator('[data-testid="assistant-answer"]').evaluate((el) => el.getBoundingClientRect().top);
      assert.ok((await answerTop()) >= 800, "the answer panel starts below the fold");

      await ask(page, "Why is spend steady?");
      await page.locator('[data-testid="answer-summary"]').waitFor();
      // Its start in view with room for its first lines (a short answer at
      // the page's end cannot be scrolled any higher).
      await page.waitForFunction(() => {
        const top = document.querySelector('[data-testid="assistant-answer"]').getBoundingClientRect().top;
        const atEnd = window.scrollY + innerHeight >= document.documentElement.scrollHeight - 2;
        return top >= 0 && (top < 200 || (atEnd && top + 120 <= innerHeight));
      });

      // Waiting for the next answer, the operator scrolls back to the prompt.
      let release;
      holdDraft = new Promise((done) => {
        release = done;
      });
      await page.evaluate(() => window.scrollTo(0, 0));
      await ask(page, "And what changed since then?");
      await page.locator('[data-testid="stop"]').waitFor();
      await page.mouse.wheel(0, 240);
      // The wheel scrolls smoothly: wait until it has come to rest.
      const scrolled = await page.evaluate(async () => {
        const frame = () => new Promise((done) => requestAnimationFrame(done));
        let last = -1;
        for (let i = 0; i < 240 && (window.scrollY === 0 || window.scrollY !== last); i++) {
          last = window.scrollY;
          await frame();
          await frame();
        }
        return window.scrollY;
      });
      assert.ok(scrolled > 0, "the wheel scrolled the page");
      release();
      holdDraft = null;
      await page.locator('[data-testid="stop"]').waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => window.scrollY), scrolled, "the page stays where the operator scrolled");
      assert.deepEqual(errors, []);
    } finally {
      holdDraft = null;
      await session.close();
    }
  });

  test("answers on the cloud lane with the mode's vault key", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const stored = await app.api("/vault/credentials", { method: "POST", body: { provider: "openai", api_key: OPENAI_KEY } });
    assert.equal(stored.status, 200, "vault key stored");
    const { page, errors, close } = await openAssistant({ selection: { ...localSelection("cloud_only") } });
    try {
      await page.locator('[data-testid="runtime-badge"]', { hasText: "CLOUD RUNTIME" }).waitFor();
      await page.locator('[data-testid="lane-chips"]', { hasText: "CLOUD READY" }).waitFor();
      await ask(page, "Is the budget safe?");
      await page.locator('[data-testid="answer-summary"]', { hasText: "Chat answer from gpt-6.1-sol" }).waitFor();
      const call = models.seen.findLast((r) => r.url === "/v1/chat/completions");
      assert.equal(call.headers.authorization, `Bearer ${OPENAI_KEY}`);
      await page.locator('[data-testid="grounding-chips"]', { hasText: "CLOUD" }).waitFor();
      // The packet inspector opens on demand; its context pack never holds the key.
      const inspector = page.locator('[data-testid="packet-inspector"]');
      await inspector.locator("button", { hasText: "Packet Inspector" }).click();
      await inspector.locator(".va-cell", { hasText: "PACKET FAMILY" }).waitFor();
      await inspector.locator("button", { hasText: "SHOW REDACTED CONTEXT PACK" }).click();
      const pack = await inspector.locator('[data-testid="context-pack"]').innerText();
      assert.doesNotThrow(() => JSON.parse(pack));
      assert.equal(pack.includes(OPENAI_KEY), false);
      await shot(page, "assistant-main-cloud-inspector");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("shows an upstream failure with its credential redacted and keeps the last answer", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const stored = await app.api("/vault/credentials", { method: "POST", body: { provider: "openai", api_key: OPENAI_KEY } });
    assert.equal(stored.status, 200, "vault key stored");
    const selection = localSelection("cloud_only");
    const { page, errors, close } = await openAssistant({ selection });
    try {
      await ask(page, "First question.");
      await page.locator('[data-testid="answer-summary"]', { hasText: "Chat answer from gpt-6.1-sol" }).waitFor();
      await page.locator(".va-field", { hasText: "Model" }).first().locator(".option-picker-trigger").click();
      await page.locator(".option-picker-option", { hasText: "GPT-6 Astra" }).click();
      await ask(page, "Second question.");
      const error = page.locator('[data-testid="run-error"]');
      await error.waitFor();
      const text = await error.innerText();
      assert.doesNotMatch(text, new RegExp(OPENAI_KEY));
      assert.match(text, /upstream broke/);
      assert.match(await page.locator('[data-testid="answer-summary"]').innerText(), /Chat answer from gpt-6\.1-sol/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("answers on an OpenAI-compatible local server after a passing inference test", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const selection = localSelection();
    selection.local = { runtime_type: "openai_compatible", base_url: `${models.base}/v1`, model: "", api_key: "local-secret-1" };
    const seen = [];
    const { page, errors, close } = await openAssistant({ selection, seen });
    try {
      await page.locator('[data-testid="local-status"]', { hasText: "LOCAL RUNTIME ONLINE · 1 MODEL" }).waitFor();
      // The local key rides in a header, never in the probe's address.
      const probe = seen.find((r) => r.path.startsWith("/assistant/local/status"));
      assert.equal(probe.headers["x-vexa-local-runtime-key"], "local-secret-1");
      assert.doesNotMatch(probe.path, /local-secret-1/);
      await page.locator('[data-testid="runtime-test"]:enabled').click();
      await page.locator('[data-testid="runtime-test-result"]', { hasText: "LOCAL TEST PASSED" }).waitFor();
      await ask(page, "Anything unusual?");
      await page.locator('[data-testid="answer-summary"]', { hasText: "Chat answer from qwen2.5-7b-instruct" }).waitFor();
      // A successful query clears the test result.
      assert.equal(await page.locator('[data-testid="runtime-test-result"]').count(), 0);
      const call = models.seen.findLast((r) => r.url === "/v1/chat/completions");
      assert.equal(call.headers.authorization, "Bearer local-secret-1");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("saves a custom endpoint through the form and answers through it", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await openAssistant({ mode: "showcase", selection: localSelection("cloud_only") });
    try {
      await page.locator(".va-field", { hasText: "Provider" }).first().locator(".option-picker-trigger").click();
      await page.locator(".option-picker-option", { hasText: "Custom (OpenAI-compatible)" }).click();
      await page.locator('[data-testid="custom-endpoint"]').waitFor();
      await page.getByPlaceholder("e.g. Together, Groq, company gateway").fill("Corp gateway");
      await page.getByPlaceholder("https://api.example.com/v1").fill(`${models.base}/v1`);
      await page.getByPlaceholder("exact model id the endpoint expects").fill("corp-model");
      await page.getByPlaceholder("Paste the endpoint's API key").fill("sk-custom-browser-key-9876");
      await page.locator('[data-testid="custom-endpoint"] button', { hasText: "SAVE ENDPOINT" }).click();
      await page.locator('[data-testid="custom-message"]', { hasText: "Saved. Key stored in the local vault." }).waitFor();
      await page.locator('[data-testid="runtime-badge"]', { hasText: "CLOUD RUNTIME" }).waitFor();
      // The key field is blanked and the key is never sent back.
      assert.equal(await page.getByPlaceholder("••••••••").inputValue(), "");
      const record = await (await app.api("/assistant/custom-provider", { mode: "showcase" })).json();
      assert.equal(JSON.stringify(record).includes("sk-custom-browser-key-9876"), false);
      await page.locator('[data-testid="custom-endpoint"] button', { hasText: "TEST CONNECTION" }).click();
      await page.locator('[data-testid="custom-message"]', { hasText: "Connection test passed" }).waitFor();
      await ask(page, "Which provider is cheapest?");
      await page.locator('[data-testid="answer-summary"]', { hasText: "Chat answer from corp-model" }).waitFor();
      assert.equal(models.seen.findLast((r) => r.url === "/v1/chat/completions").headers.authorization, "Bearer sk-custom-browser-key-9876");
      assert.equal(await page.locator('[data-testid="provenance"]').innerText(), "DEMO SHOWCASE");
      await shot(page, "assistant-main-custom-endpoint");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("writes the live budget handling and shows it read-only in a demo mode", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const live = await openAssistant({ selection: localSelection("cloud_only") });
    try {
      const card = live.page.locator('[data-testid="budget-card"]');
      await card.locator(".va-chip", { hasText: "COUNTED IN MONITORED STATS" }).waitFor();
      await card.locator('button[data-setting="assistant_enforce_monitored_limits"]', { hasText: "OFF" }).click();
      await card.locator(".va-chip", { hasText: "MONITORED LIMITS ENFORCED" }).waitFor();
      await card.locator('button[data-setting="assistant_include_in_monitored_stats"]', { hasText: "ON" }).click();
      await card.locator(".va-chip", { hasText: "ENFORCEMENT REQUESTED / INACTIVE" }).waitFor();
      await card.locator(".va-chip", { hasText: "EXCLUDED FROM MONITORED STATS" }).waitFor();
      const stored = await app.settings();
      assert.equal(stored.assistant_include_in_monitored_stats, false);
      assert.equal(stored.assistant_enforce_monitored_limits, true);
      const reset = await app.postSettings({ assistant_include_in_monitored_stats: true, assistant_enforce_monitored_limits: false });
      assert.equal(reset.status, 200, "budget handling reset");
      assert.deepEqual(live.errors, []);
    } finally {
      await live.close();
    }
    const demo = await openAssistant({ mode: "showcase", selection: localSelection("cloud_only") });
    try {
      const card = demo.page.locator('[data-testid="budget-card"]');
      await card.locator(".va-chip", { hasText: "MODE PACKET QUARANTINED" }).waitFor();
      assert.match(await card.innerText(), /Cloud assistant traffic can run in SHOWCASE as control-plane traffic/);
      assert.equal(await card.locator("button").count(), 0, "no toggle outside live");
    } finally {
      await demo.close();
    }
  });

  test("drafts locally, then refines with the cloud, stage by stage", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    const { page, errors, close } = await openAssistant({ selection: localSelection("draft_then_refine"), seen });
    try {
      await page.locator('[data-testid="send"]', { hasText: "Draft locally, then refine with cloud" }).waitFor();
      await ask(page, "Summarise the posture.");
      await page.locator('[data-testid="answer-summary"]', { hasText: "Chat answer from gpt-6.1-sol" }).waitFor();
      const tiles = page.locator('[data-testid="hybrid-status"] .va-stage');
      await page.locator('[data-testid="hybrid-status"] .va-stage[data-status="complete"]').nth(2).waitFor();
      assert.deepEqual(await tiles.evaluateAll((els) => els.map((e) => e.getAttribute("data-status"))), ["complete", "complete", "complete"]);
      const posts = seen.filter((r) => r.method === "POST" && r.path.startsWith("/assistant/")).map((r) => r.path);
      assert.deepEqual(posts, ["/assistant/query", "/assistant/query/refine"]);
      await shot(page, "assistant-main-two-step");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("keeps the local draft, marked partial, when a demo mode has no cloud access", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await openAssistant({ mode: "sandbox", selection: localSelection("draft_then_refine") });
    try {
      // A missing key does not stop a two-step send.
      await page.locator('[data-testid="lane-chips"]', { hasText: "CLOUD ACCESS CHECKED AT REFINE" }).waitFor();
      await ask(page, "What changed?");
      await page.locator('[data-testid="refine-status"]', { hasText: "Local draft is ready. Add cloud provider access to refine this answer." }).waitFor();
      await page.locator('[data-testid="answer-summary"]', { hasText: "Local draft from llama3.1:8b" }).waitFor();
      await page.locator('[data-testid="grounding-chips"] .va-chip.amber', { hasText: "PARTIAL" }).waitFor();
      assert.equal(await page.locator('[data-testid="provenance"]').innerText(), "DEMO SANDBOX");
      assert.equal(await page.locator('[data-testid="run-error"]').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("Stop during the draft shows the cancelled run and sends no refine", async (t) => {
    if (app.skip) return t.skip(app.skip);
    let release;
    holdDraft = new Promise((done) => {
      release = done;
    });
    const answered = new Promise((done) => {
      draftAnswered = done;
    });
    const seen = [];
    const { page, errors, close } = await openAssistant({ selection: localSelection("draft_then_refine"), seen });
    try {
      await ask(page, "Hold on a moment.");
      await page.locator('[data-testid="send"]', { hasText: "Drafting locally..." }).waitFor();
      await page.locator('[data-testid="stop"]').click();
      await page.locator('[data-testid="answer-summary"]', { hasText: "Run cancelled." }).waitFor();
      const tiles = page.locator('[data-testid="hybrid-status"] .va-stage');
      assert.deepEqual(await tiles.evaluateAll((els) => els.map((e) => e.getAttribute("data-status"))), ["cancelled", "skipped", "cancelled"]);
      release();
      holdDraft = null;
      // The draft the runtime sends now is dropped.
      await answered;
      await twoFramesDrawn(page);
      assert.match(await page.locator('[data-testid="answer-summary"]').innerText(), /Run cancelled\./);
      assert.equal(seen.filter((r) => r.path === "/assistant/query/refine").length, 0);
      assert.equal(await page.locator('[data-testid="stop"]').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      release?.();
      holdDraft = null;
      draftAnswered = null;
      await close();
    }
  });

  test("the detached page follows the main window's view, mode and selection and asks the same assistant", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const main = await app.openApp({ mode: "live" });
    const page = main.page;
    try {
      await page.evaluate((v) => localStorage.setItem("vexa_assistant_selection_v1", v), JSON.stringify(localSelection("local_only")));
      await page.locator('.vexa-sidebar button[data-view="limits"]').click();
      await page.locator('.vexa-view[data-view="limits"]').waitFor();

      // The detached window shares the main window's origin and storage.
      const detached = await page.context().newPage();
      await detached.setViewportSize({ width: 360, height: 390 });
      await app.prepare(detached, { mode: null });
      await relayWithAppOrigin(detached, { apiBase: app.backend.apiBase, pageOrigin: app.server.origin });
      const detachedErrors = [];
      detached.on("pageerror", (e) => detachedErrors.push(e));
      await detached.goto(app.server.url("/assistant.html"));
      const row = (id) => detached.locator(`[data-testid="${id}"] dd`);
      await row("current-page").filter({ hasText: "Limits" }).waitFor();
      assert.match(await row("context-state").innerText(), /^Current/);
      assert.match(await row("detached-model").innerText(), /not selected/);
      // Chips follow the main window's view: four, starting with its posture.
      const chips = detached.locator('[data-testid="detached-chips"] button');
      assert.deepEqual(await chips.evaluateAll((els) => els.map((e) => e.getAttribute("data-chip"))), [
        "limits-posture",
        "limit-headroom",
        "limit-enforcement",
        "vexa-posture",
      ]);

      // The assistant view: the detached page names the view before it.
      await page.locator('.vexa-sidebar button[data-view="assistant"]').click();
      await page.locator('[data-testid="local-status"]', { hasText: "ONLINE" }).waitFor();
      await row("current-page").filter({ hasText: "Assistant" }).waitFor();
      await row("last-known-page").filter({ hasText: "Limits" }).waitFor();
      // The model the main view chose shows here through the storage event.
      await row("detached-model").filter({ hasText: "llama3.1:8b" }).waitFor();

      await detached.locator('[data-testid="detached-prompt"]').fill("What does the limits view say?");
      await detached.locator('[data-testid="detached-send"]').click();
      await detached.locator('[data-testid="detached-answer"]', { hasText: "Local draft from llama3.1:8b" }).waitFor();
      // The answer lands below the prompt, under the readout: it is scrolled
      // into the panel, its start and first lines clear of the prompt.
      await detached.waitForFunction(() => {
        const r = document.querySelector('[data-testid="detached-answer"]').getBoundingClientRect();
        const covering = document.elementFromPoint(r.left + 20, r.top + 10);
        return r.top >= 0 && r.top + 40 <= innerHeight && covering?.closest('[data-testid="detached-answer"]') !== null;
      });
      assert.equal(await detached.locator("#injected").count(), 0, "model text never becomes markup");
      const generate = models.seen.findLast((r) => r.url === "/api/generate");
      assert.match(generate.body.prompt, /What does the limits view say\?/);
      await detached.screenshot({ path: join(RESULTS, "assistant-detached.png") });

      // The main window switches to showcase: the detached page follows.
      await page.locator(".mode-switcher").click();
      await page.locator(".mode-menu-item", { hasText: "SHOWCASE" }).click();
      await detached.locator('[data-testid="detached-mode"]', { hasText: "SHOWCASE" }).waitFor();
      await detached.waitForFunction(() => localStorage.getItem("vexa_app_mode") === "showcase");

      // The compact form: one line, its state kept for the next start.
      await detached.locator('[data-testid="compact-toggle"]').click();
      await detached.locator('[data-testid="detached-assistant"][data-compact="true"]').waitFor();
      await detached.waitForFunction(() => localStorage.getItem("vexa_assistant_detached_compact_v1") === "true");
      await detached.screenshot({ path: join(RESULTS, "assistant-detached-compact.png") });
      assert.deepEqual(detachedErrors, []);
      assert.deepEqual(main.errors, []);
    } finally {
      await main.close();
    }
  });

  test("a stale snapshot leaves the page unknown and keeps the page's own mode", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openApp({ mode: "live" });
    try {
      // No main window runs in this context: only an old record is stored.
      const detached = await session.page.context().newPage();
      await app.prepare(detached, { mode: null });
      await detached.addInitScript(() => {
        localStorage.setItem(
          "vexa_assistant_context_snapshot_v1",
          JSON.stringify({
            version: 1,
            source: "main_window",
            current_page: "burn",
            last_known_page: "burn",
            app_mode: "sandbox",
            updated_at: Date.now() - 60000,
          }),
        );
      });
      await session.page.close();
      await relayWithAppOrigin(detached, { apiBase: app.backend.apiBase, pageOrigin: app.server.origin });
      await detached.goto(app.server.url("/assistant.html"));
      const row = (id) => detached.locator(`[data-testid="${id}"]`);
      await row("context-state").filter({ hasText: "Stale / last-known" }).waitFor();
      assert.match(await row("current-page").innerText(), /Unknown\s+not truthfully knowable/);
      assert.match(await row("last-known-page").innerText(), /Burn Rate/);
      assert.equal(await detached.locator('[data-testid="detached-mode"]').innerText(), "LIVE");
      assert.equal(await detached.locator('[data-testid="detached-chips"] button').first().getAttribute("data-chip"), "burn-pressure");
    } finally {
      await session.close();
    }
  });
});
