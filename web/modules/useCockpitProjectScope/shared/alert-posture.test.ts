import { describe, expect, it } from "vitest";
import { activityLabel, alertDeliveryPosture, budgetAlertBanner, channelPosture, channelView, deliveryLabel } from "./alert-posture";

describe("channel posture", () => {
  it.each([
    [{ can_send: true, active_cooldowns: [{}] }, "cooldown"],
    [{ can_send: true }, "ready"],
    [{ enabled: true, configured: true }, "missing_recipient"],
    [{ enabled: true, recipient: "x" }, "unconfigured"],
    [{ enabled: true, configured: true, recipient: "x" }, "pending"],
    [{ enabled: false, configured: true, recipient: "x" }, "disabled"],
    [undefined, "disabled"],
  ])("%j is %s", (status, expected) => {
    expect(channelPosture(status)).toBe(expected);
  });

  it.each([
    ["telegram", { enabled: true, configured: true }, "DESTINATION MISSING", "Add a destination Telegram chat id in Warning Notifications."],
    [
      "email",
      { enabled: true, recipient: "a@b" },
      "SMTP UNAVAILABLE",
      "Blocked by server setup: backend SMTP is not configured. No sends are possible until it is.",
    ],
    ["ntfy", {}, "DISABLED", "Turn on ntfy notifications in Warning Notifications to arm this channel."],
    ["slack", { enabled: true, configured: true, recipient: "x" }, "PENDING", "Checking channel status — state is unknown right now, not assumed ready."],
    [
      "sms",
      { can_send: true, active_cooldowns: [1] },
      "READY / COOLING",
      "Armed, but a recent send is cooling down — duplicate warnings are suppressed until the cooldown ends. Delivery remains unproven.",
    ],
    [
      "pushover",
      { can_send: true, user_confirmed: true },
      "ACTIVE · RECEIPT CONFIRMED",
      "You confirmed seeing the test message. Provider delivery/read proof is unavailable.",
    ],
  ] as const)("%s with %j reads %s", (id, status, label, next) => {
    const view = channelView(id, status);
    expect(view.postureLabel).toBe(label);
    expect(view.nextStep).toBe(next);
  });

  it("never claims delivery for a ready channel", () => {
    expect(channelView("email", { can_send: true }).truthLabel).toBe("DELIVERY NOT PROVEN");
    expect(channelView("email", { can_send: true, last_user_confirmed: "2026-03-05" }).truthLabel).toBe("RECEIPT CONFIRMED");
  });
});

describe("delivery posture summary", () => {
  it("blocks every channel outside live mode", () => {
    const s = alertDeliveryPosture("sandbox", { email: { can_send: true } }, null, true);
    expect(s).toMatchObject({ posture: "demo", label: "DEMO", detail: "Notification delivery is blocked outside live mode." });
    expect(s.counts.ready).toBe(0);
    expect(s.channels).toHaveLength(10);
    expect(s.channels[0]).toMatchObject({
      postureLabel: "LIVE ONLY",
      nextStep: "SANDBOX never sends real notifications. Outbound channels only apply to Live.",
      detail: "SANDBOX never sends real outbound notifications.",
    });
  });

  it.each([
    ["a status error", { email: {} }, "backend down", "backend down"],
    ["no status", null, null, "Notification channel state is unavailable."],
  ])("is unknown with %s", (_case, status, error, detail) => {
    expect(alertDeliveryPosture("live", status, error, true)).toMatchObject({ posture: "unknown", label: "UNKNOWN", detail, channels: [] });
  });

  it.each([
    [
      "ready channels",
      { email: { can_send: true }, telegram: { can_send: true } },
      "ready",
      "2 READY",
      "email, telegram channels ready for Live notification requests.",
    ],
    [
      "a cooldown",
      { channels: { email: { can_send: true, active_cooldowns: [1] } } },
      "cooldown",
      "1 READY",
      "email channel ready for Live notification requests. 1 cooldown active from recent accepted requests.",
    ],
    [
      "two cooldowns",
      { email: { can_send: true, active_cooldowns: [1, 2] } },
      "cooldown",
      "1 READY",
      "email channel ready for Live notification requests. 2 cooldowns active from recent accepted requests.",
    ],
    [
      "a receipt-confirmed channel",
      { ntfy: { can_send: true, user_confirmed_receipt: true } },
      "ready",
      "1 ACTIVE",
      "ntfy channel ready for Live notification requests. ntfy channel manually receipt-confirmed. Provider delivery/read proof is unavailable.",
    ],
    [
      "enabled but blocked channels",
      { sms: { enabled: true }, slack: { enabled: true, recipient: "x" } },
      "degraded",
      "BLOCKED",
      "sms, slack channels enabled but still blocked by backend or destination prerequisites.",
    ],
    [
      "a destination without arming",
      { email: { recipient: "a@b" } },
      "degraded",
      "UNARMED",
      "Notification routing is partially configured, but no live delivery channel is armed yet.",
    ],
    ["everything off", { email: {} }, "disabled", "ALL OFF", "All outbound notification channels are off."],
  ])("with %s", (_case, status, posture, label, detail) => {
    expect(alertDeliveryPosture("live", status, null, true)).toMatchObject({ posture, label, detail });
  });

  it("pauses ready channels while alerts are off", () => {
    const s = alertDeliveryPosture("live", { email: { can_send: true } }, null, false);
    expect(s).toMatchObject({ posture: "paused", label: "ALERTS OFF", detail: "All alert delivery is paused. Channel settings are kept." });
    expect(s.channels[0]).toMatchObject({ postureLabel: "PAUSED · ALERTS OFF", tone: "#94A3B8", nextStep: "Ready — will resume when alerts are turned on." });
  });
});

describe("banner texts", () => {
  const summary = alertDeliveryPosture(
    "live",
    {
      email: { can_send: true, last_sent: { status: "sent", sent_at: "2026-03-05T10:00:00" } },
      telegram: { enabled: true, last_failure: { status: "provider_error", created_at: "2026-03-05T11:30:00" } },
    },
    null,
    true,
  );

  it.each([
    ["an error", summary, "boom", "STATUS UNAVAILABLE", "#FCA5A5"],
    ["no summary", null, null, "STATUS UNKNOWN", "#FCD34D"],
    ["ready channels", summary, null, "1 READY", "#6EE7B7"],
    ["nothing enabled", alertDeliveryPosture("live", { email: {} }, null, true), null, "NO CHANNELS", "#94A3B8"],
  ])("delivery label with %s", (_case, s, error, label, tone) => {
    expect(deliveryLabel(s, error)).toMatchObject({ label, tone });
  });

  it("names the latest activity with its channel's short name", () => {
    expect(activityLabel(summary)).toEqual({ label: "TELEGRAM PROVIDER ERROR · Mar 5 · 11:30", tone: "#FCA5A5" });
    expect(activityLabel(alertDeliveryPosture("live", { email: {} }, null, true)).label).toBe("none yet");
  });

  it.each([
    ["live with a limit alert", "live", { level: "limit", title: "T", message: "M", dismissible: false } as const, false, "ENFORCED BLOCK", "#F87171", "T"],
    ["live with a kill switch", "live", null, true, "KILL ACTIVE", "#F87171", "Kill switch active"],
    ["live with a warning", "live", { level: "warning", title: "W", message: "M", dismissible: true } as const, false, "WARNING ACTIVE", "#FCD34D", "W"],
  ])("banner %s", (_case, mode, alert, kill, badge, tone, title) => {
    const banner = budgetAlertBanner(mode, alert, kill, summary, null);
    expect(banner).toMatchObject({ badge, tone, title });
    expect(banner?.chips).toEqual([badge, "1 READY", "TELEGRAM PROVIDER ERROR · Mar 5 · 11:30"]);
  });

  it.each([
    ["outside live mode", "showcase", true],
    ["without alert or kill switch", "live", false],
  ])("no banner %s", (_case, mode, kill) => {
    expect(budgetAlertBanner(mode, null, kill, summary)).toBeNull();
  });
});
