import { describe, expect, it } from "vitest";
import { normalizeContent, normalizeNotificationSettings, normalizeSeverities } from "./notification-prefs";
import { composeMessage, samplePushPayload } from "./message-composer";

describe("notification preference normalisation", () => {
  it.each([
    ["keeps the known categories in canonical order", ["Limit ", "warning", "sometimes"], ["warning", "limit"]],
    ["keeps an empty list empty", [], []],
    ["reads a missing value as every category", undefined, ["warning", "limit", "enforcement"]],
    ["reads a non-list as every category", "warning", ["warning", "limit", "enforcement"]],
  ])("%s", (_name, given, expected) => {
    expect(normalizeSeverities(given)).toEqual(expected);
  });

  it("fills the defaults of an empty record", () => {
    const prefs = normalizeNotificationSettings(undefined);
    expect(prefs.master_enabled).toBe(true);
    expect(prefs.in_app).toBe(true);
    expect(prefs.content).toEqual({ include_amount: false, include_scope: false, include_reset: true, include_link: true, privacy_mode: false });
    expect(Object.keys(prefs.channels)).toEqual(["email", "sms", "whatsapp", "telegram", "http_webhook", "web_push", "pushover", "ntfy", "slack", "discord"]);
    expect(prefs.channels.email).toEqual({ enabled: false, recipient: "", severities: ["warning", "limit", "enforcement"] });
    expect(prefs.email_enabled).toBe(false);
    expect(prefs.discord_webhook_url).toBe("");
  });

  it("takes a flat key when the channel entry is missing, trimmed into both places", () => {
    const prefs = normalizeNotificationSettings({ telegram_chat_id: "  12345 ", telegram_enabled: true });
    expect(prefs.channels.telegram.recipient).toBe("12345");
    expect(prefs.channels.telegram.enabled).toBe(true);
    expect(prefs.telegram_chat_id).toBe("12345");
  });

  it("lets the channel entry win over a stale flat key and keeps its extra keys", () => {
    const prefs = normalizeNotificationSettings({
      email_enabled: false,
      email_address: "old@example.test",
      channels: { email: { enabled: true, recipient: "new@example.test", cooldown: 30, severities: ["limit"] }, pager: { enabled: true } },
      master_enabled: false,
    });
    expect(prefs.channels.email).toEqual({ enabled: true, recipient: "new@example.test", cooldown: 30, severities: ["limit"] });
    expect(prefs.email_enabled).toBe(true);
    expect(prefs.email_address).toBe("new@example.test");
    expect(prefs.channels.pager).toEqual({ enabled: true });
    expect(prefs.master_enabled).toBe(false);
  });

  it("never gives web push a recipient", () => {
    const prefs = normalizeNotificationSettings({ channels: { web_push: { enabled: true, recipient: "https://push.example.test" } } });
    expect(prefs.channels.web_push.recipient).toBe("");
    expect(prefs.web_push_enabled).toBe(true);
  });

  it("reads content toggles as booleans, defaults where absent", () => {
    expect(normalizeContent({ include_amount: 1, include_link: 0, privacy_mode: null })).toEqual({
      include_amount: true,
      include_scope: false,
      include_reset: true,
      include_link: false,
      privacy_mode: false,
    });
  });
});

const allOn = { include_amount: true, include_scope: true, include_reset: true, include_link: true, privacy_mode: false };
const context = { spendUsd: 12.5, spendPartial: true, thresholdUsd: 10, limitUsd: 20, scopeLabel: "openai", resetLabel: "Feb 1" };

describe("alert message composer", () => {
  it("writes every allowed line for a live warning", () => {
    expect(composeMessage("warning", "live", allOn, context)).toEqual({
      event: "warning",
      title: "Vexa: spend warning",
      shortBody: "API spend crossed your warning threshold this cycle.",
      richLines: [
        "API spend crossed your warning threshold this cycle.",
        "Measured spend ≥$12.50 vs warning threshold $10.00.",
        "Scope: openai.",
        "Cycle resets Feb 1.",
        "Open Vexa → Alerts for delivery truth and controls.",
      ],
      richBody: [
        "API spend crossed your warning threshold this cycle.",
        "Measured spend ≥$12.50 vs warning threshold $10.00.",
        "Scope: openai.",
        "Cycle resets Feb 1.",
        "Open Vexa → Alerts for delivery truth and controls.",
      ].join("\n"),
    });
  });

  it.each([
    ["limit", "Measured spend ≥$12.50 vs enforced limit $20.00."],
    ["kill", "Measured spend ≥$12.50 vs enforced limit $20.00."],
    ["provider_test", "Measured spend ≥$12.50 vs enforced limit $10.00."],
  ])("compares a %s against its reference", (event, line) => {
    expect(composeMessage(event, "live", allOn, context).richLines[1]).toBe(line);
  });

  it("marks a demo mode in the title and the second line", () => {
    const message = composeMessage("warning", "showcase", { ...allOn, include_amount: false, include_scope: false }, {});
    expect(message.title).toBe("[SHOWCASE DEMO] Vexa: spend warning");
    expect(message.richLines[1]).toBe("Mode: SHOWCASE DEMO — synthetic data, never live truth.");
  });

  it("leaves amounts and scope out in privacy mode", () => {
    const message = composeMessage("warning", "live", { ...allOn, privacy_mode: true }, context);
    expect(message.richBody).not.toMatch(/\$|Scope/);
    const sample = samplePushPayload("warning", "live", { ...allOn, privacy_mode: true }, context);
    expect(sample).not.toHaveProperty("spend_usd");
    expect(sample).not.toHaveProperty("scope");
  });

  it("is the short body alone without link and reset label", () => {
    const content = { ...allOn, include_link: false, include_amount: false, include_scope: false };
    expect(composeMessage("limit", "live", content, {}).richBody).toBe("Spend reached your enforced limit. Enforcement is active.");
    expect(composeMessage("limit", "sandbox", content, {}).richLines).toHaveLength(2);
  });

  it("ignores a negative or missing spend and reads an unknown event as a warning", () => {
    const message = composeMessage("surprise", "", allOn, { spendUsd: -1, thresholdUsd: 5 });
    expect(message.event).toBe("warning");
    expect(message.title).toBe("Vexa: spend warning");
    expect(message.richBody).not.toContain("Measured spend");
  });

  it.each([
    ["warning", "global_budget_warning", "warning", { threshold_usd: 10 }],
    ["kill", "global_kill_switch_engaged", "enforcement", { limit_usd: 20 }],
    ["limit", "global_budget_limit_reached", "limit", { limit_usd: 20 }],
  ])("builds the %s sample payload", (event, type, severity, reference) => {
    expect(samplePushPayload(event, "Live", allOn, context)).toEqual({
      schema: "vexa.alert",
      version: 1,
      event_key: `sample-${event}`,
      event_type: type,
      severity,
      mode: "live",
      title: composeMessage(event, "live", allOn).title,
      message: composeMessage(event, "live", allOn).shortBody,
      occurred_at: "2026-01-01T00:00:00",
      spend_usd: 12.5,
      ...reference,
      scope: "openai",
      projected_reset: "Feb 1",
      link_hint: "Open Vexa → Alerts for delivery truth and controls.",
    });
  });
});
