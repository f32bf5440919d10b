import { describe, expect, it } from "vitest";
import { decodeBase64Url, pushTestNote, sameServerKey, webPushStatus, type PushCapability } from "./web-push-status";

const supported: PushCapability = { serviceWorker: true, pushManager: true, secureContext: true, isDesktopShell: false, supported: true };
const configured = { configured: true, subscription_count: 2, diagnostics: { vapid_public_key: "BPk" } };

describe("web push status", () => {
  it.each([
    [
      "the desktop shell",
      { capability: { ...supported, isDesktopShell: true, serviceWorker: false, supported: false } },
      "unsupported_runtime",
      "USES NATIVE ALERTS",
    ],
    ["a plain http page", { capability: { ...supported, secureContext: false, supported: false } }, "unsupported_runtime", "NOT AVAILABLE HERE"],
    ["a backend without keys", { channel: {} }, "not_configured", "BACKEND NOT CONFIGURED"],
    [
      "keys and a send library",
      { channel: { diagnostics: { vapid_keys_present: true, send_library_present: true } } },
      "permission_needed",
      "PERMISSION NEEDED",
    ],
    ["blocked notifications", { permission: "denied" as const }, "permission_denied", "PERMISSION BLOCKED"],
    ["a subscribed browser", { subscribed: true, permission: "granted" as const }, "subscribed", "SUBSCRIBED"],
    ["granted but not subscribed", { permission: "granted" as const }, "permission_needed", "NOT SUBSCRIBED"],
  ])("for %s", (_name, over, state, label) => {
    const status = webPushStatus({ capability: supported, permission: "default", subscribed: false, channel: configured, ...over });
    expect([status.state, status.label]).toEqual([state, label]);
  });

  it("explains keys without a send library, and lets only a subscribed browser test", () => {
    const half = webPushStatus({ capability: supported, permission: "granted", subscribed: false, channel: { diagnostics: { vapid_keys_present: true } } });
    expect(half.copy).toBe("VAPID keys are set, but the backend push send library is not installed, so nothing can send yet.");
    const subscribed = webPushStatus({ capability: supported, permission: "granted", subscribed: true, channel: configured });
    expect(subscribed).toMatchObject({ canSubscribe: true, canTest: true, subscriptionCount: 2, vapidPublicKey: "BPk", toneColour: "#6EE7B7" });
    expect(subscribed.copy.startsWith("This browser is subscribed. Push service acceptance")).toBe(true);
  });
});

describe("server key comparison", () => {
  const key = "BAEC_-8";
  it("decodes URL-form Base64 with missing padding", () => {
    expect([...decodeBase64Url("_-8")]).toEqual([255, 239]);
  });

  it.each([
    ["no recorded key", null, true],
    ["the same bytes", decodeBase64Url(key).buffer, true],
    ["other bytes", new Uint8Array([4, 1, 2, 0, 0]).buffer, false],
    ["a shorter key", new Uint8Array([4]).buffer, false],
  ])("a subscription with %s matches: %s", (_name, recorded, expected) => {
    expect(sameServerKey(recorded as ArrayBuffer | null, key)).toBe(expected);
  });
});

describe("test push note", () => {
  it.each([
    [
      { deliveries: { web_push: { ok: true, detail: "Accepted.", diagnostics: { accepted_endpoint_fingerprints: ["ab12", "cd34"] } } } },
      "success",
      "Accepted. Target fingerprint(s): ab12, cd34.",
    ],
    [{ deliveries: { web_push: { ok: false } } }, "warning", "Push service acceptance is not display or read proof — only seeing the notification is."],
    [null, "warning", "Push service acceptance is not display or read proof — only seeing the notification is."],
  ])("for %j", (answer, tone, text) => {
    expect(pushTestNote(answer)).toEqual({ tone, text });
  });
});
