// The Dashboard's Agent Ops block in a real browser against the real
// backend: where you left off following a session through the installed
// hook command (working, waiting, closed), the handoff copied, the details
// timeline, the stale notice while the service cannot be reached and the
// recovery; cards grounded from agent usage files in a temporary folder;
// manual reset windows; lanes added, edited and removed, and the draft a
// window keeps when it could not save while another window did.
// Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { gitProject } from "./support/git-project.mjs";
import { relayWithAppOrigin } from "./support/app-origin-relay.mjs";
import { agentUsageFiles } from "./support/agent-usage-files.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { installPageClock } from "./support/page-clock.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# agent ops browser tests skipped: ${bundleSkip}`);

describe("agent ops against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp({ sources: { agent_usage: agentUsageFiles() } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
  });

  const card = (page) => page.getByTestId("activity-card").first();

  test("where you left off follows a session, copies its handoff, shows details and survives an outage", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const root = gitProject({ commit: true });
    const installed = await app.api("/agent-activity/integrations", {
      method: "POST",
      body: { provider: "claude_code", project_path: root, preset: "recommended" },
    });
    assert.equal(installed.status, 200);
    const settings = JSON.parse(readFileSync(join(root, ".claude/settings.local.json"), "utf8"));
    const command = settings.hooks.SessionStart[0].hooks[0].command;
    const hook = (event) => {
      const run = spawnSync("/bin/sh", ["-c", command], {
        input: JSON.stringify({ session_id: "ops-1", cwd: root, hook_event_name: event }),
        timeout: 5000,
      });
      assert.equal(run.status, 0, event);
    };

    const { page, errors, close } = await app.openApp({ beforeLoad: installPageClock });
    try {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: app.server.origin });
      const where = page.getByTestId("where-you-left-off");
      await where.getByText("WHERE YOU LEFT OFF").waitFor();
      await page.getByTestId("activity-empty").getByText("Pick up where your agent left off").waitFor();

      hook("SessionStart");
      hook("UserPromptSubmit");
      await card(page)
        .getByTestId("activity-status")
        .filter({ hasText: /^Working$/ })
        .waitFor({ timeout: 15000 });
      assert.match(await card(page).innerText(), /your agent is working in my-site\./);

      // The agent's own note is shown as text, never as markup.
      const hookProgram = command.match(/^'([^']+)'/)[1];
      const inbox = command.match(/--inbox '([^']+)'/)[1];
      const note = spawnSync(
        hookProgram,
        ["note", "--inbox", inbox, "--session", "ops-1", "--cwd", root, "--task", "<img src=x onerror=alert(1)> login", "--left", "Write <b>tests</b>"],
        { timeout: 5000 },
      );
      assert.equal(note.status, 0);
      await card(page).getByText("<img src=x onerror=alert(1)> login").waitFor({ timeout: 15000 });
      await card(page).getByText(": Write <b>tests</b>").waitFor();
      assert.equal(await card(page).locator("img, b:text('tests')").count(), 0);

      hook("Notification");
      await card(page)
        .getByTestId("activity-status")
        .filter({ hasText: /^Waiting for you$/ })
        .waitFor({ timeout: 15000 });
      hook("SessionEnd");
      await card(page)
        .getByTestId("activity-status")
        .filter({ hasText: /^Session closed$/ })
        .waitFor({ timeout: 15000 });
      assert.match(await card(page).innerText(), /your agent ended the session in my-site\./);

      // A details load that fails offers RETRY.
      const sessions = `${app.backend.apiBase}/agent-activity/sessions/**`;
      await page.route(sessions, (route) => route.abort("connectionrefused"));
      await card(page).getByTestId("activity-details").click();
      await card(page).getByText("Details couldn't be loaded.").waitFor();
      await page.unroute(sessions);
      await card(page).getByTestId("details-retry").click();
      await card(page).getByTestId("activity-timeline").waitFor();
      await card(page).getByTestId("activity-details").click();

      // "COPIED ✓" shows for a moment on the page's clock: that clock stands
      // still while the test looks, so a slow look cannot miss it.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      await card(page).getByTestId("copy-resume").click();
      await card(page).getByText("COPIED ✓").waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `cd '${root}' && claude --resume 'ops-1'`);

      await card(page).getByTestId("copy-handoff").click();
      await card(page).getByTestId("copy-handoff").filter({ hasText: "COPIED ✓" }).waitFor();
      const handoff = await page.evaluate(() => navigator.clipboard.readText());
      assert.match(handoff, /^# <img src=x onerror=alert\(1\)> login\n\n- Project \(hook\): /);
      assert.match(handoff, /\n- Still to do \(agent says\): Write <b>tests<\/b>\n/);
      assert.match(handoff, /\nBefore continuing, verify with git the current branch, HEAD, working tree and commits\.\n$/);
      await page.clock.resume();

      await card(page).getByTestId("activity-details").click();
      const timeline = card(page).getByTestId("activity-timeline");
      await timeline.waitFor();
      const entries = await timeline.locator("li").allInnerTexts();
      assert.equal(entries.length, 5, entries.join("\n"));
      assert.match(entries[0], / · session started\s*hook$/i);
      assert.match(entries[2], / · checkpoint recorded · <img src=x onerror=alert\(1\)> login\s*agent says$/i);
      assert.match(entries[3], / · asked for you\s*hook$/i);
      assert.match(entries[4], / · session closed\s*hook$/i);
      assert.match(await card(page).getByTestId("activity-details-body").innerText(), /Session id\s+ops-1/);
      await page.screenshot({ path: join(RESULTS, "agent-ops-activity.png"), fullPage: true });

      // The service cannot be reached: the last snapshot stays, marked stale.
      await page.route(`${app.backend.apiBase}/agent-activity/overview`, (route) => route.abort("connectionrefused"));
      await page.getByTestId("activity-stale").waitFor({ timeout: 15000 });
      assert.equal(
        await page.getByTestId("activity-stale").innerText(),
        "Vexa's local service isn't reachable right now. Showing the last successful snapshot below.",
      );
      await where.getByText(/^Last updated \d+ min ago$/).waitFor();
      await card(page)
        .getByTestId("activity-status")
        .filter({ hasText: /^Session closed$/ })
        .waitFor();
      await page.unroute(`${app.backend.apiBase}/agent-activity/overview`);
      await page.getByTestId("activity-stale").waitFor({ state: "detached", timeout: 15000 });
      await where.getByText(/^Updated \d+ min ago$/).waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("cards are grounded from the usage files; manual windows start, stop and take a custom length", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openApp();
    try {
      const codex = page.locator('[data-testid="tracker-card"][data-tracker="codex"]');
      const claude = page.locator('[data-testid="tracker-card"][data-tracker="claude-code"]');
      await codex.getByTestId("cell-5H").filter({ hasText: "88% left" }).waitFor({ timeout: 20000 });
      await codex.getByTestId("cell-7D").filter({ hasText: "60% left" }).waitFor();
      await claude.getByTestId("cell-5H").filter({ hasText: "30% used" }).waitFor();
      await claude.getByTestId("cell-7D").filter({ hasText: "55% used" }).waitFor();
      const grounded = await page.getByTestId("count-grounded").innerText();
      assert.match(grounded, /^2\s*grounded$/i);

      const google = page.locator('[data-testid="tracker-card"][data-tracker="antigravity"]');
      assert.equal(await google.getByTestId("cell-5H").getAttribute("data-state"), "idle");
      await google.getByTestId("tracker-details").click();
      await google.getByText(/^No grounded local source parsed/).waitFor();
      await google.getByTestId("window-start-session").click();
      await google
        .getByTestId("window-state-session")
        .filter({ hasText: /^manual · 4h 5\dm$/ })
        .waitFor();
      assert.equal(await google.getByTestId("cell-5H").getAttribute("data-state"), "manual");
      assert.match(await google.getByTestId("cell-5H").innerText(), /MANUAL · ↻/);
      await google.getByTestId("window-stop-session").click();
      await google
        .getByTestId("window-state-session")
        .filter({ hasText: /^idle$/ })
        .waitFor();

      await google.getByTestId("window-custom-weekly").click();
      const panel = google.getByTestId("custom-weekly");
      await panel.getByText("Custom weekly window · manual").waitFor();
      assert.equal(await panel.getByTestId("custom-start-weekly").isDisabled(), true);
      await panel.getByRole("button", { name: "2d" }).click();
      await panel.getByLabel("hours").fill("30");
      assert.equal(await panel.getByLabel("hours").inputValue(), "23");
      await panel.getByTestId("custom-start-weekly").filter({ hasText: "START 2d 23h" }).click();
      await google
        .getByTestId("window-state-weekly")
        .filter({ hasText: /^manual · 2d 2\dh$/ })
        .waitFor();
      await page
        .getByTestId("next-reset")
        .filter({ hasText: /1h [23]\dm/ })
        .waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("lanes are added, edited and removed; a window that could not save keeps its edit as a draft", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openApp();
    try {
      await page.getByTestId("add-lane").click();
      assert.equal(await page.getByTestId("new-lane-add").isDisabled(), true, "no lane without a name");
      await page.getByTestId("new-lane-name").fill("Docs lane");
      await page.getByTestId("new-lane-agent").selectOption("Codex");
      await page.getByTestId("new-lane-add").click();
      const codex = page.locator('[data-testid="tracker-card"][data-tracker="codex"]');
      const editor = codex.getByTestId("lane-editor");
      await editor.waitFor();
      await editor.getByTestId("lane-field-goal").fill("Write the <i>guide</i>");
      await editor.getByTestId("lane-field-state").selectOption("Review");
      assert.equal(await editor.getByTestId("lane-save-status").innerText(), "unsaved changes");
      await editor.getByTestId("lane-save").click();
      await editor
        .getByTestId("lane-save-status")
        .filter({ hasText: /^saved$/ })
        .waitFor();
      const row = codex.locator('[data-testid="lane-row"]').filter({ hasText: "Docs lane" });
      await page.screenshot({ path: join(RESULTS, "agent-ops-card-open.png"), fullPage: true });
      await row.getByTestId("lane-edit").click();
      await row.getByText("Write the <i>guide</i>").waitFor();
      assert.equal(await row.getByTestId("lane-pill").innerText(), "REVIEW");
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("vexa_execution_lanes_v2")));
      const docs = stored.lanes.find((l) => l.name === "Docs lane");
      assert.deepEqual([docs.agent, docs.goal, docs.status], ["Codex", "Write the <i>guide</i>", "REVIEW"]);

      await row.getByTestId("lane-edit").click();
      await row.getByTestId("lane-remove").click();
      await row.getByText("Remove “Docs lane”? This cannot be undone.").waitFor();
      await row.getByTestId("lane-remove-confirm").click();
      await row.waitFor({ state: "detached" });

      // Window B in the same origin; window A cannot write to storage.
      const b = await page.context().newPage();
      await app.prepare(b);
      await relayWithAppOrigin(b, { apiBase: app.backend.apiBase, pageOrigin: app.server.origin });
      await b.goto(app.server.url("/index.html"), { waitUntil: "load" });
      await b.getByTestId("agent-ops").waitFor();
      // Both windows edit one lane; the later save is refused, never merged.
      const hermes = (p) => p.locator('[data-testid="lane-row"][data-lane-id="lane-hermes"]');
      await hermes(page).getByTestId("lane-edit").click();
      await hermes(page).getByTestId("lane-field-goal").fill("mine");
      await hermes(b).getByTestId("lane-edit").click();
      await hermes(b).getByTestId("lane-field-goal").fill("theirs");
      await hermes(b).getByTestId("lane-save").click();
      await hermes(b)
        .getByTestId("lane-save-status")
        .filter({ hasText: /^saved$/ })
        .waitFor();
      await hermes(b).getByTestId("lane-edit").click();
      await hermes(page).getByTestId("lane-save").click();
      await hermes(page)
        .getByTestId("lane-refusal")
        .filter({ hasText: "This lane changed in another window. Nothing was saved; your draft is kept." })
        .waitFor();
      assert.equal(await hermes(page).getByTestId("lane-save-status").innerText(), "save refused");
      await hermes(page).getByTestId("lane-discard").click();
      assert.equal(await hermes(page).getByTestId("lane-field-goal").inputValue(), "theirs");
      await hermes(page).getByTestId("lane-edit").click();

      await page.evaluate(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException("full", "QuotaExceededError");
        };
      });
      const pill = (p) => p.locator('[data-testid="lane-row"][data-lane-id="lane-hermes"]').getByTestId("lane-pill");
      await pill(page).click();
      await page.getByTestId("lanes-pending").waitFor();
      assert.match(await page.getByTestId("lanes-pending").innerText(), /^NOT SAVED · Vexa couldn't save your latest lane changes/);
      await pill(b).click();
      await page.getByTestId("lanes-draft").waitFor({ timeout: 10000 });
      await page.getByTestId("lanes-pending").waitFor({ state: "detached" });
      await page.getByTestId("lanes-draft").getByText("VIEW UNSAVED SNAPSHOT").click();
      assert.match(await page.getByTestId("lanes-draft").locator("pre").innerText(), /"lane-hermes"/);
      await page.getByTestId("draft-discard").click();
      await page.getByTestId("lanes-draft").waitFor({ state: "detached" });
      await b.close();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
