import { describe, expect, it } from "vitest";
import { OUTBOUND_CHANNELS, type OutboundChannel } from "../../alerts/channel-descriptors";
import { deriveChannelState, type ChannelState } from "../../alerts/delivery-status";
import { normalizeNotificationSettings } from "../../alerts/notification-prefs";
import { setupChecklist } from "../../alerts/proof-lanes";
import {
  activeChannelsTile,
  activeCooldownsText,
  activityLine,
  backendPushLine,
  coverageFact,
  doctorLine,
  endpointCheckLine,
  lastActivityFact,
  liveScopeFact,
  nextActionTile,
  receiptHistoryTile,
  routeCoverageTile,
  secretView,
  secretsAccess,
} from "./alerts-overview";

function states(status: Record<string, unknown>, channels: Record<string, unknown>): Record<OutboundChannel, ChannelState> {
  const prefs = normalizeNotificationSettings({ channels });
  const out = {} as Record<OutboundChannel, ChannelState>;
  for (const c of OUTBOUND_CHANNELS) out[c] = deriveChannelState(c, { appMode: "live", masterEnabled: true, status, statusError: "", prefs });
  return out;
}

describe("status tiles", () => {
  it("names the enabled ready rows, else NONE in amber", () => {
    const ready = states({ email: { can_send: true, enabled: true }, slack: { can_send: true, enabled: false } }, {});
    expect(activeChannelsTile(ready, 1)).toMatchObject({ value: "Email", detail: "1 ready for Live requests" });
    expect(activeChannelsTile(states({}, {}), 0)).toMatchObject({ value: "NONE", tone: "#FCD34D" });
  });

  it("counts receipt history only for receipt channels", () => {
    expect(receiptHistoryTile({ telegram: "CONFIRMED · Dec 27", sms: "CONFIRMED · Dec 27", http_webhook: "x" }).value).toBe("Telegram");
  });

  it("reports which categories reach an enabled row", () => {
    const rows = [
      { enabled: true, routes: ["warning"] },
      { enabled: false, routes: ["limit"] },
      { enabled: true, routes: [] },
    ];
    expect(routeCoverageTile(rows).detail).toBe("Warning ON / Limit OFF / Enforcement OFF");
  });

  it("takes the first open checklist item as the next action", () => {
    const checklist = setupChecklist({
      appMode: "live",
      masterEnabled: false,
      desktopShell: true,
      backgroundMonitoring: true,
      channels: {},
      liveLaneLabel: "",
      pushState: "subscribed",
      webPushEnabled: false,
      webPushSeverities: [],
    });
    expect(nextActionTile(checklist)).toMatchObject({ value: "Master alerts", tone: "#FCD34D" });
    expect(nextActionTile(checklist.map((i) => ({ ...i, state: "done" as const })))).toMatchObject({
      value: "READY",
      detail: "No missing setup action detected",
    });
  });
});

describe("destination facts", () => {
  it.each([
    ["live", "LIVE DELIVERY PATH"],
    ["showcase", "SHOWCASE QUARANTINED"],
    ["sandbox", "SANDBOX QUARANTINED"],
  ])("scope in %s", (mode, value) => {
    expect(liveScopeFact(mode).value).toBe(value);
  });

  it.each([
    [{ ready: 1, enabled: 3, blocked: 2, activeCooldowns: 1 }, "2 enabled channels still blocked by setup prerequisites."],
    [{ ready: 1, enabled: 1, blocked: 1, activeCooldowns: 0 }, "1 enabled channel still blocked by setup prerequisites."],
    [{ ready: 2, enabled: 2, blocked: 0, activeCooldowns: 1 }, "1 cooldown active from recent sends."],
    [{ ready: 0, enabled: 0, blocked: 0, activeCooldowns: 0 }, "No hidden blend: readiness only counts real live-capable channels."],
  ])("coverage %j", (counts, detail) => {
    expect(coverageFact(counts)).toMatchObject({ value: `${counts.ready} ready / ${counts.enabled} enabled`, detail });
  });

  it("names the last activity's channel and kind", () => {
    expect(lastActivityFact(null, "No delivery event recorded yet.")).toMatchObject({ value: "NO EVENTS", detail: "No delivery event recorded yet." });
    expect(lastActivityFact({ channel: "ntfy", detail: "HTTP 500" }, "FAILED")).toMatchObject({ value: "NTFY · EVENT", eventDetail: "HTTP 500" });
  });

  it("writes activity and cooldown lines", () => {
    expect(activityLine({ channel: "slack", status: "blocked", event_type: "test_warning_slack", detail: "Alerts are off." })).toBe(
      "SLACK · BLOCKED · test_warning_slack · Alerts are off.",
    );
    expect(activeCooldownsText([{ event_type: "global_budget_warning", remaining_minutes: 42 }])).toBe("global_budget_warning (42m)");
  });
});

describe("sender secrets", () => {
  const status = {
    available: true,
    secrets: {
      telegram_bot_token: { source: "saved", configured: true, fingerprint: "hmac:ab12" },
      pushover_app_token: { source: "env", configured: true, fingerprint: "hmac:cd34" },
      ntfy_auth_token: { source: "none", configured: false },
      ntfy_server_url: { source: "none", configured: false },
    },
  };
  it.each([
    ["telegram_bot_token", false, "SAVED"],
    ["pushover_app_token", false, "ENV FALLBACK"],
    ["ntfy_auth_token", true, "NOT SET · OPTIONAL"],
    ["missing_name", false, "STATUS UNKNOWN"],
  ])("%s reads %s", (name, optional, badge) => {
    expect(secretView(status, name, optional).badge).toBe(badge);
  });

  it.each([
    ["showcase", status, "Sender setup is live-mode only — demo modes never touch real sender credentials."],
    ["live", null, "Sender secret status unavailable — the backend did not answer."],
    ["live", { available: false, detail: "The secret store is locked." }, "The secret store is locked."],
  ])("%s refuses edits", (mode, given, note) => {
    expect(secretsAccess(mode, given)).toEqual({ editable: false, note });
  });
});

describe("Web Push facts", () => {
  it.each([
    [
      { diagnostics: { vapid_keys_present: true, send_library_present: true, subscription_count: 2 } },
      "configured (VAPID keys + send library) · 2 subscription(s) saved.",
    ],
    [null, "not set (VEXA_WEB_PUSH_VAPID_PUBLIC_KEY / VEXA_WEB_PUSH_VAPID_PRIVATE_KEY)."],
  ])("backend %j", (channel, line) => {
    expect(backendPushLine(channel)).toBe(line);
  });

  it("compares the browser's fingerprint with the backend's", () => {
    expect(endpointCheckLine("abc123", "push.example", { diagnostics: { accepted_endpoint_fingerprints: ["abc123"] } }, false)).toBe(
      "browser abc123 (push.example) · backend abc123. VAPID key stale — resubscribe this browser. Fingerprints are hashes only; matching values mean this browser is the saved target.",
    );
  });

  it("sums up the worker's diagnostics", () => {
    expect(
      doctorLine({
        version: "vexa-web-push-sw-v3",
        activeScriptUrl: "https://app.example/vexa-web-push-sw.js",
        lastPushEventAt: "2026-12-27T02:00:00Z",
        lastPayloadType: "text",
        lastParseError: "Unexpected token",
        lastShowAttempted: true,
        lastShowOk: true,
        lastPayloadShape: ["string"],
      }),
    ).toBe(
      "SW vexa-web-push-sw-v3 · vexa-web-push-sw.js. Last real push event 2026-12-27T02:00:00Z · payload text · parse failed (Unexpected token) · show attempted yes · show result ok · last payload shape string.",
    );
    expect(doctorLine(null)).toBe(
      "SW not reported · . Last real push event none · payload none · parse not observed · show attempted no · show result not observed.",
    );
  });
});
