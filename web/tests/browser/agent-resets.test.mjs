// The top bar's AGENT RESETS widget in a real browser against the real
// backend: Auto shows the nearest grounded window from agent usage files in
// a temporary folder; the popover pins a slot to a manual tracker, which
// START and STOP drive; pins survive a reload and AUTO returns the slot.
// Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { agentUsageFiles } from "./support/agent-usage-files.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { until } from "./support/until.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# agent resets browser tests skipped: ${bundleSkip}`);

describe("agent resets widget against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp({ sources: { agent_usage: agentUsageFiles({ codex: false }) } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
  });

  test("Auto, a pinned manual timer started and stopped, the popover, and pins kept over a reload", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openApp();
    try {
      const widget = page.getByTestId("agent-resets");
      const session = widget.locator(".ar-row").first();
      // Auto: the grounded five-hour window of Claude Code, 30 % used.
      await session.getByText("30% used").waitFor({ timeout: 15000 });
      assert.match(await session.innerText(), /CONNECTED[\s\S]*CLAUDE/);
      assert.doesNotMatch(await widget.locator(".ar-head").innerText(), /PINNED/);

      await widget.getByRole("button", { name: "Configure reset slots" }).click();
      const popover = page.getByRole("dialog", { name: "Agent reset slot sources" });
      await popover.waitFor();
      await page.screenshot({ path: join(RESULTS, "agent-resets-popover.png") });
      const sessionChoice = popover.locator(".ar-choice").first();
      const pin = sessionChoice.locator('button[title^="Pin "]').first();
      const pinTitle = await pin.getAttribute("title");
      await pin.click();
      assert.equal(await pin.getAttribute("aria-pressed"), "true");
      await page.keyboard.press("Escape");
      await popover.waitFor({ state: "detached" });

      // Pinned: an idle manual timer offers START; START runs it, STOP ends it.
      await widget.locator(".ar-head").getByText("AGENT RESETS · PINNED").waitFor();
      assert.equal(await session.getAttribute("data-kind"), "manual");
      await session.getByRole("button", { name: /^START / }).click();
      await session.getByRole("button", { name: "STOP" }).waitFor();
      assert.match(await session.locator("strong").innerText(), /\d/);
      const running = await page.evaluate(() => JSON.parse(localStorage.getItem("vexa_agent_reset_trackers_v1")));
      assert.ok(
        running.trackers.some((tr) => tr.session?.resetAt),
        "the tracker's five-hour window runs",
      );
      await session.getByRole("button", { name: "STOP" }).click();
      await session.getByRole("button", { name: /^START / }).waitFor();

      // The pin is kept over a reload; AUTO returns the slot to the grounded window.
      const pins = await page.evaluate(() => localStorage.getItem("vexa_agent_topstrip_pin_v1"));
      assert.doesNotMatch(pins, /"session":"auto"/);
      await page.reload({ waitUntil: "load" });
      await widget.locator(".ar-head").getByText("AGENT RESETS · PINNED").waitFor({ timeout: 15000 });
      await widget.getByRole("button", { name: "Configure reset slots" }).click();
      await popover.waitFor();
      assert.equal(await popover.locator(`button[title="${pinTitle}"]`).first().getAttribute("aria-pressed"), "true");
      await popover.locator(".ar-choice").first().getByRole("button", { name: "AUTO" }).click();
      await page.mouse.click(5, 995);
      await popover.waitFor({ state: "detached" });
      await until(async () => !/PINNED/.test(await widget.locator(".ar-head").innerText()), 5000, "the slot back on Auto");
      await session.getByText("30% used").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
