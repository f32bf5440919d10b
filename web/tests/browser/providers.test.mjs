// The provider credentials in a real browser against the real backend: the
// Control Center's API Vault (every credential-manager action, the Master
// PIN reveal for 12 s, copy, collector validate and sync against a local
// organisation API), the Providers view (toggles, a budget below the
// warning lowering both in one write, live and demo key saves), the
// Traffic Control switches and the enforcement hint. Screenshots go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";
import { until } from "./support/until.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const ADMIN_KEY = "sk-admin-browser-test-77";
const DAY = 86400;

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# provider browser tests skipped: ${bundleSkip}`);

// OpenAI's organisation usage report, one page of today's gpt-4o usage.
function startOrgApi() {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    if (url.pathname !== "/v1/organization/usage/completions") {
      res.writeHead(404).end();
      return;
    }
    if (req.headers.authorization !== `Bearer ${ADMIN_KEY}`) {
      res.writeHead(401, { "Content-Type": "application/json" }).end('{"error":{"message":"bad key"}}');
      return;
    }
    const today = Math.floor(Date.now() / 1000 / DAY) * DAY;
    const result = {
      object: "organization.usage.completions.result",
      input_tokens: 100,
      output_tokens: 200,
      input_cached_tokens: 0,
      num_model_requests: 4,
      model: "gpt-4o",
    };
    const body = {
      object: "page",
      data: [{ object: "bucket", start_time: today, end_time: today + DAY, results: [result] }],
      has_more: false,
      next_page: null,
    };
    res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(body));
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

describe("provider credentials against the real backend", { skip: bundleSkip ?? false }, () => {
  let app;
  let org;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    org = await startOrgApi();
    const base = `http://127.0.0.1:${org.address().port}`;
    app = await startLiveApp({ sources: { admin_api_bases: { openai: base }, collector_first_poll_ms: 3600000, collector_poll_ms: 3600000 } });
    if (app.skip) console.log(`# backend tests skipped: ${app.skip}`);
  });
  after(async () => {
    await app?.close();
    await new Promise((done) => (org ? org.close(done) : done()));
  });

  const credentials = async (mode = "live") => (await (await app.api("/vault/credentials", { mode })).json()).providers;

  test("live: the credential manager adds, renames, disables, makes default and removes", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await page.getByRole("tab", { name: "API Vault" }).click();
      const row = page.locator('.vault-row[data-provider="openai"]');
      await row.locator(".vault-keys").click();
      const manager = row.locator(".credential-manager");
      await manager.getByText("No credentials stored in this store yet.").waitFor();
      // Refused before anything is sent.
      await manager.getByLabel("Credential secret").fill("sk-12 3456");
      await manager.getByRole("button", { name: "+ ADD KEY" }).click();
      await manager.getByText("Credentials cannot contain spaces.").waitFor();
      assert.equal((await credentials()).openai, undefined);

      await manager.getByLabel("Credential secret").fill("sk-browser-first-111111");
      await manager.getByRole("button", { name: "+ ADD KEY" }).click();
      await manager.locator(".credential-row").first().getByText("ACTIVE · DEFAULT").waitFor();
      await manager.getByRole("button", { name: "+ ADD KEY" }).waitFor();
      await manager.getByLabel("Credential label").fill("Work");
      await manager.getByLabel("Credential secret").fill("sk-browser-second-22222");
      await manager.getByText("make it the default").click();
      await manager.getByRole("button", { name: "+ ADD KEY" }).click();
      await until(async () => (await credentials()).openai?.length === 2, 5000, "two stored credentials");
      let stored = (await credentials()).openai;
      assert.deepEqual(
        stored.map((c) => [c.label, c.is_default]),
        [
          ["Default", false],
          ["Work", true],
        ],
      );
      // The settings' masked key follows the default.
      assert.equal((await app.settings()).api_keys_masked.openai, stored[1].masked);

      const work = manager.locator(`.credential-row[data-credential="${stored[1].id}"]`);
      await work.getByRole("button", { name: "DISABLE" }).click();
      await work.getByText("DISABLED · never used").waitFor();
      await row.getByRole("button", { name: "2 keys · 1 off" }).waitFor();
      const first = manager.locator(`.credential-row[data-credential="${stored[0].id}"]`);
      await first.getByRole("button", { name: "RENAME" }).click();
      await first.getByLabel("New label").fill("Personal");
      await first.getByLabel("New label").press("Enter");
      await first.getByText("Personal").waitFor();
      await first.getByRole("button", { name: "MAKE DEFAULT" }).click();
      await first.getByText("ACTIVE · DEFAULT").waitFor();
      await work.getByRole("button", { name: "REMOVE" }).click();
      await work.getByRole("button", { name: "CONFIRM REMOVE" }).click();
      await until(async () => (await credentials()).openai?.length === 1, 5000, "one credential left");
      stored = (await credentials()).openai;
      assert.equal(stored[0].label, "Personal");
      assert.equal(stored[0].is_default, true);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: reveal for 12 s and copy need the Master PIN; validate and sync read the collector", async (t) => {
    if (app.skip) return t.skip(app.skip);
    assert.equal((await app.api("/security/pin", { method: "POST", body: { pin: "2468" } })).status, 200);
    assert.equal((await app.postSettings({ api_keys: { openai: "sk-browser-reveal-999999" } })).status, 200);
    await app.api("/vault/credentials", { method: "POST", body: { provider: "openai", api_key: ADMIN_KEY, auth_type: "admin_key" } });
    const { page, errors, close } = await app.openView("control");
    try {
      await page.getByRole("tab", { name: "API Vault" }).click();
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.getByRole("button", { name: "MANAGE VAULT" }).click();
      const row = page.locator('.vault-row[data-provider="openai"]');
      await row.getByRole("button", { name: "REVEAL" }).click();
      await row.getByText("OpenAI key reveal locked.").waitFor();
      await row.getByLabel("Master PIN").fill("1111");
      await row.getByRole("button", { name: "UNLOCK", exact: true }).click();
      await row.getByText("Incorrect Master PIN.", { exact: false }).first().waitFor();
      await row.getByLabel("Master PIN").fill("2468");
      await row.getByRole("button", { name: "UNLOCK", exact: true }).click();
      await row.locator(".vault-revealed", { hasText: "sk-browser-reveal-999999" }).waitFor();
      await page.screenshot({ path: join(RESULTS, "api-vault-expanded.png"), fullPage: true });
      const shown = Date.now();
      await row.locator(".vault-revealed").waitFor({ state: "detached", timeout: 15000 });
      assert.ok(Date.now() - shown >= 10000, "the revealed key stays about 12 seconds");

      await row.getByRole("button", { name: "COPY" }).click();
      await row.getByLabel("Master PIN").fill("2468");
      await row.getByRole("button", { name: "UNLOCK", exact: true }).click();
      await row.getByText("OpenAI key copied.").waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "sk-browser-reveal-999999");

      // A project override has its own reveal.
      assert.equal((await app.postSettings({ project_api_keys: { beta: { openai: "sk-project-beta-override-1" } } })).status, 200);
      await page.reload();
      await page.locator('.vexa-view[data-view="control"]').waitFor();
      await page.getByRole("tab", { name: "API Vault" }).click();
      await page.getByRole("button", { name: "MANAGE VAULT" }).click();
      const override = row.locator('.vault-override[data-project="beta"]');
      await override.getByRole("button", { name: "REVEAL" }).click();
      await override.getByLabel("Master PIN").fill("2468");
      await override.getByRole("button", { name: "UNLOCK", exact: true }).click();
      await override.locator(".vault-revealed", { hasText: "sk-project-beta-override-1" }).waitFor();
      await override.getByRole("button", { name: "HIDE" }).click();
      await override.getByText("OpenAI · beta key hidden.").waitFor();
      await override.getByRole("button", { name: "DELETE OVERRIDE" }).click();
      await row.getByText("OpenAI project override deleted.").waitFor();
      assert.equal((await app.settings()).project_api_keys_masked.beta, undefined);

      await row.locator(".vault-diagnostics summary").click();
      await row.getByText("Why no data: Admin credential missing for backend polling.").waitFor();
      await row.getByRole("button", { name: "VALIDATE CREDENTIAL" }).click();
      await row.getByText("OpenAI credential validates against the backend collector path.").waitFor();
      await row.getByText("Why no data: The backend ran a collector check, but no live API rows were stored yet.").waitFor();
      await row.getByRole("button", { name: "RUN SYNC NOW" }).click();
      await row.getByText("OpenAI sync completed and stored new live API telemetry.").waitFor();
      await row.getByText("Delta: +1 rows · +4 requests", { exact: false }).waitFor();
      await row.getByRole("button", { name: "RUN SYNC NOW" }).click();
      await row.getByText("OpenAI sync completed, but it did not add new live API rows.").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: the expanded vault lists Google's credential modes without claiming device ADC the service never reported", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const { page, errors, close } = await app.openView("control");
    try {
      await page.getByRole("tab", { name: "API Vault" }).click();
      await page.getByRole("button", { name: "MANAGE VAULT" }).click();
      const google = page.locator('.vault-row[data-provider="google"] .vault-modes');
      await google.getByText("Google / Gemini — API Key").waitFor();
      await google.getByText("Default credential mode: Gemini / AI Studio API key").waitFor();
      const modes = await google.locator("li").allInnerTexts();
      assert.equal(modes.length, 5);
      assert.match(modes[0], /Gemini API Key \/ AI Studio · default\s+vault key/);
      assert.match(modes[2], /Vertex AI \/ Application Default Credentials\s+no device key/);
      assert.match(modes[4], /Service account JSON · later/);
      assert.equal(await google.getByText("Detected local auth", { exact: false }).count(), 0);
      assert.equal(await google.getByText("detected/active", { exact: false }).count(), 0);
      assert.equal(await page.locator('.vault-row[data-provider="google"]').getByText("ADC DETECTED").count(), 0);
      await page.locator('.vault-row[data-provider="openai"] .vault-modes').getByText("API key — default").waitFor();
      await google.getByText("Key presence enables a verification test, never a Live-proven claim.").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("live: Providers toggles, one write for a budget below its warning, kill switches and the enforcement hint", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    const { page, errors, close } = await app.openView("providers", { seen });
    try {
      await page.getByText("PROVIDER REGISTRY").waitFor();
      const card = page.locator('.provider-card[data-provider="anthropic"]');
      const toggle = card.locator(".provider-toggle");
      const was = await toggle.getAttribute("data-active");
      await toggle.click();
      await card.locator(`.provider-toggle[data-active="${was === "true" ? "false" : "true"}"]`).waitFor();
      if (was === "true") await toggle.click();
      await card.locator(".provider-caret").click();
      await card.getByLabel("Anthropic budget limit in dollars").fill("100");
      await card.getByLabel("Anthropic budget limit in dollars").press("Tab");
      await card.getByLabel("Anthropic warning in dollars").fill("80");
      await card.getByLabel("Anthropic warning in dollars").press("Tab");
      await until(async () => (await app.settings()).enforced_limits_v1?.providers?.anthropic?.budget?.monthly?.warning === 80, 8000, "warning 80 stored");
      const before = seen.filter((r) => r.method === "POST" && r.path === "/settings").length;
      await card.getByLabel("Anthropic budget limit in dollars").fill("50");
      await card.getByLabel("Anthropic budget limit in dollars").press("Tab");
      const monthly = await until(
        async () => {
          const m = (await app.settings()).enforced_limits_v1?.providers?.anthropic?.budget?.monthly;
          return m?.limit === 50 ? m : null;
        },
        8000,
        "the lowered budget stored",
      );
      assert.equal(monthly.warning, 50);
      assert.equal(seen.filter((r) => r.method === "POST" && r.path === "/settings").length - before, 1);

      // A live key saved from a card's key panel goes through the settings;
      // one too short to be a key is refused before anything is sent and
      // keeps the editor open with the refusal; a blank one cannot be saved.
      const panel = card.getByTestId("api-key-panel");
      // The proxy record answers the row count only: the requests and cost it
      // does not answer read "—", never 0.
      assert.equal(await panel.getByTestId("api-key-proxy").locator("small", { hasText: "live rows" }).textContent(), "0 live rows · — requests · —");
      await panel.getByRole("button", { name: /PROVISION KEY|REPLACE/ }).click();
      await panel.getByLabel("Anthropic API key").fill("   ");
      assert.equal(await panel.getByRole("button", { name: "SAVE", exact: true }).isDisabled(), true);
      const writes = seen.filter((r) => r.method === "POST" && r.path === "/settings").length;
      await panel.getByLabel("Anthropic API key").fill("sk-4");
      await panel.getByRole("button", { name: "SAVE", exact: true }).click();
      await panel.getByText("Live-mode backend vault save failed.", { exact: false }).waitFor();
      assert.equal(seen.filter((r) => r.method === "POST" && r.path === "/settings").length, writes);
      await panel.getByLabel("Anthropic API key").fill("sk-ant-browser-key-4444");
      await panel.getByRole("button", { name: "SAVE", exact: true }).click();
      await until(async () => Boolean((await app.settings()).api_keys_masked.anthropic), 5000, "the anthropic key stored");
      await panel.getByText("VAULT SAVED", { exact: false }).waitFor();
      assert.equal(await panel.getByTestId("api-key-mask").textContent(), (await app.settings()).api_keys_masked.anthropic);
      await page.screenshot({ path: join(RESULTS, "providers-view.png"), fullPage: true });

      // Traffic Control and the enforcement hint.
      await page.locator('.vexa-sidebar button[data-view="control"]').click();
      await page.getByRole("tab", { name: "Traffic Control" }).click();
      await page.getByLabel("OpenAI kill switch").click();
      await until(async () => (await app.settings()).provider_killswitches?.openai === true, 5000, "the openai switch stored");
      await page.getByRole("tab", { name: "Alerts & Budget" }).click();
      await page.evaluate(() => localStorage.removeItem("vexa_limit_enforcement_hint_seen"));
      await page.getByTitle("Turn on active budget enforcement.").click();
      await page.getByText("Enabling a limit changes Vexa from passive monitoring to active enforcement.").waitFor();
      await page.getByRole("button", { name: "DISMISS" }).click();
      assert.equal(await page.evaluate(() => localStorage.getItem("vexa_limit_enforcement_hint_seen")), "true");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("sandbox: a key saved from a card is a demo credential and sends no settings write", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const seen = [];
    const liveBefore = await credentials("live");
    const { page, errors, close } = await app.openView("providers", { mode: "sandbox", seen });
    try {
      await page.getByText("SANDBOX DEMO STORE", { exact: false }).first().waitFor();
      const card = page.locator('.provider-card[data-provider="openai"]');
      if ((await card.locator(".provider-toggle").getAttribute("data-active")) !== "true") await card.locator(".provider-toggle").click();
      const panel = card.getByTestId("api-key-panel");
      await panel.getByRole("button", { name: /PROVISION KEY|REPLACE/ }).click();
      await panel.getByText("Demo-mode keys stay inside this mode only and never touch live background collectors.").waitFor();
      await panel.getByLabel("OpenAI API key").fill("sk-demo-sandbox-55555");
      await panel.getByRole("button", { name: "SAVE", exact: true }).click();
      const stored = await until(async () => (await credentials("sandbox")).openai, 5000, "the sandbox credential");
      assert.equal(stored[0].label, "Demo key");
      assert.equal(stored[0].is_default, true);
      assert.equal(seen.filter((r) => r.method === "POST" && r.path === "/settings").length, 0);
      assert.deepEqual(await credentials("live"), liveBefore, "the live store is untouched");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
