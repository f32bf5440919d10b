// The Ghost's hand-off workflow in a real browser against the real
// vexa-backend: the stand-in extension reports the tab and claims and
// answers the insert requests on the backend's own routes; the stand-in
// shell bridge records what the page asks of the shell. Screenshots are
// kept under test-results/ghost.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";
import { startBackend } from "./support/backend.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { installFakeShell, shellCalls } from "./support/fake-shell.mjs";
import { chatTab, fakeExtension, lowerBoundPressure } from "./support/fake-extension.mjs";
import { until } from "./support/until.mjs";
import { runPageTimersFor } from "./support/page-clock.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# Ghost hand-off browser tests skipped: ${bundleSkip}`);

const ARTIFACTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results/ghost");
mkdirSync(ARTIFACTS, { recursive: true });

describe("Ghost hand-off against the real backend", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  let backend;
  let extension;
  before(async () => {
    backend = await startBackend();
    if (backend.skip) throw new Error(`the backend is built but did not start: ${backend.skip}`);
    extension = fakeExtension(backend.apiBase);
    pages = await startPages();
    ({ server, browser } = pages);
  });
  after(async () => {
    await pages?.close();
    await backend?.close?.();
  });

  // Every distinct toast message, in order, as the page showed them.
  async function recordToasts(page) {
    await page.addInitScript(() => {
      window.__toasts = [];
      new MutationObserver(() => {
        const el = document.querySelector("[data-ghost-toast]");
        const text = el ? el.innerText.replace(/\s+/g, " ").trim() : "";
        if (text !== "" && window.__toasts.at(-1) !== text) window.__toasts.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
  }
  const toasts = (page) => page.evaluate(() => window.__toasts);

  async function openGhost({ mode = "live", replies = {}, clock = false } = {}) {
    const opened = await openPage(browser);
    const { page } = opened;
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
    await page.setViewportSize({ width: 260, height: 180 });
    await page.addInitScript(
      ([base, token, storedMode]) => {
        window.__VEXA_API_BASE = base;
        window.__VEXA_LOCAL_TOKEN = token;
        localStorage.setItem("vexa_app_mode", storedMode);
      },
      [backend.apiBase, backend.token, mode],
    );
    await installFakeShell(page, { label: "ghost", size: { width: 260, height: 180 }, replies: { load_ghost_prefs: null, ...replies } });
    await recordToasts(page);
    if (clock) await page.clock.install();
    const seen = [];
    relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin, seen });
    await page.goto(server.url("/ghost.html"));
    await page.waitForSelector('[data-ghost-page][data-prefs-loaded="true"]');
    return { ...opened, seen };
  }

  const registrations = (seen) => seen.filter((r) => r.method === "POST" && r.url.pathname === "/ghost/ask-handoff");
  const polls = (seen) => seen.filter((r) => r.method === "GET" && r.url.pathname.startsWith("/ghost/ask-handoff/"));
  const snap = async (page, name) => {
    await page.addStyleTag({ content: "html, body { background: #0b1020 !important; }" });
    await page.screenshot({ path: join(ARTIFACTS, name) });
  };

  // The tab the extension reports, with a pressure observation of its page.
  async function reportTab(id = "tab-h1", conversation = "abc12345") {
    await extension.closeAll();
    await extension.report(chatTab(id, conversation, { title: "Trip plan", pressure: lowerBoundPressure(conversation, 0.5) }));
  }
  const pageReady = (page) =>
    until(
      async () => (await page.locator('[data-line="ctxPressure"] [data-line-value]').textContent()).startsWith("ChatGPT · WATCH"),
      10000,
      "the observed page",
    );

  test("Alt+Shift+C copies the request and the extension inserts it: COPIED → INSERTING… → INSERTED", async () => {
    await reportTab();
    const { page, errors, close, seen } = await openGhost({ clock: true });
    try {
      await pageReady(page);
      // The presses are 150 ms apart on the page's clock, however long each
      // takes to reach the page; the clock runs on in real time after them.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      await page.keyboard.press("Alt+Shift+KeyC");
      await page.clock.runFor(150);
      await page.keyboard.press("Alt+Shift+KeyC");
      await page.clock.resume();
      // The extension claims once the page has registered the request, and
      // pastes once the page shows it inserting.
      await until(() => registrations(seen).length > 0, 5000, "the registration");
      const claim = await extension.claim("tab-h1", { waitMs: 3000 });
      assert.equal(claim.body.claimed, true);
      assert.ok(claim.body.text.startsWith('=== Handoff template: "Universal" (user-editable) ==='), claim.body.text.slice(0, 80));
      await until(async () => (await toasts(page)).some((t) => t.startsWith("INSERTING")), 5000, "INSERTING… after the claim");
      assert.equal((await extension.result(claim.body.nonce, "pasted", "inserted")).status, 200);
      await until(async () => (await toasts(page)).some((t) => t.startsWith("INSERTED · VERIFIED")), 8000, "INSERTED · VERIFIED");
      const shown = (await toasts(page)).map((t) => (t.split(" · ")[0] === "COPIED" ? t.slice(0, "COPIED · UNIVERSAL".length) : t.split(" ")[0]));
      assert.deepEqual([...new Set(shown)], ["COPIED · UNIVERSAL", "INSERTING…", "INSERTED"]);
      assert.equal(registrations(seen).length, 1, "two presses within 450 ms register once");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), claim.body.text);
      await snap(page, "ghost-handoff-inserted.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a refused registration ends at once without a poll", async () => {
    await reportTab("tab-h2", "def45678");
    const { page, errors, close, seen } = await openGhost();
    try {
      await pageReady(page);
      // The tab closes; the Ghost still shows it until its next poll.
      await extension.closeAll();
      await page.evaluate(() => window.__fakeShell.emit("vexa://ghost-ask-current-thread", null));
      await until(async () => (await toasts(page)).some((t) => t.includes("Vexa refused the insert request")), 5000, "the refusal");
      assert.ok(
        (await toasts(page)).includes("NOT CONFIRMED Request copied · Vexa refused the insert request · paste manually"),
        (await toasts(page)).join(" | "),
      );
      assert.equal(registrations(seen).length, 1);
      assert.equal(polls(seen).length, 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("Copy+Open opens the paste address through the shell and the pasted clipboard is verified", async () => {
    await reportTab("tab-h3", "ghi78901");
    const { page, errors, close, seen } = await openGhost({ replies: { read_system_clipboard_text: "The handoff the old thread wrote." } });
    try {
      await pageReady(page);
      await page.click("[data-quick-toggle]");
      await snap(page, "ghost-quick-actions.png");
      await page.click('[data-quick-action="copyOpen"]');
      const opened = await until(async () => (await shellCalls(page, "open_external_url")).at(-1), 5000, "the shell opening the chat");
      const url = new URL(opened.args.url);
      assert.equal(url.origin + url.pathname, "https://chatgpt.com/");
      assert.equal(url.searchParams.get("vexa_paste"), "handoff");
      const nonce = /^#vexa-paste-handoff=([0-9a-f]{32})$/.exec(url.hash)?.[1];
      assert.ok(nonce, url.hash);
      const claim = await extension.claim("new-tab", { nonce, waitMs: 0 });
      assert.equal(claim.body.target, "paste");
      assert.match(claim.body.payload_sha256, /^[0-9a-f]{64}$/);
      await extension.result(nonce, "pasted", "");
      await until(async () => (await toasts(page)).some((t) => t.startsWith("INSERTED · VERIFIED")), 8000, "the verified paste");
      assert.equal(registrations(seen).length, 1);
      assert.equal(await page.locator("[data-ghost-quick-actions]").count(), 0, "the quick actions close once the chat opened");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("pins and unpins the page through the menu", async () => {
    await reportTab("tab-h4", "jkl01234");
    const { page, errors, close } = await openGhost();
    try {
      await pageReady(page);
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="workflow-pin"]');
      await until(async () => (await toasts(page)).includes("PAGE PINNED"), 5000, "PAGE PINNED");
      const status = await (await fetch(`${backend.apiBase}/background/status?mode=live`, { headers: { "X-Vexa-Local-Token": backend.token } })).json();
      assert.equal(status.context_gauge.monitored_page.pinned, true);
      await until(
        async () => {
          await page.click("[data-ghost-lines]", { button: "right" });
          const label = await page.locator('[data-menu-item="workflow-pin"]').textContent();
          if (label !== "UNPIN PAGE") await page.click("[data-ghost-lines]", { button: "right" });
          return label === "UNPIN PAGE";
        },
        8000,
        "the menu offering UNPIN PAGE",
      );
      await page.click('[data-menu-item="workflow-pin"]');
      await until(async () => (await toasts(page)).includes("PAGE UNPINNED"), 5000, "PAGE UNPINNED");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("App Health copies the doctor text and shows its rows", async () => {
    await reportTab("tab-h5", "mno56789");
    const { page, errors, close } = await openGhost({
      replies: {
        load_runtime_doctor_context: {
          apiBase: backend.apiBase,
          apiBaseSource: "desktop_injected_api_base",
          repo: {},
          preflight: { status: "current_repo_dev_backend", headline: "This checkout's backend owns the port." },
          backendPort: { status: "split", headline: "The extension posts to :8000.", expectedPort: 8000, actualPort: Number(new URL(backend.apiBase).port) },
        },
      },
    });
    try {
      await pageReady(page);
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="workflow-app-health"]');
      await page.waitForSelector("[data-ghost-health]");
      const rows = await page.$$eval("[data-health-row]", (els) => els.map((e) => `${e.getAttribute("data-health-row")}=${e.innerText.replace(/\s+/g, " ")}`));
      assert.deepEqual(rows, [
        "healthLevel=HEALTH FAIL · 1 REASON",
        "healthBackend=BACKEND REACHABLE",
        "healthMode=MODE live",
        "healthPage=PAGE SELECTED · FRESH",
        "healthModel=MODEL GPT-5.3",
      ]);
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.ok(copied.startsWith("Vexa Doctor Snapshot\n"), copied.slice(0, 40));
      assert.ok(copied.includes("Conditions: split backend: desktop on :"), copied);
      await until(async () => (await toasts(page)).some((t) => t.startsWith("APP HEALTH SNAPSHOT COPIED FAIL · live/live")), 3000, "the copy status");
      await snap(page, "ghost-app-health.png");
      await page.click("[data-ghost-health]");
      assert.equal(await page.locator("[data-ghost-health]").count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a silent extension reads No page answer yet after 20 s, and a late paste still wins", async () => {
    await reportTab("tab-h6", "pqr90123");
    const { page, errors, close, seen } = await openGhost({ clock: true });
    try {
      await page.clock.runFor(3500);
      await pageReady(page);
      await page.keyboard.press("Alt+Shift+KeyC");
      // The page's clock moves in poll-sized steps; its requests take real
      // time, so each step waits for what its timers asked to be answered.
      const advance = async (ms) => {
        for (let t = 0; t < ms; t += 600) {
          await runPageTimersFor(page, 600, backend.apiBase);
          await until(() => seen.every((r) => r.answered), 10000, "the answers to the page's requests");
        }
      };
      await until(async () => (await toasts(page)).some((t) => t.startsWith("COPIED")), 3000, "the copy");
      await advance(21_000);
      await until(async () => (await toasts(page)).some((t) => t.includes("No page answer yet")), 5000, "No page answer yet");
      const claim = await extension.claim("tab-h6", { waitMs: 0 });
      assert.equal(claim.body.claimed, true);
      await extension.result(claim.body.nonce, "pasted", "");
      await until(
        async () => {
          await advance(600);
          return (await toasts(page)).some((t) => t.startsWith("INSERTED · VERIFIED"));
        },
        8000,
        "the late paste",
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
