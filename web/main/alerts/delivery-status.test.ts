import { describe, expect, it } from "vitest";
import { deriveChannelState, eventSummary, missingLabels, parseEventTime, recentActivity } from "./delivery-status";
import { normalizeNotificationSettings } from "./notification-prefs";

const prefsWith = (channels: Record<string, unknown>, extra: Record<string, unknown> = {}) => normalizeNotificationSettings({ channels, ...extra });

function state(
  channel: Parameters<typeof deriveChannelState>[0],
  opts: { mode?: string; master?: boolean; status?: unknown; error?: string; prefs?: ReturnType<typeof prefsWith>; draft?: string },
) {
  return deriveChannelState(channel, {
    appMode: opts.mode ?? "live",
    masterEnabled: opts.master ?? true,
    status: opts.status ?? null,
    statusError: opts.error ?? "",
    prefs: opts.prefs ?? prefsWith({}),
    draft: opts.draft,
  });
}

describe("channel status label, tone and next step", () => {
  const enabled = prefsWith({ telegram: { enabled: true, recipient: "12345" } });
  it.each([
    [
      "showcase, backend ready",
      { mode: "showcase", status: { telegram: { can_send: true } } },
      "READY · LIVE ONLY",
      "#67E8F9",
      "Current mode blocks outbound delivery.",
    ],
    ["showcase, not ready", { mode: "showcase" }, "NOT READY · LIVE ONLY", "#FCD34D", "Current mode blocks outbound delivery."],
    [
      "live ready",
      { status: { channels: { telegram: { can_send: true, configured: true, enabled: true } } }, prefs: enabled },
      "READY · DELIVERY NOT PROVEN",
      "#6EE7B7",
      "",
    ],
    ["live disabled", { status: { telegram: { configured: true } } }, "DISABLED", "#FCD34D", "Telegram notifications are disabled."],
    [
      "live, no chat id",
      { prefs: prefsWith({ telegram: { enabled: true } }), status: { telegram: { configured: true } } },
      "DESTINATION MISSING",
      "#FCD34D",
      "Saved Telegram chat id is missing. Message your bot first, then save the chat id.",
    ],
    [
      "live, no bot token",
      { prefs: enabled, status: { telegram: { configured: false } } },
      "BOT TOKEN UNAVAILABLE",
      "#FCA5A5",
      "Backend Telegram bot token is not configured.",
    ],
    ["live, configured but not sendable", { prefs: enabled, status: { telegram: { configured: true } } }, "PENDING", "#FCD34D", ""],
    ["alerts off, enabled", { master: false, prefs: enabled }, "PAUSED · ALERTS OFF", "#94A3B8", "Alerts are off. Channel settings and destination are kept."],
    ["alerts off, disabled", { master: false }, "DISABLED", "#94A3B8", "Alerts are off. Channel settings and destination are kept."],
    [
      "status unreadable",
      { prefs: enabled, status: { telegram: { configured: true } }, error: "Notification status failed (500)" },
      "PENDING",
      "#FCD34D",
      "Notification status is unavailable.",
    ],
  ])("%s", (_name, opts, label, tone, next) => {
    const s = state("telegram", opts);
    expect([s.statusLabel, s.statusTone, s.blockedReason]).toEqual([label, tone, next]);
  });

  it("names the confirmed receipt for a ready channel and keeps the carrier channels plain", () => {
    const confirmed = { can_send: true, enabled: true, last_user_confirmed: { status: "user_confirmed", created_at: "2026-12-27 02:30:00" } };
    const telegram = state("telegram", { status: { telegram: confirmed } });
    expect([telegram.statusLabel, telegram.blockedReason]).toEqual([
      "ACTIVE · RECEIPT CONFIRMED",
      "You confirmed seeing the test message. Provider delivery/read proof is unavailable.",
    ]);
    expect(telegram.receiptSummary).toMatch(/^USER CONFIRMED · Dec 27 · /);
    const sms = state("sms", { status: { sms: confirmed } });
    expect([sms.statusLabel, sms.receiptSummary]).toEqual(["READY · DELIVERY NOT PROVEN", ""]);
  });

  it("asks for the edited email to be saved, then names the missing SMTP parts", () => {
    const prefs = prefsWith({ email: { enabled: true, recipient: "ops@example.test" } });
    const status = { email: { configured: false, missing_fields: ["host", "password", "relay"] } };
    expect(state("email", { prefs, status, draft: "other@example.test" }).blockedReason).toBe("Save the edited destination email first.");
    expect(state("email", { prefs, status, draft: " ops@example.test " }).blockedReason).toBe("Backend SMTP is incomplete: SMTP host, SMTP password, relay.");
    // Email counts as unconfigured only when the backend says so.
    expect(state("email", { prefs, status: null }).blockedReason).toBe("");
  });

  it("reads Slack's destination from the saved preference and its recipient from the backend only", () => {
    const prefs = prefsWith({ slack: { enabled: true, recipient: "https://hooks.slack.com/…wxyz" } });
    const s = state("slack", { prefs, status: { slack: { configured: false } } });
    expect([s.statusLabel, s.effectiveRecipient, s.savedDestination]).toEqual(["WEBHOOK URL INVALID", "", "https://hooks.slack.com/…wxyz"]);
  });
});

describe("missing prerequisite labels", () => {
  it.each([
    ["whatsapp", ["sender"], ["Twilio WhatsApp sender"]],
    ["sms", ["sender", "account_sid"], ["Twilio from number", "Twilio account SID"]],
    ["ntfy", ["server_url", "brand_new"], ["ntfy server URL (VEXA_NTFY_SERVER_URL)", "brand_new"]],
    ["http_webhook", "destination_url", []],
  ] as const)("%s %j", (channel, fields, expected) => {
    expect(missingLabels(channel, fields)).toEqual(expected);
  });
});

describe("event summaries and times", () => {
  it.each([
    [null, "none yet"],
    [{ sent_at: "2026-12-27T02:00:00Z" }, "none yet"],
    [{ status: "provider_accepted" }, "PROVIDER ACCEPTED"],
    [{ status: "cooldown", created_at: "not a date" }, "COOLDOWN"],
  ])("%j reads %s", (event, expected) => {
    expect(eventSummary(event)).toBe(expected);
  });

  it("reads a zoneless time as UTC and prefers sent_at", () => {
    expect(parseEventTime("2026-12-27 02:30:00.5")).toBe(Date.UTC(2026, 11, 27, 2, 30, 0, 500));
    const when = new Date(Date.UTC(2026, 11, 27, 2, 30));
    const local = when.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).replace(",", " ·");
    expect(eventSummary({ status: "sent", sent_at: "2026-12-27T02:30:00Z", created_at: "2020-01-01 00:00:00" })).toBe(`SENT · ${local}`);
  });

  it("merges every channel's attempts newest first, tagged, at most 25", () => {
    const attempts = (channel: string, n: number) =>
      Array.from({ length: n }, (_, i) => ({
        status: "sent",
        created_at: `2026-12-${String(i + 1).padStart(2, "0")} 00:00:00`,
        ...(channel === "email" ? { channel } : {}),
      }));
    const status = { channels: { email: { recent_attempts: attempts("email", 20) }, web_push: { recent_attempts: attempts("web_push", 10) } } };
    const merged = recentActivity(status, ["email", "web_push"]);
    expect(merged).toHaveLength(25);
    expect(merged[0].created_at).toBe("2026-12-20 00:00:00");
    expect(merged.filter((e) => e.channel === "web_push")).toHaveLength(merged.length - merged.filter((e) => e.channel === "email").length);
  });
});
