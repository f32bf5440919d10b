// ghost.html in a real browser against the real vexa-backend, fed by a
// stand-in browser extension on the backend's own report route, inside a
// stand-in shell bridge that records every command. Screenshots are kept
// under test-results/ghost.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, openPage } from "./support/browser.mjs";
import { startPages } from "./support/pages.mjs";
import { startBackend } from "./support/backend.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { installFakeShell, shellCalls } from "./support/fake-shell.mjs";
import { chatTab, fakeExtension, lowerBoundPressure } from "./support/fake-extension.mjs";
import { startProbe } from "./support/probe-page.mjs";
import { until } from "./support/until.mjs";
import { findViewFaults } from "./support/view-faults.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# Ghost browser tests skipped: ${bundleSkip}`);

const ARTIFACTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results/ghost");
mkdirSync(ARTIFACTS, { recursive: true });

const MAX_EVIDENCE_BYTES = 2_097_152;

describe("Ghost page against the real backend", { skip: bundleSkip ?? false }, () => {
  let pages;
  let server;
  let browser;
  let backend;
  let extension;
  let files;
  before(async () => {
    backend = await startBackend();
    if (backend.skip) throw new Error(`the backend is built but did not start: ${backend.skip}`);
    extension = fakeExtension(backend.apiBase);
    pages = await startPages();
    ({ server, browser } = pages);
    files = mkdtempSync(join(tmpdir(), "vexa-ghost-evidence-"));
  });
  after(async () => {
    await pages?.close();
    await backend?.close?.();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  // The Ghost window as the shell opens it: API base and token injected,
  // the stored mode, the bridge stand-in with the given replies.
  async function openGhost({ mode = "live", prefs = null, replies = {}, size = { width: 260, height: 180 }, clock = false, permissions = false } = {}) {
    const opened = await openPage(browser);
    const { page } = opened;
    if (permissions) await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
    await page.setViewportSize(size);
    await page.addInitScript(
      ([base, token, storedMode]) => {
        window.__VEXA_API_BASE = base;
        window.__VEXA_LOCAL_TOKEN = token;
        localStorage.setItem("vexa_app_mode", storedMode);
      },
      [backend.apiBase, backend.token, mode],
    );
    // The shell's file read: trimmed path, an existing file of at most
    // 2 MiB, answered as its JSON.
    await page.exposeFunction("__readEvidenceFile", ({ path }) => {
      const p = String(path ?? "").trim();
      const info = statSync(p, { throwIfNoEntry: false });
      if (!info || !info.isFile()) throw new Error("source evidence file not found");
      if (info.size > MAX_EVIDENCE_BYTES) throw new Error("source evidence file is too large");
      return JSON.parse(readFileSync(p, "utf8"));
    });
    await installFakeShell(page, {
      label: "ghost",
      size,
      replies: { load_ghost_prefs: prefs, ...replies },
      handlers: { read_ghost_source_evidence_file: "__readEvidenceFile" },
    });
    const seen = [];
    if (clock) await page.clock.install();
    relayWithAppOrigin(page, { apiBase: backend.apiBase, pageOrigin: server.origin, seen });
    await page.goto(server.url("/ghost.html"));
    await page.waitForSelector('[data-ghost-page][data-prefs-loaded="true"]');
    return { ...opened, seen };
  }

  const contextValue = (page) => page.locator('[data-line="ctxPressure"] [data-line-value]').textContent();
  const labels = (page) => page.$$eval("[data-line] [data-line-label]", (els) => els.map((e) => e.textContent));
  const lastSave = async (page) => (await shellCalls(page, "save_ghost_prefs")).at(-1)?.args.prefs;

  const snap = async (page, name) => {
    await page.addStyleTag({ content: "html, body { background: #0b1020 !important; }" });
    await page.screenshot({ path: join(ARTIFACTS, name) });
  };

  test("reads UNKNOWN · UNKNOWN without a monitored page", async () => {
    await extension.closeAll();
    const { page, errors, close, seen } = await openGhost();
    try {
      await until(() => seen.some((r) => r.url.pathname === "/background/status"), 8000, "the first live poll");
      await until(async () => (await contextValue(page)) === "UNKNOWN · UNKNOWN", 8000, "UNKNOWN · UNKNOWN");
      assert.equal(await page.getAttribute("[data-ghost-gauge]", "data-gauge-dimmed"), "true");
      assert.deepEqual(await labels(page), ["SPEND", "TODAY", "REMAINING", "MODEL", "CONTEXT"]);
      await snap(page, "ghost-no-page.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  // Where the header's texts and the lines sit in the window: an item cut
  // by its box, outside the window or over another header item, a header
  // taller than its gauge (it would take the lines' room) and a line whose
  // bottom falls below the window are faults.
  function layoutFaults() {
    const faults = [];
    const box = (el) => el.getBoundingClientRect();
    const header = document.querySelector("[data-ghost-header]");
    const items = ["[data-sync-dot]", "[data-mode-label]", "[data-scope-badge]", "[data-profile-badge]", "[data-ghost-gauge]", "[data-quick-toggle]"]
      .map((sel) => [sel, header.querySelector(sel)])
      .filter(([, el]) => el);
    for (const [sel, el] of items) {
      const r = box(el);
      if (r.left < 0 || r.right > innerWidth || r.top < 0) faults.push(`${sel} outside the window`);
      for (const [other, o] of items) {
        const q = box(o);
        if (other > sel && Math.min(r.right, q.right) - Math.max(r.left, q.left) > 0.5 && Math.min(r.bottom, q.bottom) - Math.max(r.top, q.top) > 0.5) {
          faults.push(`${sel} over ${other}`);
        }
      }
    }
    const gauge = box(header.querySelector("[data-ghost-gauge]"));
    if (box(header).height > gauge.height + 0.5) faults.push(`header ${box(header).height}px tall beside a ${gauge.height}px gauge`);
    for (const line of document.querySelectorAll("[data-line]")) {
      if (box(line).bottom > innerHeight + 0.5) faults.push(`line ${line.dataset.line} ends at ${Math.round(box(line).bottom)}px of ${innerHeight}px`);
    }
    return faults;
  }

  const WINDOWS = [
    { name: "standard", size: { width: 260, height: 180 }, prefs: {} },
    { name: "compact", size: { width: 204, height: 136 }, prefs: { compactGhost: true } },
  ];

  test("shows its longest header texts and every line whole in both window sizes", async () => {
    // The longest mode label, fixed scope name and profile token; showcase's
    // model lines ("Claude Opus 5.5 · WEB") can be wider than their column.
    const prefs = { scopeAppMode: "showcase", scope: "project", projectScopeMode: "all", handoffThresholdProfile: "context_dumpster" };
    for (const { name, size, prefs: density } of WINDOWS) {
      const { page, errors, close } = await openGhost({ mode: "showcase", size, prefs: { ...prefs, ...density } });
      try {
        await until(async () => (await page.locator('[data-line="sharedModel"] [data-line-value]').textContent()) !== "—", 8000, "a showcase model");
        assert.equal(await page.locator("[data-scope-badge]").textContent(), "PROJECT · ALL PROJECTS");
        assert.equal(await page.locator("[data-profile-badge]").textContent(), "DUMPSTER");
        assert.equal(await page.locator("[data-value-rows]").count(), 0, `${name}: no value is held`);
        await snap(page, `ghost-header-${name}.png`);
        assert.deepEqual(await page.evaluate(findViewFaults, { emojiFamily: "Vexa Emoji" }), [], name);
        assert.deepEqual(await page.evaluate(layoutFaults), [], name);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    }
  });

  // A title that wraps once fits with the other four lines; a longer one is
  // held to two rows, its full text in the value's own title.
  const TITLES = [
    { title: "Weekend trip planning", held: false },
    { title: "Quarterly infrastructure migration plan for the data platform team", held: true },
  ];

  test("wraps a page title longer than its column, holding a very long one to two rows, every line in the window", async () => {
    const prefs = { scopeAppMode: "live", preset: "context", overviewLines: ["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"] };
    for (const { title, held } of TITLES) {
      await extension.closeAll();
      await extension.report(chatTab("tab-1", "abc-123", { title }));
      for (const { name, size, prefs: density } of WINDOWS) {
        const { page, errors, close } = await openGhost({ size, prefs: { ...prefs, ...density } });
        const label = `${name}, ${title}`;
        try {
          const value = page.locator('[data-line="ctxState"] [data-line-value]');
          await until(async () => (await value.textContent()).startsWith(title), 10000, "the page line");
          assert.equal(await value.textContent(), `${title} · /c/abc-123`);
          const [height, rowHeight] = await value.evaluate((el) => [el.getBoundingClientRect().height, Number.parseFloat(getComputedStyle(el).lineHeight)]);
          assert.equal(Math.round(height / rowHeight), 2, `${label}: two rows`);
          assert.equal(await value.getAttribute("data-value-rows"), held ? "2" : null, label);
          assert.equal(await value.getAttribute("title"), held ? `${title} · /c/abc-123` : null, label);
          await snap(page, `ghost-page-line-${name}-${held ? "held" : "wrapped"}.png`);
          assert.deepEqual(await page.evaluate(findViewFaults, { emojiFamily: "Vexa Emoji" }), [], label);
          assert.deepEqual(await page.evaluate(layoutFaults), [], label);
          assert.deepEqual(errors, []);
        } finally {
          await close();
        }
      }
    }
  });

  test("cuts a project name longer than the scope badge's 132 px and names it in full in the title", async () => {
    const project = "Quarterly Infrastructure Migration";
    const prefs = { scopeAppMode: "live", scope: "project", projectScopeMode: "manual", projectName: project };
    for (const { name, size, prefs: density } of WINDOWS) {
      const replies = { load_provider_state: { projects: { [project]: { active: true } } } };
      const { page, errors, close } = await openGhost({ size, prefs: { ...prefs, ...density }, replies });
      try {
        const badge = page.locator("[data-scope-badge]");
        await until(async () => (await badge.textContent()) === `MANUAL · ${project}`, 8000, "the manual project badge");
        const [box, text] = await badge.evaluate((el) => [el.clientWidth, el.scrollWidth]);
        assert.equal(box, 132, `${name}: the badge keeps its 132 px`);
        assert.ok(text > box, `${name}: the name is cut`);
        assert.ok((await badge.getAttribute("title")).startsWith(`${project} in LIVE. Manually selected;`));
        assert.deepEqual(await page.evaluate(layoutFaults), [], name);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    }
  });

  test("shows HANDOFF SOON ≥62% for a 0.62 lower bound and expands the line after a page change", async () => {
    await extension.closeAll();
    await extension.report(chatTab("tab-1", "abc-123", { title: "Trip plan", pressure: lowerBoundPressure("abc-123", 0.62) }));
    const { page, errors, close } = await openGhost();
    try {
      await until(async () => (await contextValue(page)) === "HANDOFF SOON ≥62%", 10000, "HANDOFF SOON ≥62%");
      const title = await page.getAttribute('[data-line="ctxPressure"]', "title");
      assert.ok(title.startsWith("Evidence: source-limited. Operational handoff guidance: HANDOFF SOON."), title);
      assert.equal(await page.getAttribute("[data-ghost-gauge]", "data-gauge-ratio"), "0.620");
      await snap(page, "ghost-handoff-soon.png");

      // The user moves to another thread: the line spells out the new page.
      await extension.report(chatTab("tab-1", "abc-123", { focused: false, pressure: lowerBoundPressure("abc-123", 0.62) }));
      await extension.report(chatTab("tab-2", "def-456", { title: "Tax questions" }));
      const value = page.locator('[data-line="ctxPressure"] [data-line-value]');
      const expanded = await until(
        async () => {
          const text = await contextValue(page);
          if (!text.includes(" · SELECTED · Tax questions · chatgpt.com · ")) return null;
          return {
            text,
            rows: await value.getAttribute("data-value-rows"),
            title: await value.getAttribute("title"),
            faults: await page.evaluate(layoutFaults),
          };
        },
        10000,
        "the expanded CONTEXT line",
      );
      const full = "ChatGPT · UNKNOWN · SELECTED · Tax questions · chatgpt.com · PRESS UNKNOWN";
      // Four rows would run past the window's edge: two show, the rest is in its title.
      assert.deepEqual(expanded, { text: full, rows: "2", title: full, faults: [] });
      await until(async () => (await contextValue(page)) === "ChatGPT · UNKNOWN", 8000, "the line back to its short form");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("cycles the presets from the lines and saves each", async () => {
    const { page, errors, close } = await openGhost();
    try {
      const lines = page.locator("[data-ghost-lines]");
      assert.equal(
        await lines.getAttribute("title"),
        "Preset: BALANCED — Spend, today, remaining, active source + model, context pressure. Click to cycle presets.",
      );
      assert.equal(await lines.getAttribute("aria-label"), "BALANCED display. Press Enter or Space to show API.");
      await lines.click();
      assert.deepEqual(await labels(page), ["SPEND", "TODAY", "API MODEL", "RPM", "LATENCY"]);
      await lines.click();
      assert.deepEqual(await labels(page), ["CONTEXT", "PAGE", "USE", "READY", "EVIDENCE"]);
      await snap(page, "ghost-context-preset.png");
      await lines.focus();
      await page.keyboard.press("Enter");
      await page.waitForSelector("[data-agent-rows]");
      assert.equal(await page.locator("[data-quota-row]").count(), 4);
      assert.equal((await lastSave(page)).preset, "agent");
      await page.keyboard.press(" ");
      assert.deepEqual(await labels(page), ["SPEND", "TODAY", "REMAINING", "MODEL", "CONTEXT"]);
      const saved = await lastSave(page);
      assert.equal(saved.preset, "balanced");
      assert.deepEqual(saved.overviewLines, ["spend", "today", "budget", "sharedModel", "ctxPressure"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("refuses to remove the last metric line or add a sixth", async () => {
    const { page, errors, close } = await openGhost();
    try {
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="more-options"]');
      assert.equal(await page.locator('[data-menu-item="line-rpm"]').isDisabled(), true, "a sixth line is refused");
      for (const kind of ["spend", "today", "budget", "sharedModel"]) await page.click(`[data-menu-item="line-${kind}"]`);
      assert.deepEqual(await labels(page), ["CONTEXT"]);
      await page.click('[data-menu-item="line-ctxPressure"]');
      assert.deepEqual(await labels(page), ["CONTEXT"], "the last line stays");
      assert.deepEqual((await lastSave(page)).overviewLines, ["ctxPressure"]);
      await page.click('[data-menu-item="line-rpm"]');
      assert.deepEqual(await labels(page), ["CONTEXT", "RPM"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("cycles the gauge modes with their titles", async () => {
    const { page, errors, close } = await openGhost();
    try {
      const gauge = page.locator("[data-ghost-gauge]");
      const expected = [
        ["globalBudgetUsed", "Monthly budget used unavailable. Neutral: no reliable ratio is available."],
        ["projectBudgetUsed", "Project budget used unavailable. Neutral: no reliable ratio is available."],
        ["off", "Gauge off"],
      ];
      for (const [mode, title] of expected) {
        await gauge.click();
        assert.equal(await gauge.getAttribute("data-ghost-gauge"), mode);
        assert.equal(await gauge.getAttribute("title"), title);
        assert.equal((await lastSave(page)).gaugeMode, mode);
      }
      await gauge.click();
      assert.equal(await gauge.getAttribute("data-ghost-gauge"), "contextPressure");
      assert.deepEqual(await shellCalls(page, "window.startDragging"), [], "the gauge keeps its press to itself");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("shows the menu texts and hides through the shell", async () => {
    const { page, errors, close } = await openGhost();
    try {
      await page.click("[data-ghost-lines]", { button: "right" });
      const menu = page.locator("[data-ghost-menu]");
      assert.ok((await menu.textContent()).startsWith("RIGHT-CLICK AGAIN TO CLOSE"));
      assert.deepEqual(await page.$$eval("[data-menu-section]", (els) => els.map((e) => e.getAttribute("data-menu-section"))), [
        "SCOPE",
        "WORKFLOW",
        "LAYOUT",
        "MODULES",
        "HANDOFF PROFILE",
        "PRESET",
        "METRICS",
        "PRESENCE",
      ]);
      const item = (id) => page.locator(`[data-menu-item="${id}"]`);
      assert.equal(
        await item("COMPACT GHOST").getAttribute("title"),
        "A smaller Ghost: narrower window, tighter spacing, smaller ring and type. Same readings, actions and tooltips. Toggle off here to return to the standard size.",
      );
      assert.equal(await item("profile-aggressive").textContent(), "EARLY HANDOFF");
      assert.equal(await item("profile-context_dumpster").getAttribute("title"), "Hotter operation with all truth qualifiers preserved.");
      assert.equal(await item("preset-dev").getAttribute("title"), "Dev internals: identity, signal, score, reason, raw state.");
      assert.equal(
        await item("diagnostics").getAttribute("title"),
        "Proof and evidence diagnostics. These are developer-facing tools, not part of normal Ghost use.",
      );
      assert.equal(await item("restore").textContent(), "↻ RESTORE DEFAULTS");
      assert.ok((await menu.textContent()).endsWith("HIDE GHOSTCtrl+Shift+G"));
      await item("PROJECT").click();
      await item("project-picker").click();
      assert.equal(
        await item("project-auto").getAttribute("title"),
        "Follow the provider page: when its project identity exactly matches a configured Vexa project, Ghost scopes to it; otherwise Ghost shows Overview.",
      );
      assert.equal(await page.locator("[data-project-picker]").textContent(), "AUTONO PROJECTALL PROJECTSNo projects available");
      await snap(page, "ghost-menu.png");
      await item("hide").click();
      assert.equal((await shellCalls(page, "hide_ghost_window_cmd")).length, 1);
      assert.equal(await menu.count(), 0, "hiding closes the menu");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("restores stored preferences through the bridge and saves every key", async () => {
    const stored = {
      scopeAppMode: "live",
      preset: "context",
      compactGhost: true,
      gaugeMode: "off",
      handoffThresholdProfile: "aggressive",
      showProfileBadge: true,
      overviewLines: ["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"],
      position: { x: 10, y: 20 },
    };
    const { page, errors, close } = await openGhost({ prefs: stored, size: { width: 204, height: 136 } });
    try {
      assert.equal(await page.getAttribute("[data-ghost-page]", "data-ghost-compact"), "true");
      assert.deepEqual(await labels(page), ["CONTEXT", "PAGE", "USE", "READY", "EVIDENCE"]);
      assert.equal(await page.locator("[data-profile-badge]").textContent(), "EARLY");
      assert.deepEqual((await shellCalls(page, "window.setSize")).at(-1).args, { width: 204, height: 136 });
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="QUIET GHOST"]');
      const saved = await lastSave(page);
      assert.deepEqual(Object.keys(saved), [
        "scope",
        "preset",
        "gaugeMode",
        "handoffThresholdProfile",
        "showProfileBadge",
        "quietGhost",
        "compactGhost",
        "projectScopeMode",
        "projectName",
        "scopeAppMode",
        "ornamentalMotion",
        "overviewLines",
        "projectLines",
      ]);
      assert.equal(saved.quietGhost, true);
      assert.equal(saved.compactGhost, true);
      assert.equal(saved.scopeAppMode, "live");
      await snap(page, "ghost-compact.png");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("attaches export evidence from a real file and refuses a mismatch and a bad path", async () => {
    await extension.closeAll();
    await extension.report(chatTab("tab-9", "abc-123", { title: "Trip plan" }));
    const good = join(files, "good.json");
    const other = join(files, "other.json");
    const match = { conversation_id: "abc-123", title: "Trip plan", message_count: 40, char_count: 120000, word_count: 21000, rough_token_estimate: 30500 };
    writeFileSync(good, JSON.stringify(match));
    writeFileSync(other, JSON.stringify({ ...match, conversation_id: "zzz-999" }));
    const { page, errors, close } = await openGhost();
    try {
      await until(async () => (await contextValue(page)).startsWith("ChatGPT"), 10000, "the monitored page");
      // The toast as it stands now (null when none), without waiting for one.
      const toast = () => page.evaluate(() => document.querySelector("[data-ghost-toast]")?.textContent ?? null);
      const attachWith = async (answer) => {
        page.once("dialog", (dialog) => {
          assert.equal(dialog.message(), "Source evidence JSON path");
          assert.equal(dialog.defaultValue(), "/tmp/ghost-source-evidence.json");
          void (answer === null ? dialog.dismiss() : dialog.accept(answer));
        });
        // The menu closes in the same turn as the click, so the action's
        // feedback is never hidden behind it, however slow the machine.
        await page.click("[data-ghost-lines]", { button: "right" });
        await page.click('[data-menu-item="diagnostics"]');
        await page.evaluate(() => {
          document.querySelector('[data-menu-item="ATTACH CHATGPT EXPORT EVIDENCE"]').click();
          document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
        });
      };

      await attachWith(other);
      await until(async () => (await toast())?.startsWith("SOURCE EVIDENCE MISMATCH · SRC zzz-999 · CUR abc-123"), 5000, "the mismatch toast");
      assert.equal((await shellCalls(page, "save_ghost_source_evidence")).length, 0, "nothing stored");

      await attachWith("C:\\exports\\a.json");
      await until(async () => (await toast()) === "INVALID SOURCE EVIDENCE", 5000, "the invalid-path toast");
      await attachWith(null);
      await until(async () => (await toast()) === "COPY PATH THEN ATTACH", 5000, "the missing-path toast");
      await attachWith(join(files, "missing.json"));
      await until(async () => (await toast()) === "INVALID SOURCE EVIDENCE", 5000, "the unreadable-file toast");

      await attachWith(`  ${good}  `);
      await until(async () => (await toast()) === "SOURCE EVIDENCE ATTACHED", 5000, "the attached toast");
      const saves = await shellCalls(page, "save_ghost_source_evidence");
      assert.equal(saves.length, 1);
      assert.deepEqual(Object.keys(saves[0].args.store.records), ["chatgpt|chatgpt.com|abc-123"]);
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="diagnostics"]');
      assert.equal(await page.locator("[data-export-label]").textContent(), "EXPORT HIST 30.5K TOK");
      await page.click('[data-menu-item="CLEAR CHATGPT EXPORT EVIDENCE"]');
      assert.deepEqual((await shellCalls(page, "save_ghost_source_evidence")).at(-1).args.store.records, {});
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("copies a context proof without token, query or page text", async () => {
    await extension.closeAll();
    const tab = chatTab("tab-5", "abc-123", { pressure: { ...lowerBoundPressure("abc-123", 0.4), detail: "secret transcript words" } });
    await extension.report({ ...tab, transcript: "secret transcript words" });
    const { page, errors, close } = await openGhost({ permissions: true });
    try {
      await until(async () => (await contextValue(page)).startsWith("ChatGPT · WATCH"), 10000, "the monitored page");
      await page.click("[data-ghost-lines]", { button: "right" });
      await page.click('[data-menu-item="diagnostics"]');
      await page.click('[data-menu-item="COPY CONTEXT PROOF SNAPSHOT"]');
      await page.waitForSelector("[data-proof-status]");
      assert.equal(await page.locator("[data-proof-status]").textContent(), "CTX PROOF COPIED");
      const text = await page.evaluate(() => navigator.clipboard.readText());
      assert.ok(text.startsWith("Ghost CTX Proof Snapshot\nMode: live\nPage: ChatGPT · Thread abc-123\n"), text.slice(0, 200));
      assert.ok(text.includes("\nJSON:\n{"));
      for (const forbidden of [backend.token, "secret", "transcript words", "_vexa_ctx_ts=", "#frag"])
        assert.ok(!text.includes(forbidden), `proof holds ${forbidden}`);
      await page.mouse.click(5, 5);
      assert.match(await page.locator("[data-ghost-toast]").textContent(), /^CONTEXT PROOF SNAPSHOT COPIEDCTX WATCH · SELECTED\/HEALTHY/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("polls the showcase status every 3 s with its headers, and runs no poll of its own in live", async () => {
    const showcase = await openGhost({ mode: "showcase", clock: true });
    try {
      const statusPolls = () => showcase.seen.filter((r) => r.url.pathname === "/background/status");
      await until(() => statusPolls().length >= 1, 5000, "the first showcase status poll");
      const first = statusPolls()[0];
      assert.equal(first.url.searchParams.get("mode"), "showcase");
      assert.ok(/^\d+$/.test(first.url.searchParams.get("_vexa_ctx_ts")));
      assert.equal(first.headers["x-vexa-mode"], "showcase");
      assert.equal(first.headers["cache-control"], "no-cache");
      assert.equal(first.headers.pragma, "no-cache");
      const before = statusPolls().length;
      await showcase.page.clock.runFor(3000);
      await until(() => statusPolls().length === before + 1, 5000, "one more poll after 3 s");
      await showcase.page.clock.runFor(9000);
      await until(() => statusPolls().length === before + 4, 5000, "a poll every 3 s");
      assert.equal(showcase.seen.filter((r) => r.url.pathname === "/stats").length, 0, "no live poll in showcase");
      assert.equal(await contextValue(showcase.page), "UNKNOWN · UNKNOWN", "live pages never show in showcase");
      assert.deepEqual(showcase.errors, []);
    } finally {
      await showcase.close();
    }

    const live = await openGhost({ mode: "live" });
    try {
      await until(() => live.seen.filter((r) => r.url.pathname === "/stats").length >= 2, 10000, "two live polls");
      const status = live.seen.filter((r) => r.url.pathname === "/background/status");
      assert.ok(
        status.every((r) => r.url.searchParams.get("mode") === "live"),
        "only the live poll asks for the status",
      );
      assert.ok(status.length <= live.seen.filter((r) => r.url.pathname === "/stats" && r.url.searchParams.get("source") === "live").length);
    } finally {
      await live.close();
    }
  });
});

describe("Ghost page lifetime", { skip: bundleSkip ?? false }, () => {
  let probe;
  before(async () => {
    probe = await startProbe("tests/browser/ghost-probe.ts", "ghost");
  });
  after(async () => {
    await probe?.close();
  });

  test("leaves no timer, listener or poll running after it unmounts", async () => {
    const { page, errors, close } = await openPage(probe.browser);
    try {
      await page.clock.install();
      await page.addInitScript(() => {
        window.__VEXA_API_BASE = "http://127.0.0.1:9";
        localStorage.setItem("vexa_app_mode", "showcase");
        const live = new Set();
        window.__liveIntervals = live;
        const set = window.setInterval.bind(window);
        const clear = window.clearInterval.bind(window);
        window.setInterval = (fn, ms, ...rest) => {
          const id = set(fn, ms, ...rest);
          live.add(id);
          return id;
        };
        window.clearInterval = (id) => {
          live.delete(id);
          clear(id);
        };
        let fetches = 0;
        const realFetch = window.fetch.bind(window);
        window.__fetchCount = () => fetches;
        window.fetch = (...args) => {
          fetches += 1;
          return realFetch(...args);
        };
      });
      await page.route("http://127.0.0.1:9/**", (route) =>
        route.fulfill({
          status: 200,
          contentType: "application/json",
          headers: { "access-control-allow-origin": "*" },
          body: JSON.stringify({ context_gauge: null }),
        }),
      );
      await page.goto(probe.server.url("/index.html"));
      await page.waitForSelector("[data-ghost-page]");
      await page.clock.runFor(6500);
      assert.ok((await page.evaluate(() => window.__fetchCount())) >= 2, "the showcase poll ran");
      assert.ok((await page.evaluate(() => window.__liveIntervals.size)) > 0, "intervals ran while mounted");
      await page.evaluate(() => window.__unmountGhost());
      assert.equal(await page.evaluate(() => window.__liveIntervals.size), 0, "every interval was cleared");
      const fetches = await page.evaluate(() => window.__fetchCount());
      await page.clock.runFor(20000);
      assert.equal(await page.evaluate(() => window.__fetchCount()), fetches, "no request after unmount");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
