// The Alerts view in a real browser against the real service, with a local
// fake of the Telegram Bot API the service is pointed at: the showcase's
// quarantine before any request, masked destinations, empty routes, the
// receipt code's six digits and the activity list in Live; then the whole
// Telegram path — bot token saved to the sealed store, chat-id detection,
// destination commit, a test send and the receipt confirmed with the code
// the fake received, and the token cleared again. Screenshots go to
// web/test-results/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";

const RESULTS = resolve(dirname(fileURLToPath(import.meta.url)), "../../test-results");
const BOT_TOKEN = "123456:test-bot-token-for-the-fake";

// The Bot API as the service speaks it: sendMessage (JSON) and getUpdates,
// both under /bot<token>/; any other token is refused as Telegram does.
async function startFakeTelegram() {
  const sent = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      const url = new URL(req.url, "http://127.0.0.1");
      const answer = (status, json) => {
        res.writeHead(status, { "Content-Type": "application/json" });
        res.end(JSON.stringify(json));
      };
      if (!url.pathname.startsWith(`/bot${BOT_TOKEN}/`)) return answer(401, { ok: false, error_code: 401, description: "Unauthorized" });
      const method = url.pathname.slice(`/bot${BOT_TOKEN}/`.length);
      if (method === "getUpdates" && req.method === "GET") {
        return answer(200, {
          ok: true,
          result: [
            { update_id: 1, message: { message_id: 1, chat: { id: -100777, type: "group", title: "Ops" }, text: "hi" } },
            { update_id: 2, message: { message_id: 2, chat: { id: 4242, type: "private", first_name: "Jane" }, text: "hello" } },
          ],
        });
      }
      if (method === "sendMessage" && req.method === "POST" && (req.headers["content-type"] ?? "").startsWith("application/json")) {
        sent.push(JSON.parse(body));
        return answer(200, { ok: true, result: { message_id: sent.length } });
      }
      return answer(404, { ok: false, error_code: 404, description: "Not Found" });
    });
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { base: `http://127.0.0.1:${server.address().port}`, sent, close: () => new Promise((done) => server.close(done)) };
}

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# alerts browser tests skipped: ${bundleSkip}`);

describe("Alerts view against the real service", { skip: bundleSkip ?? false }, () => {
  let app;
  let telegram;
  before(async () => {
    mkdirSync(RESULTS, { recursive: true });
    telegram = await startFakeTelegram();
    app = await startLiveApp({ env: { VEXA_TELEGRAM_API_BASE: telegram.base } });
  });
  after(async () => {
    await app?.close();
    await telegram?.close();
  });

  const view = (page) => page.locator(".alerts-center-view");
  const row = (page, channel) => page.getByTestId(`channel-${channel}`);

  test("showcase quarantines every send before any request", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const session = await app.openView("alerts_center", { mode: "showcase" });
    const { page, seen } = session;
    try {
      await view(page).waitFor();
      await page.getByTestId("expand-all").click();
      assert.match(await page.getByTestId("fact-scope").innerText(), /SHOWCASE QUARANTINED/);
      for (const button of await page.locator('[data-testid^="test-"]:not([data-testid^="test-note"])').all()) assert.equal(await button.isDisabled(), true);
      for (const button of await page.locator("[data-route]").all()) assert.equal(await button.isDisabled(), true);
      assert.match(await page.getByTestId("proof-email").innerText(), /Ready: LIVE ONLY/);
      assert.match(await page.getByTestId("proof-telegram").innerText(), /Ready: LIVE ONLY/);
      await page.screenshot({ path: join(RESULTS, "alerts-showcase.png"), fullPage: true });
      // The secret fields are not offered, and nothing was sent or saved.
      assert.equal(await page.locator('[data-testid^="secret-input-"]').count(), 0);
      assert.deepEqual(
        seen.filter((r) => r.method !== "GET" && r.path.startsWith("/notifications/")),
        [],
      );
    } finally {
      await session.close();
    }
  });

  test("live: masked destinations, empty routes, six-digit receipt codes and the activity list", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const saved = await app.postSettings({
      warning_notifications: {
        master_enabled: false,
        channels: {
          email: { enabled: true, recipient: "jane@example.com" },
          slack: { enabled: true, recipient: "https://hooks.slack.com/services/T0/B0/abcdwxyz" },
          sms: { enabled: true, recipient: "+15550001111", severities: [] },
        },
      },
    });
    assert.equal(saved.status, 200);
    // Thirty refused test sends (the master switch is off) fill the event log.
    for (const channel of ["email", "sms", "whatsapp"]) {
      for (let i = 0; i < 10; i++) {
        const res = await app.api("/notifications/test", { method: "POST", body: { mode: "live", channel } });
        assert.equal(res.status, 200);
      }
    }
    const slackStored = (await app.settings()).warning_notifications.channels.slack.recipient;
    assert.notEqual(slackStored, "https://hooks.slack.com/services/T0/B0/abcdwxyz", "the Slack address is masked in GET /settings");

    const session = await app.openView("alerts_center", { mode: "live" });
    const { page } = session;
    try {
      await view(page).waitFor();
      assert.match(await row(page, "email").locator(".alerts-row-head").innerText(), /j···@example\.com/);
      assert.match(await row(page, "slack").locator(".alerts-row-head").innerText(), /···wxyz/);
      assert.match(await row(page, "sms").locator(".alerts-row-head").innerText(), /→ NO CATEGORIES/);
      await row(page, "sms").locator(".alerts-row-toggle").click();
      assert.match(await row(page, "sms").innerText(), /No categories selected — this channel receives nothing\./);

      // Activity: five lines; of the thirty events the newest 25 are kept, and the button names them.
      const activity = page.getByTestId("alerts-activity");
      await activity.getByTestId("activity-toggle").waitFor();
      assert.equal(await activity.locator("li").count(), 5);
      assert.equal(await activity.getByTestId("activity-toggle").innerText(), "SHOW ALL (25)");
      await activity.getByTestId("activity-toggle").click();
      assert.equal(await activity.locator("li").count(), 25);
      assert.equal(await activity.getByTestId("activity-toggle").innerText(), "SHOW LESS");

      // With the master switch off the test button says why it waits.
      await row(page, "email").locator(".alerts-row-toggle").click();
      assert.equal(await page.getByTestId("test-email").getAttribute("title"), "Alerts are off — test sends are paused with the master switch.");

      // The receipt button waits for the sixth digit; letters never enter.
      const code = page.getByTestId("receipt-input-email");
      await code.fill("12a45");
      assert.equal(await code.inputValue(), "1245");
      await code.fill("12345");
      assert.equal(await page.getByTestId("receipt-confirm-email").isDisabled(), true);
      await code.press("End");
      await code.type("6");
      assert.equal(await page.getByTestId("receipt-confirm-email").isDisabled(), false);
      await page.screenshot({ path: join(RESULTS, "alerts-live.png"), fullPage: true });
    } finally {
      await session.close();
    }
  });

  test("live Telegram: token saved, chat id detected and committed, test send confirmed with the received code, token cleared", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const reset = await app.postSettings({ warning_notifications: { master_enabled: true, channels: { telegram: { enabled: false, recipient: "" } } } });
    assert.equal(reset.status, 200);
    const session = await app.openView("alerts_center", { mode: "live" });
    const { page } = session;
    try {
      const telegramRow = row(page, "telegram");
      await telegramRow.waitFor();
      await telegramRow.locator(".alerts-row-toggle").click();
      await page.getByTestId("switch-telegram").click();
      await page.waitForFunction(() => !document.querySelector('[data-testid="destination-telegram"]')?.disabled);

      // The bot token goes to the sealed store and is never shown again.
      await page.getByTestId("secret-input-telegram_bot_token").fill(BOT_TOKEN);
      await page.getByTestId("secret-save-telegram_bot_token").click();
      await page.getByTestId("secret-note-telegram_bot_token").waitFor();
      assert.equal(
        await page.getByTestId("secret-note-telegram_bot_token").innerText(),
        "Saved to Vexa's sealed secret store on this computer. It is never shown again — replace or clear it any time.",
      );
      await page.waitForFunction(() => document.querySelector('[data-testid="secret-badge-telegram_bot_token"]')?.textContent === "SAVED");
      assert.equal(await page.getByTestId("secret-input-telegram_bot_token").inputValue(), "");
      assert.doesNotMatch(await page.content(), new RegExp(BOT_TOKEN.replace(/[:]/g, "\\:")));

      // Detection: a private chat without a type suffix, a group with one.
      await page.waitForFunction(() => !document.querySelector('[data-testid="detect-telegram"]')?.disabled);
      await page.getByTestId("detect-telegram").click();
      await page.getByTestId("detect-note").waitFor();
      const candidates = await telegramRow.locator(".alerts-candidate").allInnerTexts();
      assert.deepEqual(candidates.sort(), ["Jane · 4242", "Ops · -100777 (group)"]);
      await telegramRow.locator(".alerts-candidate", { hasText: "Jane" }).click();
      assert.equal(await page.getByTestId("destination-telegram").inputValue(), "4242");
      await page.getByTestId("save-telegram").click();
      await page.waitForFunction(() => document.querySelector('[data-testid="save-note-telegram"]')?.textContent === "Chat id saved.");
      assert.equal((await app.settings()).warning_notifications.channels.telegram.recipient, "4242");

      // A test send reaches the fake with a fresh code; entering it confirms the receipt.
      await page.waitForFunction(() => !document.querySelector('[data-testid="test-telegram"]')?.disabled);
      await page.getByTestId("test-telegram").click();
      await page.getByTestId("test-note-telegram").waitFor();
      assert.equal(await page.getByTestId("test-note-telegram").getAttribute("data-tone"), "success");
      assert.equal(telegram.sent.length, 1);
      assert.equal(String(telegram.sent[0].chat_id), "4242");
      const received = /\b(\d{6})\b/.exec(telegram.sent[0].text)?.[1];
      assert.ok(received, `a 6-digit code in ${telegram.sent[0].text}`);
      await page.getByTestId("receipt-input-telegram").fill(received);
      await page.getByTestId("receipt-confirm-telegram").click();
      await page.waitForFunction(
        () =>
          document.querySelector('[data-testid="receipt-note-telegram"]')?.textContent ===
          "Receipt confirmed — you verified you saw it on your device. Not provider delivery or read proof.",
      );
      await page.waitForFunction(() => /ACTIVE · RECEIPT CONFIRMED/.test(document.querySelector('[data-testid="channel-telegram"]')?.textContent ?? ""));
      // The steps the confirmation completes no longer ask for anything.
      assert.equal(await page.getByTestId("test-note-telegram").count(), 0);
      assert.equal(await page.getByTestId("save-note-telegram").count(), 0);
      assert.doesNotMatch(await page.getByTestId("channel-telegram").innerText(), /Enter the 6-digit code below|Chat id saved\./);
      assert.match(await page.getByTestId("tile-receipt-confirmed-history").innerText(), /Telegram/);

      await page.getByTestId("expand-all").click();
      assert.equal(await page.getByTestId("expand-all").innerText(), "COLLAPSE ALL DIAGNOSTICS");
      assert.equal((await page.locator(".alerts-details[open]").count()) >= 10, true);
      await page.screenshot({ path: join(RESULTS, "alerts-diagnostics-open.png"), fullPage: true });

      // Clearing the token leaves no sender behind.
      await page.getByTestId("secret-clear-telegram_bot_token").click();
      await page.waitForFunction(() => document.querySelector('[data-testid="secret-note-telegram_bot_token"]')?.textContent === "Saved value cleared.");
      await page.waitForFunction(() => document.querySelector('[data-testid="secret-badge-telegram_bot_token"]')?.textContent === "NOT SET");
    } finally {
      await session.close();
    }
  });
});
