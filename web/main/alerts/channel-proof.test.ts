import { describe, expect, it } from "vitest";
import { channelProofRow, isQuietRow, maskDestination, proofTime, routesLabel, statusBadge } from "./channel-proof";
import { deriveChannelState } from "./delivery-status";
import { normalizeNotificationSettings } from "./notification-prefs";

describe("row header facts", () => {
  it.each([
    ["jane@example.com", "j···@example.com"],
    ["https://hooks.slack.com/services/T0/B0/abcdwxyz", "···wxyz"],
    ["  ", ""],
    ["@channel", "···nnel"],
  ])("masks %s as %s", (given, expected) => {
    expect(maskDestination(given)).toBe(expected);
  });

  it.each([
    [["warning", "limit", "enforcement"], "→ WARN · LIMIT · ENFORCE", false],
    [["enforcement", "warning"], "→ WARN · ENFORCE", false],
    [[], "→ NO CATEGORIES", true],
  ])("routes %j", (routes, label, empty) => {
    expect(routesLabel(routes)).toEqual({ text: label, empty });
  });
});

const derive = (channel: Parameters<typeof deriveChannelState>[0], status: unknown, channels: Record<string, unknown> = {}, appMode = "live") =>
  deriveChannelState(channel, { appMode, masterEnabled: true, status, statusError: "", prefs: normalizeNotificationSettings({ channels }) });

describe("quiet rows and status badges", () => {
  it.each([
    ["telegram without a bot token", "telegram", { telegram: { configured: false } }, {}, "live", true],
    ["telegram with a bot token", "telegram", { telegram: { configured: true } }, {}, "live", false],
    ["ntfy without a topic, server configured", "ntfy", { ntfy: { configured: true } }, {}, "live", true],
    ["ntfy with a topic saved", "ntfy", { ntfy: { configured: false } }, { ntfy: { recipient: "vexa-alerts-x" } }, "live", false],
    ["email never", "email", { email: { configured: false } }, {}, "live", false],
    ["sms in showcase", "sms", {}, {}, "showcase", false],
    ["sms switched on", "sms", {}, { sms: { enabled: true } }, "live", false],
  ] as const)("%s", (_name, channel, status, channels, mode, quiet) => {
    expect(isQuietRow(derive(channel, status, channels, mode))).toBe(quiet);
  });

  it.each([
    ["quiet", { quiet: true }, "NOT READY", true, "BOT SETUP REQUIRED", "#94A3B8"],
    ["ready, alerts off", {}, "READY", false, "PAUSED · ALERTS OFF", "#94A3B8"],
    ["ready, cooling", { cooling: true }, "READY", true, "READY / COOLING", "#FCD34D"],
    ["disabled, not ready", {}, "NOT READY", true, "DISABLED", "#94A3B8"],
    ["enabled, unknown", { enabled: true }, "UNKNOWN", true, "UNKNOWN", "#FCD34D"],
    ["ready", {}, "READY", true, "READY", "#6EE7B7"],
  ] as const)("%s", (_name, flags, readiness, master, label, tone) => {
    const s = derive(
      "telegram",
      { telegram: { active_cooldowns: "cooling" in flags ? [{ event_type: "global_budget_warning", remaining_minutes: 30 }] : [] } },
      { telegram: { enabled: "enabled" in flags } },
    );
    expect(statusBadge(s, readiness, master, "quiet" in flags)).toEqual({ label, tone });
  });
});

describe("the proof row", () => {
  const accepted = { status: "provider_accepted", event_type: "test_warning_pushover", mode: "live", created_at: "2026-12-27 02:00:00" };
  const row = (status: Record<string, unknown> | null, opts: { mode?: string; unavailable?: boolean; confirmed?: string; recipient?: string } = {}) =>
    channelProofRow({
      key: "pushover",
      state: derive("pushover", { pushover: status ?? {} }, { pushover: { enabled: true, recipient: opts.recipient ?? "ukey" } }, opts.mode ?? "live"),
      status,
      confirmedSummary: opts.confirmed ?? "",
      appMode: opts.mode ?? "live",
      statusUnavailable: opts.unavailable ?? false,
    });

  it("reads Live only in showcase", () => {
    const r = row({ can_send: true, configured: true, enabled: true, last_accepted: accepted }, { mode: "showcase" });
    expect(r).toMatchObject({
      ready: "LIVE ONLY",
      enabled: "UNKNOWN",
      testAccepted: "Unknown · Live only",
      receipt: "Unknown · Live only",
      hasReceipt: false,
      nextAction: "Live only; this mode sends no provider notifications.",
    });
  });

  it("takes the newest accepted Live test of this channel and ignores demo and foreign events", () => {
    const older = { ...accepted, created_at: "2026-12-26 02:00:00" };
    const demo = { ...accepted, mode: "showcase", created_at: "2026-12-28 02:00:00" };
    const foreign = { ...accepted, channel: "ntfy", created_at: "2026-12-29 02:00:00" };
    const r = row({ can_send: true, configured: true, enabled: true, recent_attempts: [older, demo, foreign, accepted] });
    expect(r.testAccepted).toBe(`Accepted · ${proofTime(Date.UTC(2026, 11, 27, 2))}`);
    expect(r.ready).toBe("READY");
    expect(r.configured).toBe("CONFIGURED");
    expect(r.liveTrigger).toBe("Unknown · available history incomplete");
  });

  it("counts configured only with a recipient, and names the missing setup", () => {
    const r = row({ can_send: false, configured: true, enabled: true }, { recipient: "" });
    expect([r.configured, r.nextAction]).toEqual(["NOT CONFIGURED", "Add and save a destination in setup."]);
    const unconfigured = row({ can_send: false, configured: false, enabled: true, missing_fields: ["app_token"] });
    expect(unconfigured.nextAction).toBe("Restore sender setup: Pushover app token (VEXA_PUSHOVER_APP_TOKEN), then retest. Prior receipts are kept.");
  });

  it("reads evidence when the backend gives it", () => {
    const r = row({
      evidence: {
        ready: { value: true },
        enabled: { value: true },
        configured: { value: true },
        test_accepted: accepted,
        user_confirmed: { supported: false },
        live_trigger: { status: "delivery_unverified", event_type: "global_budget_warning", mode: "live", sent_at: "2026-12-27T03:00:00Z" },
      },
    });
    expect(r.receipt).toBe("Not supported for this channel");
    expect(r.liveTrigger).toBe(`Provider accepted · ${proofTime(Date.UTC(2026, 11, 27, 3))} · delivery unverified`);
  });

  it("with status unavailable says so instead of guessing", () => {
    const r = row({ can_send: true, enabled: true }, { unavailable: true, confirmed: "USER CONFIRMED · Dec 27 · 2:00 AM" });
    expect([r.ready, r.nextAction, r.receipt, r.hasReceipt]).toEqual([
      "UNKNOWN",
      "Refresh channel status before testing; readiness is unknown.",
      "USER CONFIRMED · Dec 27 · 2:00 AM",
      true,
    ]);
  });
});
