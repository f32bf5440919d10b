// The Control Center's cockpit tabs in a plain browser against the real
// backend: without the desktop shell every surface reads unavailable and its
// buttons stay disabled; a cell toggle is one save of the display record
// that the in-app Strip redraws from at once (Mini's shared and explicit
// model cells in the same write); a preset reads
// active until one cell changes; the sandbox seeds stay locked in live mode.
// A screenshot of each tab goes to web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const PREFS_KEY = "vexa_cockpit_display_v1";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# control center browser tests skipped: ${bundleSkip}`);

describe("Control Center cockpit tabs in a plain browser", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    app = await startLiveApp();
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
  });

  const tab = (page, name) => page.getByRole("tab", { name, exact: true }).click();
  const storedPrefs = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "{}"), PREFS_KEY);

  test("outside the shell the surfaces read DESKTOP APP REQUIRED and their buttons stay disabled", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      const card = page.getByTestId("detached-surfaces");
      await card.getByText("DESKTOP APP REQUIRED").waitFor();
      assert.equal(await page.locator(".ctl-nav-item[aria-selected=true]").getAttribute("data-tab"), "surfaces");
      const buttons = card.locator(".ctl-surface button");
      assert.equal(await buttons.count(), 5);
      for (let i = 0; i < 5; i++) {
        assert.equal(await buttons.nth(i).isDisabled(), true);
        assert.equal(await buttons.nth(i).getAttribute("title"), "Detached surfaces require the desktop app.");
      }
      assert.deepEqual(await card.locator(".ctl-pill").allTextContents(), Array(5).fill("UNAVAILABLE"));
      await card.locator('.ctl-surface[data-surface="halo"]').hover();
      const detail = page.getByTestId("surface-detail");
      await detail.getByText("SELECTED SURFACE").waitFor();
      assert.match(await detail.textContent(), /HALO.*UNAVAILABLE.*Desktop app/s);
      // The proof box reads the browser fallback.
      const proof = page.getByTestId("runtime-proof");
      await proof.getByText("Backend owner evidence is unavailable outside the desktop shell.").waitFor();
      await proof.getByText("LIVE ONLY").waitFor();
      await page.locator("[data-handoff-editor]").waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-surfaces.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a cell toggle is one save; a refused one saves nothing; Mini's model cells exclude each other", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await tab(page, "Cockpit Display");
      const status = page.getByTestId("display-status");
      await status.getByText("Editing Strip · 4/6 rendered").waitFor();
      // Spend holds the Strip at its minimum: the row refuses it.
      const spend = page.locator('.ctl-cell[data-cell="Spend"] button');
      assert.equal(await spend.textContent(), "REQUIRED");
      assert.equal(await spend.isDisabled(), true);
      await page.locator('.ctl-cell[data-cell="Defcon"] button').click();
      await status.getByText("Enabled DEFCON").waitFor();
      assert.equal((await storedPrefs(page)).showDefcon__strip, true);
      // The in-app Strip above redraws from the same record at once.
      await page.locator(".cockpit-strip .strip-defcon").waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-display.png"), fullPage: true });

      await page.locator('.ctl-surface-tab[data-surface="mini"]').click();
      await page.locator('.ctl-cell[data-cell="ApiActiveModel"] button').click();
      await status.getByText("Enabled API Model (Shared off)").waitFor();
      let prefs = await storedPrefs(page);
      assert.equal(prefs.showApiActiveModel__mini, true);
      assert.equal(prefs.showCurrentModel__mini, false);
      await page.locator('.ctl-cell[data-cell="CurrentModel"] button').click();
      await status.getByText("Enabled Shared Active Model (API/Zodovira off)").waitFor();
      prefs = await storedPrefs(page);
      assert.deepEqual([prefs.showCurrentModel__mini, prefs.showApiActiveModel__mini], [true, false]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a preset reads active until one cell changes; live mode locks the sandbox seeds", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await tab(page, "View Presets");
      const guardrails = page.locator('.ctl-preset[data-preset="guardrails"]');
      await guardrails.getByRole("button", { name: "APPLY PRESET" }).click();
      await page.getByTestId("preset-badge").getByText("GUARDRAILS ACTIVE").waitFor();
      await page.getByText("Applied Guardrails as a curated Strip, HUD, Mini, and Full layout. Active profile: Guardrails.").waitFor();
      const seeds = page.getByTestId("sandbox-seeds");
      await seeds.getByText("LIVE DATA LOCKED").waitFor();
      assert.equal(await seeds.getByRole("button", { name: "RESET TO SHOWCASE" }).isDisabled(), true);
      assert.equal(await seeds.getByRole("button", { name: "RESET TO EMPTY" }).isDisabled(), true);
      await page.getByText("Sandbox reset seeds stay disabled unless Vexa is currently in Sandbox mode.").waitFor();
      // Single Project with no project in live mode: the no-project flow.
      await page.getByRole("button", { name: "SINGLE PROJECT" }).click();
      await page.getByText("Single Project is ready. Choose a project to finish the Project-Focused scope.", { exact: false }).waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-presets.png"), fullPage: true });

      // The preset's focus surface is Full; one edit there makes it custom.
      await tab(page, "Cockpit Display");
      await page.getByTestId("display-status").getByText("Preset applied: Guardrails").waitFor();
      await page.locator('.ctl-cell[data-cell="Requests"] button').click();
      await tab(page, "View Presets");
      await page.getByTestId("preset-badge").getByText("CUSTOM OVERRIDE").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("Project-Focused's flow: no project in live mode, then a showcase project reapplies it at once", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const live = await app.openView("control");
    try {
      const { page } = live;
      await tab(page, "View Presets");
      const flow = page.getByTestId("project-flow");
      await flow.getByRole("button", { name: "SINGLE PROJECT" }).click();
      await page.getByText("Single Project is ready. Choose a project to finish the Project-Focused scope.", { exact: false }).waitFor();
      await page.locator('.ctl-preset[data-preset="project_focused"]').getByRole("button", { name: "APPLY PROJECT VIEW" }).click();
      await flow.getByText("SINGLE PROJECT · NO PROJECT").waitFor();
      await flow.getByText("No projects available", { exact: true }).waitFor();
      await flow.getByText("NO PROJECTS", { exact: true }).waitFor();
      assert.deepEqual(live.errors, []);
    } finally {
      await live.close();
    }
    const showcase = await app.openView("control", { mode: "showcase" });
    try {
      const { page } = showcase;
      await tab(page, "View Presets");
      const flow = page.getByTestId("project-flow");
      await flow.getByRole("button", { name: "SINGLE PROJECT" }).click();
      await flow.getByRole("button", { name: /TARGET/ }).click();
      const list = flow.getByRole("listbox", { name: "Cockpit project scope" });
      await list.waitFor();
      const first = list.getByRole("option").first();
      const name = (await first.locator("span").first().textContent()).trim();
      await first.click();
      await page.getByTestId("preset-badge").getByText("PROJECT-FOCUSED · PROJECT VIEW").waitFor();
      await page.getByText(`Applied Project-Focused. Project view is now scoped to ${name}.`, { exact: false }).waitFor();
      await flow.getByText(`${name} in focus`).waitFor();
      await tab(page, "Cockpit Display");
      await page.getByTestId("display-scope").getByText(`PROJECT VIEW · ${name.toUpperCase()}`).waitFor();
      assert.deepEqual(showcase.errors, []);
    } finally {
      await showcase.close();
    }
  });

  test("COPY DOCTOR SNAPSHOT copies the proof text", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: app.server.origin });
      const proof = page.getByTestId("runtime-proof");
      await proof.getByRole("button", { name: "COPY DOCTOR SNAPSHOT" }).click();
      await proof.getByText("Doctor snapshot copied.").waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.ok(copied.startsWith("Vexa Doctor Snapshot"), copied.slice(0, 40));
      assert.match(copied, /control_center_browser_frontend_identity/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the appearance switches write the shared record, and the credential tabs keep their panes", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await tab(page, "Appearance");
      const ping = page.locator('[data-toggle="enablePingLight"]');
      await ping.getByRole("button", { name: "ON" }).click();
      await ping.getByRole("button", { name: "OFF" }).waitFor();
      assert.equal((await storedPrefs(page)).enablePingLight, false);
      await page.getByTestId("signal-grid").getByText("Provider ping light is disabled.", { exact: false }).waitFor();
      await page.locator('[data-form="mini:prism"]').getByRole("button", { name: "APPLY FORM" }).click();
      await page.getByText("Mini visual form: prism").waitFor();
      await page.getByText("MINI PRISM RAIL ONLY").waitFor();
      assert.equal((await storedPrefs(page)).miniVisualForm, "prism");
      await page.screenshot({ path: join(RESULTS, "control-center-appearance.png"), fullPage: true });

      await tab(page, "API Vault");
      await page.getByRole("button", { name: "MANAGE VAULT" }).waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-api-vault.png"), fullPage: true });
      await tab(page, "Traffic Control");
      await page.getByText("ENGAGE KILL SWITCH").waitFor();
      await page.getByText("⚡ Granular Kill Switches").waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-traffic.png"), fullPage: true });
      await tab(page, "Alerts & Budget");
      await page.getByText("Budget / Limit Controls").waitFor();
      await page.screenshot({ path: join(RESULTS, "control-center-alerts.png"), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
