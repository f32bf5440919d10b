// Web Push as the Alerts view reports it: what this runtime offers, whether
// the backend can send, and whether this browser is subscribed. Acceptance
// by a push service is never display or read proof.
import { positiveOrNull } from "../../runtime/json";
export type PushTone = "done" | "pending" | "attention" | "info" | "blocked";

export const PUSH_TONE_COLOURS: Readonly<Record<PushTone, string>> = Object.freeze({
  done: "#6EE7B7",
  pending: "#67E8F9",
  attention: "#FCD34D",
  info: "#94A3B8",
  blocked: "#FCA5A5",
});

export const DELIVERY_NOTE = "Push service acceptance is not display or read proof — a push is only proven when you actually see the notification.";

export type PermissionState = "default" | "granted" | "denied" | "unavailable";

export interface PushCapability {
  serviceWorker: boolean;
  pushManager: boolean;
  secureContext: boolean;
  isDesktopShell: boolean;
  supported: boolean;
}

export interface PushBackendChannel {
  configured?: unknown;
  subscription_count?: unknown;
  diagnostics?: { vapid_keys_present?: unknown; send_library_present?: unknown; subscription_count?: unknown; vapid_public_key?: unknown } | null;
}

export interface WebPushStatus {
  state: "unsupported_runtime" | "not_configured" | "permission_denied" | "subscribed" | "permission_needed";
  label: string;
  tone: PushTone;
  toneColour: string;
  headline: string;
  copy: string;
  canSubscribe: boolean;
  canTest: boolean;
  subscribed: boolean;
  subscriptionCount: number;
  vapidPublicKey: string;
  permission: PermissionState;
  capability: PushCapability;
  backendConfigured: boolean;
  deliveryNote: string;
}

export interface PushStatusInput {
  capability: PushCapability;
  permission: PermissionState;
  subscribed: boolean;
  channel: PushBackendChannel | null;
}

export function webPushStatus(input: PushStatusInput): WebPushStatus {
  const channel = input.channel ?? {};
  const diagnostics = channel.diagnostics ?? {};
  const keysPresent = Boolean(diagnostics.vapid_keys_present);
  const libraryPresent = Boolean(diagnostics.send_library_present);
  const backendConfigured = Boolean(channel.configured) || (keysPresent && libraryPresent);
  const base = {
    canSubscribe: false,
    canTest: false,
    subscribed: false,
    subscriptionCount: Math.floor(positiveOrNull(channel.subscription_count ?? diagnostics.subscription_count) ?? 0),
    vapidPublicKey: typeof diagnostics.vapid_public_key === "string" ? diagnostics.vapid_public_key : "",
    permission: input.permission,
    capability: input.capability,
    backendConfigured,
    deliveryNote: DELIVERY_NOTE,
  };
  const make = (
    state: WebPushStatus["state"],
    label: string,
    tone: PushTone,
    headline: string,
    copy: string,
    extra: Partial<WebPushStatus> = {},
  ): WebPushStatus => ({
    ...base,
    state,
    label,
    tone,
    toneColour: PUSH_TONE_COLOURS[tone],
    headline,
    copy,
    ...extra,
  });
  if (!input.capability.supported) {
    const desktop = input.capability.isDesktopShell;
    return make(
      "unsupported_runtime",
      desktop ? "USES NATIVE ALERTS" : "NOT AVAILABLE HERE",
      "info",
      "Web Push works where the Push API is available",
      desktop
        ? "Browser/PWA Web Push works where the Push API is available. This desktop app uses native resident alerts instead — see Native desktop above."
        : "This browser or context does not expose the Push API (a service worker and PushManager on a secure origin). Web Push cannot run here.",
    );
  }
  if (!backendConfigured) {
    return make(
      "not_configured",
      "BACKEND NOT CONFIGURED",
      "attention",
      "Backend Web Push is not configured yet",
      keysPresent && !libraryPresent
        ? "VAPID keys are set, but the backend push send library is not installed, so nothing can send yet."
        : "Set VEXA_WEB_PUSH_VAPID_PUBLIC_KEY / VEXA_WEB_PUSH_VAPID_PRIVATE_KEY (and VEXA_WEB_PUSH_VAPID_SUBJECT) on the backend to enable Web Push.",
    );
  }
  if (input.permission === "denied") {
    return make(
      "permission_denied",
      "PERMISSION BLOCKED",
      "blocked",
      "Notifications are blocked for this site",
      "You blocked notifications for Vexa in this browser. Re-allow them in the browser's site settings, then subscribe.",
    );
  }
  if (input.subscribed) {
    return make("subscribed", "SUBSCRIBED", "done", "This browser is subscribed to Web Push", `This browser is subscribed. ${DELIVERY_NOTE}`, {
      canSubscribe: true,
      canTest: true,
      subscribed: true,
    });
  }
  return make(
    "permission_needed",
    input.permission === "granted" ? "NOT SUBSCRIBED" : "PERMISSION NEEDED",
    "pending",
    "Subscribe this browser to receive push",
    `Grant notification permission and subscribe this browser. ${DELIVERY_NOTE}`,
    { canSubscribe: true },
  );
}

// The backend's public key arrives in Base64 URL form, usually unpadded.
export function decodeBase64Url(text: string): Uint8Array {
  const padded = text.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (text.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A subscription that recorded no key counts as matching: there is nothing to compare.
export function sameServerKey(recorded: ArrayBuffer | null | undefined, backendKey: string): boolean {
  if (!recorded) return true;
  const expected = decodeBase64Url(backendKey);
  const actual = new Uint8Array(recorded);
  if (actual.length !== expected.length) return false;
  return actual.every((byte, i) => byte === expected[i]);
}

export function doctorRequestId(nowMs: number, random: () => number = Math.random): string {
  let suffix = "";
  while (suffix.length < 8) suffix += Math.floor(random() * 36).toString(36);
  return `vexa-web-push-doctor:${nowMs}:${suffix}`;
}

export interface PushTestAnswer {
  deliveries?: { web_push?: { ok?: unknown; detail?: unknown; diagnostics?: { accepted_endpoint_fingerprints?: unknown } } };
}

export function pushTestNote(answer: PushTestAnswer | null): { tone: "success" | "warning"; text: string } {
  const push = answer?.deliveries?.web_push ?? {};
  const detail =
    typeof push.detail === "string" && push.detail !== ""
      ? push.detail
      : "Push service acceptance is not display or read proof — only seeing the notification is.";
  const prints = push.diagnostics?.accepted_endpoint_fingerprints;
  const list = Array.isArray(prints) ? prints.filter((p): p is string => typeof p === "string" && p !== "") : [];
  return { tone: push.ok === true ? "success" : "warning", text: list.length ? `${detail} Target fingerprint(s): ${list.join(", ")}.` : detail };
}
