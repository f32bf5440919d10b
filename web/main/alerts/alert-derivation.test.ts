import { describe, expect, it } from "vitest";
import {
  backgroundMonitoringPosture,
  checkLiveWarningProof,
  countdownText,
  deriveInAppAlert,
  hiddenResidentEvidence,
  nativeMirrorText,
  type AlertDerivationInput,
  type LiveProofCandidate,
} from "./alert-derivation";

const NOW = Date.UTC(2026, 0, 15, 12, 0, 0);
const warning = { level: "warning" as const, title: "Warning threshold reached", message: "Spend is at $8.50.", dismissible: true };
const limit = { level: "limit" as const, title: "", message: "", dismissible: false, scope: "openai" };

function input(over: Partial<AlertDerivationInput> = {}): AlertDerivationInput {
  return {
    appMode: "live",
    currentAlert: null,
    notificationSettings: { in_app: true },
    enforcementOn: true,
    budgetLimit: 10,
    warningThreshold: 8,
    spend: 0,
    spendPartial: false,
    frontierLimits: null,
    liveBudgetAvailable: true,
    nowMs: NOW,
    ...over,
  };
}

describe("alert derivation", () => {
  it("renders a live warning as a local in-app notification", () => {
    const alert = deriveInAppAlert(input({ currentAlert: warning, spend: 8.5 }));
    expect(alert).toMatchObject({
      visible: true,
      notificationRendered: true,
      deliveryState: "in_app_rendered",
      truthState: "live_measured_enforced",
      sourceClass: "api_measured",
      level: "warning",
      badge: "LOCAL WARNING",
      title: "Warning threshold reached",
      detail: "Spend is at $8.50.",
      deliveryLabel: "LOCAL IN-APP",
      deliveryTone: "#6EE7B7",
      dismissible: true,
      key: "live:budget:warning:global:10:8",
    });
  });

  it("labels a demo limit by its mode and falls back to the default texts", () => {
    const alert = deriveInAppAlert(input({ appMode: "Sandbox", currentAlert: limit }));
    expect(alert.badge).toBe("SANDBOX DEMO LIMIT");
    expect(alert.title).toBe("Limit reached");
    expect(alert.detail).toBe("Limit threshold state is active.");
    expect(alert.truthState).toBe("sandbox_synthetic_demo");
    expect(alert.deliveryDetail).toBe("Sandbox rendered locally from synthetic demo telemetry. No Live enforcement or external delivery is claimed.");
    expect(alert.key).toBe("sandbox:budget:limit:openai:10:8");
    expect(alert.dismissible).toBe(false);
  });

  it("shows but does not render an alert while in-app alerts are off", () => {
    const alert = deriveInAppAlert(input({ currentAlert: warning, notificationSettings: { in_app: false } }));
    expect(alert).toMatchObject({
      visible: true,
      notificationRendered: false,
      deliveryState: "disabled_off",
      badge: "IN-APP OFF",
      detail: "Live limit state is active, but the In-App Warning Alerts toggle is off.",
      deliveryLabel: "NOT RENDERED",
      key: "live:in_app_off:warning:global",
    });
  });

  const timer = { claude: { limit_active: 0 }, gemini: { limit_active: 1, seconds_until_refresh: 3725, estimated_tokens: 0 } };

  it("never takes a web-app limit timer as a live alert source", () => {
    const alert = deriveInAppAlert(input({ frontierLimits: timer }));
    expect(alert.visible).toBe(false);
    expect(alert.ignoredReason).toBe("frontier_demo_limit_not_live_alert_source");
  });

  it("renders a demo web-app limit with its countdown", () => {
    const alert = deriveInAppAlert(input({ appMode: "showcase", frontierLimits: timer }));
    expect(alert).toMatchObject({
      visible: true,
      notificationRendered: true,
      sourceClass: "frontier_dom_demo",
      badge: "SHOWCASE DEMO LIMIT",
      title: "Gemini usage limit reached · resets in 1h 03m",
      key: "showcase:frontier_demo_limit:gemini",
    });
    const off = deriveInAppAlert(input({ appMode: "showcase", frontierLimits: timer, notificationSettings: { in_app: false } }));
    expect(off.detail).toBe("Showcase limit state for Gemini is active, but the In-App Warning Alerts toggle is off.");
    expect(off.key).toBe("showcase:in_app_off:limit:gemini");
  });

  it.each([
    ["a refresh time ahead", { limit_active: true, refresh_at: NOW / 1000 + 30 }, true],
    ["estimated tokens only", { limit_active: true, estimated_tokens: 5 }, true],
    ["a refresh time passed", { limit_active: true, refresh_at: NOW / 1000 - 30 }, false],
  ])("counts a timer with %s as active: %s", (_name, entry, active) => {
    expect(deriveInAppAlert(input({ appMode: "sandbox", frontierLimits: { chatgpt: entry } })).visible).toBe(active);
  });

  it.each([
    [30, "1m"],
    [60, "1m"],
    [61, "2m"],
    [3600, "1h 00m"],
    [0, ""],
    [null, ""],
  ])("writes %s seconds left as %j", (seconds, text) => {
    expect(countdownText(seconds)).toBe(text);
  });

  it("reports a crossing with enforcement off as not enforced, with no toast", () => {
    const alert = deriveInAppAlert(input({ enforcementOn: false, budgetLimit: 1, warningThreshold: 0.8, spend: 0.85 }));
    expect(alert).toMatchObject({
      visible: true,
      notificationRendered: false,
      deliveryState: "not_enforced",
      truthState: "disabled_off",
      badge: "NOT ENFORCED",
      detail: "Live spend is $0.85 against the configured warning threshold of $0.80, but Budget / Limit Controls are in monitoring only mode.",
      deliveryLabel: "NO ALERT FIRED",
      key: "live:not_enforced:warning:0.8",
    });
    expect(nativeMirrorText(alert, null)).toBeNull();
  });

  it("writes sub-cent amounts with two significant digits and marks a partial spend", () => {
    const alert = deriveInAppAlert(input({ enforcementOn: false, budgetLimit: 0.004, warningThreshold: 0, spend: 0.0042, spendPartial: true }));
    expect(alert.detail).toContain("spend is ≥$0.0042 against the configured limit threshold of $0.0040");
  });

  it("claims nothing without live budget data", () => {
    const alert = deriveInAppAlert(input({ spend: null, liveBudgetAvailable: false }));
    expect(alert).toMatchObject({ visible: false, truthState: "unavailable_no_data", sourceClass: "unavailable" });
    expect(deriveInAppAlert(input({ spend: null, liveBudgetAvailable: false, budgetLimit: 0 })).truthState).toBe("no_breach");
  });
});

describe("native mirror text", () => {
  const rendered = deriveInAppAlert(input({ currentAlert: warning }));

  it("posts a new rendered alert once per key", () => {
    expect(nativeMirrorText(rendered, null)).toEqual({
      key: "live:budget:warning:global:10:8",
      title: "Warning threshold reached",
      body: "[LOCAL WARNING] Spend is at $8.50.",
    });
    expect(nativeMirrorText(rendered, "live:budget:warning:global:10:8")).toBeNull();
  });

  it("yields a text again when a new threshold changes the key", () => {
    const moved = deriveInAppAlert(input({ currentAlert: warning, warningThreshold: 9 }));
    expect(nativeMirrorText(moved, rendered.key)?.key).toBe("live:budget:warning:global:10:9");
  });

  it.each([
    ["not visible", { visible: false }],
    ["not rendered", { notificationRendered: false }],
    ["a blank key", { key: "  " }],
  ])("gives nothing for a record %s", (_name, over) => {
    expect(nativeMirrorText({ ...rendered, ...over }, null)).toBeNull();
  });

  it("uses the default title and a bare detail without a badge", () => {
    expect(nativeMirrorText({ ...rendered, title: "", badge: "" }, null)).toMatchObject({ title: "Vexa-Monitor alert", body: "Spend is at $8.50." });
  });
});

describe("hidden/resident evidence", () => {
  it.each([
    [false, { available: true, visible: false }, true, { hiddenResident: false, source: "background_monitoring_off" }],
    [true, { available: true, visible: false }, false, { hiddenResident: true, source: "desktop_window_hidden" }],
    [true, { available: true, visible: true }, true, { hiddenResident: false, source: "desktop_window_visible" }],
    [true, { available: false, visible: null }, true, { hiddenResident: true, source: "document_visibility_fallback" }],
    [true, null, false, { hiddenResident: false, source: "document_visibility_visible" }],
  ])("monitoring %s, window %j, document hidden %s", (monitoring, windowState, hidden, expected) => {
    expect(hiddenResidentEvidence(monitoring, windowState, hidden)).toEqual(expected);
  });
});

describe("live warning proof check", () => {
  const alert = deriveInAppAlert(input({ currentAlert: warning, spend: 8.5 }));
  const passing: LiveProofCandidate = {
    armed: true,
    sessionId: "live-warning-proof:1:abcdefgh",
    appMode: "live",
    warningType: "global_budget_warning",
    alert,
    currentAlert: warning,
    threshold: 8,
    spend: 8.5,
    evidence: { hiddenResident: true, source: "desktop_window_hidden" },
    post: { ok: true, status: "posted_local" },
    now: new Date(NOW),
  };

  it("builds the proof record when every rule passes", () => {
    const outcome = checkLiveWarningProof(passing);
    expect(outcome).toEqual({
      ok: true,
      record: {
        timestamp: "2026-01-15T12:00:00.000Z",
        sessionId: passing.sessionId,
        appMode: "live",
        warningType: "global_budget_warning",
        sourceClass: "api_measured",
        truthState: "live_measured_enforced",
        thresholdCrossed: true,
        hiddenResident: true,
        hiddenResidentSource: "desktop_window_hidden",
        nativePostStatus: "posted_local",
        alertKey: alert.key,
      },
    });
  });

  it.each<[string, Partial<LiveProofCandidate>, string]>([
    ["unarmed", { armed: false }, "Live warning proof is not armed."],
    ["no session", { sessionId: "" }, "Live warning proof requires a session id."],
    ["sandbox", { appMode: "sandbox" }, "Live warning proof requires app mode Live."],
    ["a smoke candidate", { warningType: "local_smoke" }, "Candidate is not a Live spend warning."],
    ["no record", { alert: null }, "Live warning notification evidence is missing."],
    ["a limit", { alert: { ...alert, level: "limit" } }, "Live proof requires warning level, not limit or smoke."],
    ["in-app off", { alert: { ...alert, notificationRendered: false } }, "Live proof requires a rendered production warning notification."],
    ["demo truth", { alert: { ...alert, truthState: "sandbox_synthetic_demo" } }, "Live proof requires live_measured_enforced truth state."],
    ["demo source", { alert: { ...alert, sourceClass: "sandbox_demo" } }, "Live proof requires api_measured source class."],
    ["unknown spend", { spend: null }, "Live proof requires real warning threshold evidence."],
    ["spend below", { spend: 7.99 }, "Live proof requires real warning threshold evidence."],
    ["a visible window", { evidence: { hiddenResident: false, source: "desktop_window_visible" } }, "Live proof requires hidden/resident evidence."],
    ["a refused post", { post: { ok: false, status: "native_error" } }, "Live proof requires native post acceptance."],
  ])("rejects %s", (_name, over, reason) => {
    expect(checkLiveWarningProof({ ...passing, ...over })).toEqual({ ok: false, reason, timestamp: "2026-01-15T12:00:00.000Z" });
  });
});

describe("background monitoring posture", () => {
  it.each([
    [false, true, "unavailable_not_desktop", "DESKTOP ONLY"],
    [true, true, "monitoring_background_armed", "ON"],
    [true, false, "monitoring_open_only", "OFF"],
  ])("shell %s, enabled %s", (shell, enabled, state, label) => {
    expect(backgroundMonitoringPosture(shell, enabled)).toMatchObject({ state, label });
  });

  it("names no other operating system", () => {
    expect(backgroundMonitoringPosture(true, true).detail).toContain("this computer is asleep");
  });
});
