import { describe, expect, it } from "vitest";
import { budgetDispatchPlan, dispatchLedger, killDispatchPlan } from "./alert-dispatch";
import {
  buildWarningNotificationPayload,
  candidateLabel,
  deliveryActions,
  followSavedDestinations,
  receiptCodeDraft,
  SECRET_SAVED_TEXT,
} from "./delivery-actions";
import { composeMessage } from "./message-composer";
import { CONTENT_DEFAULTS, normalizeNotificationSettings, type WarningNotificationSettings } from "./notification-prefs";
import { fakeService, type ServiceCall } from "../../tests/unit-support/fake-service";

type JsonAnswer = { ok: boolean; status: number; body: unknown };

interface Harness {
  calls: ServiceCall[];
  writes: WarningNotificationSettings[];
  reloads: number;
  actions: ReturnType<typeof deliveryActions>;
}

function harness(opts: { mode?: string; prefs?: Record<string, unknown>; answer?: JsonAnswer | Error; writeOk?: boolean } = {}): Harness {
  const service = fakeService(() => (opts.answer instanceof Error ? opts.answer : (opts.answer ?? { status: 200, body: {} })));
  const h: Harness = { calls: service.calls, writes: [], reloads: 0, actions: null as never };
  let prefs = normalizeNotificationSettings(opts.prefs ?? {});
  h.actions = deliveryActions({
    appMode: opts.mode ?? "live",
    client: service.client,
    prefs: () => prefs,
    updateSetting: async (_key, value) => {
      h.writes.push(value as WarningNotificationSettings);
      if (opts.writeOk === false) return false;
      prefs = value as WarningNotificationSettings;
      return true;
    },
    reloadStatus: async () => {
      h.reloads += 1;
    },
    reloadSecrets: async () => undefined,
  });
  return h;
}

describe("demo modes refuse before any request", () => {
  it.each([
    ["test email", (a: Harness["actions"]) => a.sendTest("email"), "Email delivery is blocked outside live mode."],
    ["test ntfy", (a: Harness["actions"]) => a.sendTest("ntfy"), "ntfy delivery is blocked outside live mode."],
    ["receipt", (a: Harness["actions"]) => a.verifyReceipt("telegram", "123456"), "Receipt verification is live-mode only."],
    ["detection", (a: Harness["actions"]) => a.detectTelegramChatId(), "Chat id detection is live-mode only."],
    [
      "secret save",
      (a: Harness["actions"]) => a.saveSecret("telegram_bot_token", "abc"),
      "Sender setup is live-mode only — demo modes never touch real sender credentials.",
    ],
    [
      "secret clear",
      (a: Harness["actions"]) => a.clearSecret("telegram_bot_token"),
      "Sender setup is live-mode only — demo modes never touch real sender credentials.",
    ],
  ])("%s in showcase", async (_name, run, message) => {
    const h = harness({ mode: "showcase" });
    expect(await run(h.actions)).toMatchObject({ tone: "warning", message });
    expect(h.calls).toEqual([]);
  });

  it("leaves master, content and routes alone outside Live", async () => {
    const h = harness({ mode: "sandbox" });
    expect([await h.actions.toggleMaster(), await h.actions.toggleContent("include_amount"), await h.actions.toggleRoute("email", "limit")]).toEqual([
      false,
      false,
      false,
    ]);
    expect(h.writes).toEqual([]);
  });

  it("pauses test sends with the master switch off", async () => {
    const h = harness({ prefs: { master_enabled: false } });
    expect(await h.actions.sendTest("slack")).toEqual({ tone: "warning", message: "Alerts are off — test sends are paused with the master switch." });
    expect(h.calls).toEqual([]);
  });
});

describe("destination commit", () => {
  it("sends nothing for an unchanged destination", async () => {
    const h = harness({ prefs: { channels: { email: { recipient: "a@b.test" } } } });
    expect(await h.actions.commitDestination("email", "  a@b.test ")).toBeNull();
    expect([h.writes, h.reloads]).toEqual([[], 0]);
  });

  it.each([
    ["saves", "sms", " +15550001111 ", true, { tone: "success", message: "Phone number saved." }],
    ["clears", "telegram", "", true, { tone: "success", message: "Chat id cleared." }],
    ["fails", "discord", "https://discord.com/api/webhooks/1/x", false, { tone: "warning", message: "Unable to save Discord webhook URL." }],
  ] as const)("%s", async (_name, channel, draft, writeOk, note) => {
    const h = harness({ prefs: { channels: { telegram: { recipient: "42" } } }, writeOk });
    expect(await h.actions.commitDestination(channel, draft)).toEqual(note);
    expect(h.writes[0].channels[channel].recipient).toBe(draft.trim());
    expect(h.reloads).toBe(writeOk ? 1 : 0);
  });
});

describe("destination drafts", () => {
  it("follow their own saved value and leave the others as typed", () => {
    const first = followSavedDestinations({}, {}, { email: "a@b.test", sms: "" });
    expect(first.drafts).toEqual({ email: "a@b.test", sms: "" });
    const typed = { ...first.drafts, email: "typing@b.test", sms: "+1555" };
    const next = followSavedDestinations(typed, first.lastSaved, { email: "a@b.test", sms: "+1666" });
    expect(next.drafts).toEqual({ email: "typing@b.test", sms: "+1666" });
  });
});

describe("the preference payload", () => {
  const current = normalizeNotificationSettings({ channels: { sms: { enabled: true, recipient: "+1555", severities: ["limit"] } }, master_enabled: false });

  it("takes a flat field into the channel and keeps the rest", () => {
    const next = buildWarningNotificationPayload(current, { pushover_user_key: "ukey" });
    expect(next.channels.pushover.recipient).toBe("ukey");
    expect(next.pushover_user_key).toBe("ukey");
    expect(next.channels.sms).toEqual({ enabled: true, recipient: "+1555", severities: ["limit"] });
    expect(next.master_enabled).toBe(false);
  });

  it("lets a channel entry win over a flat field and merges content", () => {
    const next = buildWarningNotificationPayload(current, {
      channels: { sms: { severities: ["enforcement", "warning"] } },
      sms_enabled: false,
      content: { privacy_mode: true },
    });
    expect(next.channels.sms).toEqual({ enabled: false, recipient: "+1555", severities: ["warning", "enforcement"] });
    expect(next.content).toEqual({ ...CONTENT_DEFAULTS, privacy_mode: true });
  });

  it("toggles a route in and out, in canonical order", async () => {
    const h = harness({ prefs: { channels: { ntfy: { severities: ["enforcement"] } } } });
    await h.actions.toggleRoute("ntfy", "warning");
    expect(h.writes[0].channels.ntfy.severities).toEqual(["warning", "enforcement"]);
    await h.actions.toggleRoute("ntfy", "enforcement");
    expect(h.writes[1].channels.ntfy.severities).toEqual(["warning"]);
  });
});

describe("test sends", () => {
  it.each([
    [
      "email without a channel",
      "email",
      { deliveries: { email: { ok: true } } },
      { tone: "success", message: "Test email delivery verified." },
      { mode: "live" },
    ],
    [
      "pushover not accepted, empty detail",
      "pushover",
      { deliveries: { pushover: { ok: true, provider_accepted: false, detail: "" } } },
      { tone: "warning", message: "Pushover accepted the request — delivery is not proven until you see it. Enter the 6-digit code below to confirm." },
      { mode: "live", channel: "pushover" },
    ],
    [
      "webhook with the service's detail",
      "http_webhook",
      { deliveries: { http_webhook: { ok: false, detail: "Endpoint answered 500." } } },
      { tone: "warning", message: "Endpoint answered 500." },
      { mode: "live", channel: "http_webhook" },
    ],
    ["unreadable answer", "sms", "nonsense", { tone: "warning", message: "Test SMS delivery remains unverified." }, { mode: "live", channel: "sms" }],
  ] as const)("%s", async (_name, channel, body, note, sent) => {
    const h = harness({ answer: { ok: true, status: 200, body } });
    expect(await h.actions.sendTest(channel)).toEqual(note);
    expect(h.calls).toEqual([{ path: "/notifications/test", method: "POST", body: sent }]);
    expect(h.reloads).toBe(1);
  });

  it("shows a failed request's message, or the channel's fallback", async () => {
    expect(await harness({ answer: new Error("socket hang up") }).actions.sendTest("discord")).toEqual({ tone: "warning", message: "socket hang up" });
    expect(await harness({ answer: new Error("") }).actions.sendTest("telegram")).toEqual({ tone: "warning", message: "Test Telegram message failed." });
  });
});

describe("receipt confirmation", () => {
  it("keeps digits only, at most six", () => {
    expect(receiptCodeDraft("12a45")).toBe("1245");
    expect(receiptCodeDraft("1234567")).toBe("123456");
  });

  it("asks for six digits before any request", async () => {
    const h = harness();
    expect(await h.actions.verifyReceipt("email", receiptCodeDraft("12a45"))).toMatchObject({ message: "Enter the 6-digit code shown on your device." });
    expect(h.calls).toEqual([]);
  });

  it.each([
    [{ ok: true }, "success", "Receipt confirmed — you verified you saw it on your device. Not provider delivery or read proof.", true],
    [{ ok: false, reason: "code_mismatch" }, "warning", "That code doesn't match the latest test. Check the message on your device.", false],
    [{ ok: false, reason: "no_pending_test" }, "warning", "Send a test first, then enter the code you receive.", false],
    [{ ok: false, reason: "expired" }, "warning", "Could not verify the receipt code.", false],
  ])("%j", async (body, tone, message, confirmed) => {
    const h = harness({ answer: { ok: true, status: 200, body } });
    expect(await h.actions.verifyReceipt("ntfy", "654321")).toEqual({ tone, message, confirmed });
    expect(h.calls[0]).toEqual({ path: "/notifications/verify_receipt", method: "POST", body: { channel: "ntfy", code: "654321" } });
  });

  // The service's one refusal shape for a mode that may not verify: 403 {ok: false, detail}.
  it("says the refusal's own words", async () => {
    const body = { ok: false, reason: "live_only", detail: "Receipt verification is live-mode only." };
    const h = harness({ answer: { ok: false, status: 403, body } });
    expect(await h.actions.verifyReceipt("ntfy", "654321")).toEqual({ tone: "warning", message: "Receipt verification is live-mode only.", confirmed: false });
    expect(h.calls[0]).toEqual({ path: "/notifications/verify_receipt", method: "POST", body: { channel: "ntfy", code: "654321" } });
  });
});

describe("Telegram chat-id detection", () => {
  it("offers the candidates with their type only when not private", async () => {
    const h = harness({
      answer: {
        ok: true,
        status: 200,
        body: {
          candidates: [
            { chat_id: 111, label: "Jane", type: "private" },
            { chat_id: "-100222", label: "", type: "group" },
          ],
        },
      },
    });
    const result = await h.actions.detectTelegramChatId();
    expect(result.message).toBe("Chat id candidates found.");
    expect(result.candidates.map(candidateLabel)).toEqual(["Jane · 111", "-100222 (group)"]);
  });

  it.each([
    [{ ok: true, status: 200, body: { candidates: [] } }, "No chat id candidates found."],
    [{ ok: false, status: 502, body: {} }, "Chat id detection failed (502)."],
    [{ ok: false, status: 400, body: { detail: "Set a bot token first." } }, "Set a bot token first."],
  ])("%j", async (answer, message) => {
    expect(await harness({ answer }).actions.detectTelegramChatId()).toEqual({ tone: "warning", message, candidates: [] });
  });
});

describe("sender secrets", () => {
  it("saves a pasted value to the sealed store and says so", async () => {
    const h = harness({ answer: { ok: true, status: 200, body: { ok: true } } });
    expect(await h.actions.saveSecret("pushover_app_token", "  tok  ")).toEqual({ tone: "success", message: SECRET_SAVED_TEXT, saved: true });
    expect(h.calls[0]).toEqual({ path: "/notifications/secrets/pushover_app_token", method: "POST", body: { value: "tok" } });
  });

  it.each([
    ["blank", "  ", null, "Paste a value first."],
    ["refused", "x", { ok: false, status: 404, body: { ok: false } }, "Save failed (404)."],
  ])("%s", async (_name, draft, answer, message) => {
    const h = harness(answer ? { answer } : {});
    expect(await h.actions.saveSecret("ntfy_auth_token", draft)).toMatchObject({ tone: "warning", message, saved: false });
  });

  it.each([
    [{ ok: true, secret: { source: "env" } }, "Saved value cleared. A backend environment value is still set and now applies."],
    [{ ok: true, secret: { source: "none" } }, "Saved value cleared."],
  ])("clears %j", async (body, message) => {
    const h = harness({ answer: { ok: true, status: 200, body } });
    expect(await h.actions.clearSecret("telegram_bot_token")).toEqual({ tone: "success", message });
    expect(h.calls[0].method).toBe("DELETE");
  });
});

describe("automatic dispatch", () => {
  const alert = { level: "warning", title: "Budget warning", message: "Spend crossed the warning." };
  const plan = (channels: Record<string, unknown>, extra: Partial<Parameters<typeof budgetDispatchPlan>[0]> = {}) =>
    budgetDispatchPlan({
      appMode: "live",
      prefs: normalizeNotificationSettings({ channels }),
      alert,
      enforcedLimit: 100,
      enforcedWarning: 80,
      spendUsd: 81.234,
      spendPartial: false,
      ...extra,
    });

  it("dispatches a warning with only SMS once per destination", () => {
    const first = plan({ sms: { enabled: true, recipient: "+1555" } });
    expect(first?.body).toMatchObject({
      event_key: "live:warning:100:80:notifications",
      event_type: "global_budget_warning",
      channels: ["sms"],
      cooldown_minutes: 360,
      metadata: { spend_usd: 81.23, spend_partial: false, budget_limit_usd: 100, warning_limit_usd: 80 },
    });
    const ledger = dispatchLedger();
    expect(ledger.claim(first?.key ?? "")).toBe(true);
    ledger.settle(first?.key ?? "", true);
    expect(ledger.claim(plan({ sms: { enabled: true, recipient: "+1555" } })?.key ?? "")).toBe(false);
    expect(ledger.claim(plan({ sms: { enabled: true, recipient: "+1666" } })?.key ?? "")).toBe(true);
  });

  it("tries a failed dispatch again", () => {
    const ledger = dispatchLedger();
    expect(ledger.claim("k")).toBe(true);
    expect(ledger.claim("k")).toBe(false);
    ledger.settle("k", false);
    expect(ledger.claim("k")).toBe(true);
  });

  it.each([["a limit", { alert: { ...alert, level: "limit" } }, { event_type: "global_budget_limit_reached", cooldown_minutes: 120, severity: "limit" }]])(
    "%s",
    (_name, extra, body) => {
      expect(plan({ email: { enabled: true, recipient: "A@B.test" } }, extra)?.body).toMatchObject(body);
      expect(plan({ email: { enabled: true, recipient: "A@B.test" } }, extra)?.key).toBe("live:limit:100:80:email:a@b.test");
    },
  );

  it.each([
    ["showcase", { appMode: "showcase" }, { sms: { enabled: true, recipient: "+1" } }],
    ["no destination", {}, { sms: { enabled: true, recipient: "" } }],
    ["only Slack", {}, { slack: { enabled: true, recipient: "https://hooks.slack.com/x" } }],
  ])("sends nothing: %s", (_name, extra, channels) => {
    expect(plan(channels, extra)).toBeNull();
  });

  it("counts only the five base channels for the kill switch", () => {
    const message = composeMessage("kill", "live", CONTENT_DEFAULTS);
    const prefs = (channels: Record<string, unknown>) => normalizeNotificationSettings({ channels });
    expect(killDispatchPlan({ appMode: "live", prefs: prefs({ pushover: { enabled: true, recipient: "u" } }), killSwitchActive: true, message })).toBeNull();
    const kill = killDispatchPlan({ appMode: "live", prefs: prefs({ telegram: { enabled: true, recipient: "42" } }), killSwitchActive: true, message });
    expect(kill?.key).toBe("live:kill_switch:telegram:42");
    expect(kill?.body).toMatchObject({
      event_type: "global_kill_switch_engaged",
      severity: "enforcement",
      channels: ["telegram"],
      title: "Vexa: enforcement active",
    });
  });
});
