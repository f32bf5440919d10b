// The Give to Agent view in a real browser against the real backend: a
// temporary git project previewed, connected, reporting its first event
// through the installed hook command, and disconnected; the connection
// disabled in showcase mode; a pasted report imported as an agent-reported
// lane, a setup applied to the preferences, and a debrief's limit
// suggestion taken to Limits and back with its card state kept.
// Screenshots go to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { gitProject } from "./support/git-project.mjs";
import { startLiveApp } from "./support/live-app.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# give to agent browser tests skipped: ${bundleSkip}`);

const block = (tag, doc) => `${tag}\n${JSON.stringify(doc, null, 2)}`;

describe("give to agent against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  // The service's user has a home of their own: no status line of theirs.
  const home = mkdtempSync(join(tmpdir(), "vexa-g2a-home-"));
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp({ env: { HOME: home } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    rmSync(home, { recursive: true, force: true });
  });

  test("live: preview, connect, first report from the installed hook, disconnect", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const root = gitProject();
    const { page, errors, close } = await app.openView("give_to_agent");
    try {
      const connectButton = page.getByTestId("connect-install");
      await page.getByTestId("project-folder").fill(root);
      assert.equal(await connectButton.isDisabled(), true, "no CONNECT before a preview");
      await page.getByTestId("connect-preview").click();
      await page.getByTestId("connect-preview-text").getByText("Vexa will create my-site/.claude/settings.local.json").waitFor();
      await page.getByTestId("status-line-preview").getByText("Vexa will also set Claude Code's status line").waitFor();
      await page.getByText("SHOW EXACT CHANGE").click();
      assert.match(await page.getByLabel("Exact change").inputValue(), /--marker vexa-monitor-v1/);
      assert.match(await page.getByLabel("Exact change").inputValue(), /"statusLine"/);
      await page.screenshot({ path: join(RESULTS, "give-to-agent-preview.png"), fullPage: true });

      // Editing the folder drops the preview.
      await page.getByTestId("project-folder").fill(`${root}/`);
      assert.equal(await connectButton.isDisabled(), true, "an edited folder needs a new preview");
      await page.getByTestId("project-folder").fill(root);
      await page.getByTestId("connect-preview").click();
      await page.getByTestId("connect-preview-text").waitFor();
      await connectButton.click();
      await page.getByText("Listening — start Claude Code in this folder:").waitFor();
      await page.getByTestId("status-line-result").getByText("Claude Code's status line now reports your 5-hour and weekly usage limits").waitFor();
      await page
        .getByTestId("integration-state")
        .filter({ hasText: /^Connected$/ })
        .waitFor();

      // Claude Code starting in the folder runs the installed hook command.
      const settings = JSON.parse(readFileSync(join(root, ".claude/settings.local.json"), "utf8"));
      assert.match(settings.statusLine.command, / statusline --marker vexa-monitor-v1 --usage-file /);
      const command = settings.hooks.SessionStart[0].hooks[0].command;
      const run = spawnSync("/bin/sh", ["-c", command], {
        input: JSON.stringify({ session_id: "browser-1", cwd: root, hook_event_name: "SessionStart", source: "startup" }),
        timeout: 5000,
      });
      assert.equal(run.status, 0);
      await page.getByTestId("first-report").waitFor({ timeout: 15000 });
      assert.match(await page.getByTestId("first-report").innerText(), /^Connected · first report received /);
      await page.screenshot({ path: join(RESULTS, "give-to-agent-connected.png"), fullPage: true });

      await page.getByTestId("check-pipeline").click();
      await page.getByTestId("pipeline-result").getByText("Vexa's reporting pipeline works — receipt r-").waitFor();

      await page.getByTestId("disconnect").click();
      await page.getByTestId("disconnect-confirm").click();
      await page.getByTestId("connected-projects").waitFor({ state: "detached" });
      assert.equal(existsSync(join(root, ".claude")), false, "connecting made the settings file and its folder, and only ours was in them");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("showcase: connecting is offered in live mode only", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("give_to_agent", { mode: "showcase" });
    try {
      await page.getByText("Connecting agents is available in Live mode.").waitFor();
      await page.getByTestId("project-folder").fill("/tmp");
      for (const id of ["connect-preview", "connect-install", "check-pipeline", "one-session"])
        assert.equal(await page.getByTestId(id).isDisabled(), true, `${id} disabled`);
      await page.screenshot({ path: join(RESULTS, "give-to-agent-showcase.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("manual: a report becomes a lane, a setup the preferences, a limit suggestion goes to Limits and back", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("give_to_agent");
    try {
      await page.getByTestId("manual-toggle").click();
      const box = page.getByTestId("import-box");
      await box.fill(
        block("VEXA_AGENT_REPORT v1", {
          schema: "vexa.agent_report.v1",
          agent: "Claude Code",
          thread: "login fix",
          summary: "Fixed the redirect with Bearer abcdefghijklmnopqrstuvwx",
          status: "review",
          provenance: { task_info: "agent_self_report", git: "local_git_observed" },
        }),
      );
      await page.getByTestId("import-review").click();
      await page.getByTestId("report-review").waitFor();
      await page.getByTestId("import-warnings").getByText("Removed secret-looking text from: summary.", { exact: false }).waitFor();
      await page.screenshot({ path: join(RESULTS, "give-to-agent-report-review.png"), fullPage: true });
      await page.getByTestId("confirm-report").click();
      await page.getByTestId("import-outcome").getByText("Saved “login fix” in Agent Ops as a MANUAL lane marked Agent-reported (self-report).").waitFor();
      const lanes = await page.evaluate(() => JSON.parse(localStorage.getItem("vexa_execution_lanes_v2") ?? "null"));
      const lane = lanes.lanes.find((l) => l.name === "login fix");
      assert.equal(lane.status, "REVIEW");
      assert.equal(lane.reportProvenance.kind, "agent_self_report");
      assert.ok(!JSON.stringify(lane).includes("abcdefghijklmnopqrstuvwx"), "the bearer credential was scrubbed");

      await box.fill(
        block("VEXA_AGENT_SETUP v1", { schema: "vexa.agent_setup.v1", target_agent: "Codex", report_when: ["commit"], include: ["task"], detail: "standard" }),
      );
      await page.getByTestId("import-review").click();
      await page.getByTestId("apply-setup").click();
      await page.getByText("Applied to your Configure in Vexa preferences.", { exact: false }).waitFor();
      const prefs = await page.evaluate(() => JSON.parse(localStorage.getItem("vexa.giveToAgent.v1") ?? "null"));
      assert.deepEqual(prefs.prefs, { triggers: ["commit"], include: ["task"], targetAgent: "Codex", persistence: "session_only", detail: "standard" });
      assert.match(await page.getByTestId("personalised-instruction").inputValue(), /\(you are Codex\)/);

      await box.fill(
        block("VEXA_AGENT_DEBRIEF v1", {
          schema: "vexa.agent_debrief.v1",
          agent: "Claude Code",
          thread: "login fix",
          suggestions: [
            {
              kind: "limit",
              title: "Cap OpenAI daily",
              why: "spent fast",
              proposal: { scope: "provider", provider: "openai", unit: "dollars", window: "daily", value: 25, based_on: "the CLI's /usage" },
            },
            { kind: "next_step", title: "Deploy", proposal: { next_step: "deploy to staging" } },
          ],
        }),
      );
      await page.getByTestId("import-review").click();
      await page.getByTestId("debrief-review").waitFor();
      assert.equal(await page.getByTestId("debrief-lane").locator("option").first().textContent(), "Auto: “login fix” (matches agent + thread)");
      await page.getByTestId("suggestion-s1").getByText("None saved in Vexa's limits for this mode").waitFor();
      await page.getByTestId("suggestion-s2-act").click();
      await page.getByTestId("suggestion-s2-result").getByText("Set as the next step on “login fix”", { exact: false }).waitFor();
      await page.screenshot({ path: join(RESULTS, "give-to-agent-debrief.png"), fullPage: true });
      await page.getByTestId("suggestion-s1-act").click();
      await page.locator('.vexa-view[data-view="limits"]').waitFor();

      await page.locator('.vexa-sidebar button[data-view="give_to_agent"]').click();
      await page.getByTestId("suggestion-s1-result").getByText("Opened Limits. Nothing was changed", { exact: false }).waitFor();
      await page.getByTestId("suggestion-s2").waitFor();
      assert.equal(await page.evaluate(() => sessionStorage.getItem("vexa.giveToAgent.debriefReturn.v1")), null, "the return record is read once");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
