// The Billing view and the Mission Control Guide in a real browser against
// the real backend, with traffic recorded by the capture proxy from a fake
// provider on loopback: the bill equal to the stored rows, the provenance
// lines, a day with an unknown cost, the RAW CSV download, COPY REPORT's
// clipboard text, the printed report (print media, read back from the PDF),
// the showcase's seeded plans; the guide's texts in every mode, its silence
// and its narrow layout. Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing, twoFramesDrawn } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock, PAGE_CLOCK_MARK, runPageTimersFor } from "./support/page-clock.mjs";
import { answerWithUsage, startFakeUpstream } from "../sdk/support/fake-upstream.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const PROJECT = '<img src=x onerror="window.__injected=1">Acme & Co';

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# billing browser tests skipped: ${bundleSkip}`);

function localDay(d = new Date()) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

describe("billing against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let provider;
  let openaiCost = 0;

  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    provider = await startFakeUpstream();
    provider.answer(answerWithUsage);
    app = await startLiveApp({ sources: { proxy_upstreams: { openai: `${provider.base}/v1`, anthropic: provider.base } } });
    if (app.skip) return;
    // Two priced OpenAI calls and one Anthropic call of a model without a
    // price, so today's Anthropic cost is unknown.
    const calls = [
      [
        "/proxy/openai/v1/chat/completions",
        { authorization: "Bearer sk-test" },
        { model: "gpt-4o", max_tokens: 400, messages: [{ role: "user", content: "hi" }] },
      ],
      [
        "/proxy/openai/v1/chat/completions",
        { authorization: "Bearer sk-test" },
        { model: "gpt-4o-mini", max_tokens: 100, messages: [{ role: "user", content: "hi" }] },
      ],
      [
        "/proxy/anthropic/v1/messages",
        { "x-api-key": "sk-test", "anthropic-version": "2023-06-01" },
        { model: "vexa-unpriced-model", max_tokens: 50, messages: [{ role: "user", content: "hi" }] },
      ],
    ];
    for (const [path, headers, body] of calls) {
      const res = await fetch(`${app.backend.apiBase}${path}`, {
        method: "POST",
        headers: { "content-type": "application/json", ...headers },
        body: JSON.stringify(body),
      });
      assert.equal(res.status, 200, `${path}: ${await res.text()}`);
    }
    const deadline = Date.now() + 10000;
    while ((await (await app.api("/stats?source=live")).json()).total_requests !== 3) {
      assert.ok(Date.now() < deadline, "three stored rows");
      await new Promise((r) => setTimeout(r, 100));
    }
    const { entries } = await (await app.api("/replay/recent?count=10")).json();
    const anthropic = entries.filter((e) => e.provider === "anthropic");
    assert.deepEqual(
      anthropic.map((e) => e.cost),
      [null],
      "the unpriced model's cost is unknown",
    );
    openaiCost = entries.filter((e) => e.provider === "openai").reduce((s, e) => s + e.cost, 0);
    assert.ok(openaiCost > 0);
  });

  after(async () => {
    await app?.close();
    await provider?.close();
  });

  // The live store with one project whose name is markup, before the page loads.
  async function withProject(page) {
    await page.addInitScript((name) => {
      if (sessionStorage.getItem("vexa-billing-project")) return;
      sessionStorage.setItem("vexa-billing-project", "1");
      localStorage.setItem("vexa_provider_live", JSON.stringify({ projects: { [name]: { providers: { openai: { cost: 0.0001 } }, spent: 0 } } }));
    }, PROJECT);
  }

  test("bills the stored rows, names their provenance and marks the unknown day", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("billing");
    const { page } = session;
    try {
      await page.getByText("BILLING COMMAND CENTER").waitFor();
      const bill = page.locator(".billing-card", { hasText: "CURRENT BILL" }).locator("strong");
      const expected = `≥$${openaiCost.toFixed(4)}`;
      await page.waitForFunction((want) => document.querySelector(".billing-card strong")?.textContent === want, expected);
      assert.equal(await bill.textContent(), expected);
      const box = page.locator(".billing-provenance");
      assert.match(await box.textContent(), /\[LIVE\] PROXY/);
      assert.match(
        await box.textContent(),
        new RegExp(
          `Current Billing slice shows ≥\\$${openaiCost.toFixed(4)} proxy-captured API spend\\. Zodovira/browser telemetry never appears in this API-only table\\.`,
        ),
      );
      // Today's row: Anthropic's cost is unknown, so its cell reads "—" and the total is a lower bound.
      const today = page.locator(".billing-table tbody tr", { hasText: localDay() });
      const heads = await page.locator(".billing-table thead th").allTextContents();
      const cells = await today.locator("td").allTextContents();
      assert.equal(cells[heads.indexOf("TOTAL")], expected);
      assert.equal(cells[heads.indexOf("Anthropic")], "—");
      assert.equal(cells[heads.indexOf("OpenAI")], `$${openaiCost.toFixed(4)}`);
      // Google is active by default but has no key and no rows: its chip
      // claims no set-up.
      assert.equal(await page.locator(".billing-chip", { hasText: "Google" }).locator("small").textContent(), "No spend in view");
      await page.screenshot({ path: join(RESULTS, "billing-live-api.png"), fullPage: true });
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test("downloads the CSV of the slice and copies its Markdown", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("billing");
    const { page } = session;
    try {
      await page.waitForFunction(() => document.querySelector(".billing-card strong")?.textContent?.startsWith("≥$"));
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "📊 RAW CSV" }).click()]);
      assert.equal(download.suggestedFilename(), "vexa-billing-api-thisMonth.csv");
      const bytes = readFileSync(await download.path());
      const text = bytes.toString("utf8");
      const lines = text.split("\n");
      assert.equal(lines[0], "# VEXA-MONITOR BILLING REPORT");
      assert.deepEqual(lines.slice(1, 4), ["# Mode: LIVE", "# Source: API", "# Live API Provenance: [LIVE] PROXY"]);
      assert.ok(lines.includes(`Total spend (USD),>=${openaiCost.toFixed(4)}`), text);
      const header = lines.find((l) => l.startsWith("Date,Total (USD),"));
      assert.match(
        header,
        /^Date,Total \(USD\),Cumulative \(USD\),Day Delta \(USD\),.*OpenAI.*Anthropic|^Date,Total \(USD\),Cumulative \(USD\),Day Delta \(USD\),.*Anthropic.*OpenAI/,
      );
      const names = header.split(",");
      const row = lines.find((l) => l.startsWith(`${localDay()},`)).split(",");
      assert.deepEqual(row.slice(0, 4), [localDay(), `>=${openaiCost.toFixed(4)}`, `>=${openaiCost.toFixed(4)}`, "unknown"]);
      assert.equal(row[names.indexOf("OpenAI")], openaiCost.toFixed(4));
      assert.equal(row[names.indexOf("Anthropic")], "unknown");
      assert.equal(lines.at(-1), `# Current Billing slice shows ≥$${openaiCost.toFixed(4)} proxy-captured API spend.`);
      assert.notEqual(bytes[0], 0xef, "no byte-order mark");

      await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: app.server.origin });
      await page.getByRole("button", { name: "📋 COPY REPORT" }).click();
      await page.getByRole("button", { name: "✓ COPIED" }).waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      const md = copied.split("\n");
      assert.deepEqual(md.slice(0, 4), ["# VEXA-MONITOR BILLING REPORT", "- **Mode:** LIVE", "- **Source:** API", "- **Live API Provenance:** [LIVE] PROXY"]);
      assert.ok(md.includes(`- **Total spend (USD):** >=${openaiCost.toFixed(4)}`), copied);
      assert.ok(
        md.some((l) => l.startsWith(`| ${localDay()} | >=${openaiCost.toFixed(4)} |`)),
        copied,
      );
      await page.getByRole("button", { name: "📋 COPY REPORT" }).waitFor({ timeout: 4000 });
    } finally {
      await session.close();
    }
  });

  test("prints the report with a markup project name as text", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openApp();
    const { page } = session;
    try {
      await withProject(page);
      await page.reload({ waitUntil: "load" });
      await page.locator('.vexa-sidebar button[data-view="billing"]').click();
      await page.getByText("BILLING COMMAND CENTER").waitFor();
      await page.locator(".billing-picker > button").click();
      await page.locator(".billing-picker li button", { hasText: "Acme & Co" }).click();
      await page.getByText("PROJECT LOCKED").waitFor();
      // The print dialog is the browser's; here the request is only recorded.
      await page.evaluate(() => {
        window.print = () => {
          window.__printTitle = document.title;
        };
      });
      await page.getByRole("button", { name: "📄 PDF" }).click();
      await page.waitForFunction(() => window.__printTitle !== undefined);
      assert.equal(await page.evaluate(() => window.__printTitle), "Billing Report");
      await page.emulateMedia({ media: "print" });
      const report = page.locator(".billing-print");
      assert.equal(await report.locator("h1").textContent(), "VEXA-MONITOR BILLING REPORT");
      assert.ok((await report.textContent()).includes(`Project: ${PROJECT} (estimated allocation)`));
      assert.equal(await report.locator("img").count(), 0);
      assert.equal(await page.locator("#root").isVisible(), false, "only the report prints");
      const pdf = join(RESULTS, "billing-report.pdf");
      writeFileSync(pdf, await page.pdf());
      const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
      assert.match(text, /VEXA-MONITOR BILLING REPORT/);
      assert.ok(text.includes("<img src=x"), text);
      assert.equal(await page.evaluate(() => window.__injected), undefined);
    } finally {
      await session.close();
    }
  });

  test("shows the seeded showcase plans, locked", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("billing", { mode: "showcase" });
    const { page } = session;
    try {
      await page.getByRole("tab", { name: "FRONTIER" }).click();
      const plans = page.locator(".billing-plans");
      await plans.getByText("Curated showcase plan context.").waitFor();
      const locked = plans.getByRole("button", { name: "🔒 SHOWCASE PLANS LOCKED" });
      assert.equal(await locked.isDisabled(), true);
      assert.equal(await plans.getByRole("button", { name: "⚙ MANAGE PLANS" }).count(), 0);
      const items = await plans.locator("li").allTextContents();
      for (const label of ["Max 5x ($100)", "Plus ($20)", "Google AI Pro ($19.99)"])
        assert.ok(
          items.some((i) => i.includes(label)),
          `${label} in ${items}`,
        );
      await page.screenshot({ path: join(RESULTS, "billing-showcase-frontier.png"), fullPage: true });
      // The demo series names its days "Mon D": read as this year's days, they fill the month.
      await page.getByRole("tab", { name: "API" }).click();
      const bill = await page.locator(".billing-card", { hasText: "CURRENT BILL" }).locator("strong").textContent();
      assert.match(bill, /^\$\d+\.\d{4}$/);
      assert.ok((await page.locator(".billing-table tbody tr").count()) >= 1);
      await page.getByRole("tab", { name: "COMBINED" }).click();
      await page.getByText("COMBINED SUMMARY · COMBINED").waitFor();
      assert.equal(await page.locator(".billing-card span").first().textContent(), "API SPEND (BILLED)");
      await page.screenshot({ path: join(RESULTS, "billing-showcase-combined.png"), fullPage: true });
    } finally {
      await session.close();
    }
  });
});

describe("billing on a fresh install", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    app = await startLiveApp();
  });
  after(async () => {
    await app?.close();
  });

  // With no stored row, no day of any period has a known cost: the API
  // slice is its empty state, never a table of $0.0000 days, and no card
  // claims a bill of $0.
  test("every API period shows the empty state and no $0 figure", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("billing");
    const { page } = session;
    try {
      await page.getByText("BILLING COMMAND CENTER").waitFor();
      for (const period of ["THIS MONTH", "LAST 7 DAYS", "LAST 30 DAYS"]) {
        await page.locator(".billing-periods button", { hasText: period }).click();
        await page.locator(".billing-periods button.active", { hasText: period }).waitFor();
        await page.locator(".billing-empty").waitFor();
        assert.equal(await page.locator(".billing-preview .billing-table tbody tr").count(), 0, period);
        assert.match(await page.locator(".billing-empty").textContent(), /^No live API spend is stored for this view yet\./, period);
        assert.deepEqual(await page.locator(".billing-card strong").allTextContents(), ["—", "—", "—"], period);
      }
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });
});

describe("mission control guide", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp();
  });
  after(async () => {
    await app?.close();
  });

  const TEXTS = [
    "MISSION CONTROL GUIDE",
    "OPERATOR BRIEF",
    "READ THIS LITERALLY",
    "FIRST 90 SECONDS",
    "TELEMETRY CLASSES",
    "Zodovira coverage is limited to supported browser chat surfaces: the ChatGPT, Claude, Gemini and Google AI Studio web apps.",
    "CLOSING VS QUITTING",
    "TRAY MENU · QUIT",
    "Hides the main window to the system tray.",
    "Once loaded, the local backend notices within a second that Vexa is gone.",
    "Start at login is off unless you turn it on",
    "PAGE MAP",
    "IN-APP HUD",
    "SETUP + READINESS",
    "TRUST SIGNALS",
    "NOTIFICATION NOT READY",
  ];

  for (const mode of ["live", "showcase", "sandbox"]) {
    test(`reads the same in ${mode} and asks nothing of the backend`, async (t) => {
      if (app.skip) return t.skip(app.skip);
      const seen = [];
      const session = await app.openView("mission_guide", { mode, seen, beforeLoad: installPageClock });
      const { page } = session;
      try {
        const guide = page.locator(".mission-guide-view");
        await guide.waitFor();
        const before = new Set(seen.map((s) => new URL(s.url ?? s, "http://x").pathname));
        const text = await guide.innerText();
        for (const want of TEXTS) assert.ok(text.includes(want), `${want} (${mode})`);
        for (const banned of ["Mac", "Command+Q", "COMMAND+Q", "Dock", "App Nap"]) assert.ok(!text.includes(banned), `${banned} on the page`);
        // Only the main window's own polling runs while the guide shows (1.5 s of the page's time).
        await runPageTimersFor(page, 1500, app.backend.apiBase);
        const after = seen.map((s) => new URL(s.url ?? s, "http://x").pathname).filter((p) => !before.has(p) && p !== PAGE_CLOCK_MARK);
        assert.deepEqual(after, []);
        assert.deepEqual(session.errors, []);
      } finally {
        await session.close();
      }
    });
  }

  test("fits a narrow window, screenshots wide and narrow", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("mission_guide");
    const { page } = session;
    try {
      await page.locator(".mission-guide-view").waitFor();
      await page.screenshot({ path: join(RESULTS, "mission-guide-wide.png"), fullPage: true });
      await page.setViewportSize({ width: 600, height: 900 });
      await twoFramesDrawn(page);
      const overflow = await page.evaluate(() => {
        const el = document.querySelector(".mission-guide-view");
        const wide = [...el.querySelectorAll("*")].filter((n) => n.scrollWidth > n.clientWidth + 1 && getComputedStyle(n).overflowX !== "hidden");
        return { doc: document.documentElement.scrollWidth - document.documentElement.clientWidth, guide: el.scrollWidth - el.clientWidth, wide: wide.length };
      });
      assert.deepEqual(overflow, { doc: 0, guide: 0, wide: 0 });
      await page.screenshot({ path: join(RESULTS, "mission-guide-narrow.png"), fullPage: true });
    } finally {
      await session.close();
    }
  });
});
