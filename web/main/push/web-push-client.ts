// The page side of Web Push in a plain browser: registering the worker,
// subscribing and unsubscribing, and the diagnostics round trip with the
// worker. Inside the desktop shell there is no service worker; the shell's
// native notifications are used instead.
import { isDesktopShell, SERVICE, sendTestNotification, subscribeWebPush, unsubscribeWebPush } from "../../runtime/index";
import type { JsonObject } from "../../runtime/json";
import { doctorRequestId, sameServerKey, decodeBase64Url, type PermissionState, type PushCapability } from "./web-push-status";

export const WORKER_URL = "/vexa-web-push-sw.js";

export interface WebPushSubscription {
  endpoint: string;
  keys: { p256dh: string; auth: string };
}

export interface PushRuntime {
  capability: PushCapability;
  permission: PermissionState;
}

export function readPushRuntime(): PushRuntime {
  const serviceWorker = typeof navigator !== "undefined" && "serviceWorker" in navigator;
  const pushManager = typeof window !== "undefined" && "PushManager" in window;
  const secureContext = typeof window === "undefined" || window.isSecureContext !== false;
  const permission: PermissionState = typeof Notification === "undefined" ? "unavailable" : (Notification.permission as PermissionState);
  return {
    capability: { serviceWorker, pushManager, secureContext, isDesktopShell: isDesktopShell(), supported: serviceWorker && pushManager && secureContext },
    permission,
  };
}

export async function registerPushWorker(): Promise<ServiceWorkerRegistration | null> {
  if (!readPushRuntime().capability.supported) return null;
  const registration = await navigator.serviceWorker.register(WORKER_URL);
  await registration.update().catch(() => {});
  return registration;
}

async function currentRegistration(): Promise<ServiceWorkerRegistration | undefined> {
  return navigator.serviceWorker.getRegistration(WORKER_URL);
}

export async function currentSubscription(): Promise<PushSubscription | null> {
  if (!readPushRuntime().capability.supported) return null;
  const registration = await currentRegistration();
  return (await registration?.pushManager.getSubscription()) ?? null;
}

function asRecord(subscription: PushSubscription): WebPushSubscription | null {
  const json = subscription.toJSON();
  const p256dh = json.keys?.p256dh;
  const auth = json.keys?.auth;
  if (!json.endpoint || !p256dh || !auth) return null;
  return { endpoint: json.endpoint, keys: { p256dh, auth } };
}

export async function subscribePush(vapidPublicKey: string): Promise<WebPushSubscription> {
  if (!readPushRuntime().capability.supported) throw new Error("Web Push is not supported in this browser.");
  if (!vapidPublicKey) throw new Error("No VAPID public key is available from the backend.");
  let permission = Notification.permission;
  if (permission === "default") {
    permission = await Notification.requestPermission();
    if (permission !== "granted") throw new Error("Notification permission was not granted.");
  }
  if (permission === "denied") throw new Error("Notifications are blocked for this site in the browser settings.");
  if (!(await currentRegistration())) await navigator.serviceWorker.register(WORKER_URL);
  const registration = await navigator.serviceWorker.ready;
  let existing = await registration.pushManager.getSubscription();
  if (existing && !sameServerKey(existing.options.applicationServerKey, vapidPublicKey)) {
    await existing.unsubscribe().catch(() => false);
    existing = null;
  }
  const subscription =
    existing ??
    (await registration.pushManager.subscribe({
      userVisibleOnly: true,
      applicationServerKey: decodeBase64Url(vapidPublicKey) as BufferSource,
    }));
  const record = asRecord(subscription);
  if (!record) throw new Error("The browser returned an incomplete push subscription.");
  return record;
}

export async function unsubscribePush(): Promise<WebPushSubscription | null> {
  const subscription = await currentSubscription();
  if (!subscription) return null;
  const record = asRecord(subscription);
  await subscription.unsubscribe().catch(() => false);
  return record;
}

export interface SubscriptionSummary {
  isSubscribed: boolean;
  endpointFingerprint: string;
  endpointHost: string;
}

export async function subscriptionSummary(subscription: PushSubscription | null): Promise<SubscriptionSummary> {
  if (!subscription) return { isSubscribed: false, endpointFingerprint: "", endpointHost: "" };
  let fingerprint = "";
  if (typeof crypto !== "undefined" && crypto.subtle) {
    const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(subscription.endpoint));
    fingerprint = [...new Uint8Array(digest)]
      .map((b) => b.toString(16).padStart(2, "0"))
      .join("")
      .slice(0, 12);
  }
  let host = "";
  try {
    host = new URL(subscription.endpoint).host.slice(0, 120);
  } catch {
    host = "";
  }
  return { isSubscribed: true, endpointFingerprint: fingerprint, endpointHost: host };
}

export type WorkerDiagnostics = JsonObject & { activeScriptUrl?: string };

async function doctorRoundTrip(type: string, payload: unknown, timeoutMs: number): Promise<WorkerDiagnostics> {
  if (typeof navigator === "undefined" || !("serviceWorker" in navigator)) {
    throw new Error("Service worker diagnostics are unavailable in this runtime.");
  }
  const container = navigator.serviceWorker;
  const ready = await Promise.race([container.ready, new Promise<undefined>((r) => setTimeout(() => r(undefined), 50))]);
  const worker = ready?.active ?? (await currentRegistration())?.active;
  if (!worker) throw new Error("No active Vexa service worker is available for diagnostics.");
  const requestId = doctorRequestId(Date.now());
  return new Promise<WorkerDiagnostics>((resolve, reject) => {
    const onMessage = (event: MessageEvent) => {
      const data = event.data as { type?: string; requestId?: string; diagnostics?: Record<string, unknown> } | null;
      if (data?.type !== "VEXA_WEB_PUSH_DOCTOR_RESPONSE" || data.requestId !== requestId) return;
      cleanup();
      resolve({ ...(data.diagnostics ?? {}), activeScriptUrl: worker.scriptURL });
    };
    const timer = setTimeout(() => {
      cleanup();
      reject(new Error("Timed out waiting for service worker diagnostics."));
    }, timeoutMs);
    const cleanup = () => {
      clearTimeout(timer);
      container.removeEventListener("message", onMessage);
    };
    container.addEventListener("message", onMessage);
    worker.postMessage(payload === undefined ? { type, requestId } : { type, requestId, payload });
  });
}

export const doctorGet = (timeoutMs = 1500) => doctorRoundTrip("VEXA_WEB_PUSH_DOCTOR_GET", undefined, timeoutMs);
export const localDisplayTest = (timeoutMs: number, payload?: Record<string, unknown>) =>
  doctorRoundTrip("VEXA_WEB_PUSH_DOCTOR_LOCAL_DISPLAY", payload, timeoutMs);

export async function saveSubscription(subscription: WebPushSubscription): Promise<void> {
  const answer = await subscribeWebPush(SERVICE, subscription, typeof navigator !== "undefined" ? (navigator.userAgent ?? "") : "");
  if (answer.ok) return;
  throw new Error(answer.error ?? `Subscription save failed (${answer.status}).`);
}

export async function forgetSubscription(endpoint: string): Promise<void> {
  await unsubscribeWebPush(SERVICE, endpoint);
}

export async function sendTestPush(): Promise<unknown> {
  const answer = await sendTestNotification(SERVICE, "web_push");
  if (!answer.ok) throw new Error(answer.error ?? "Test web push failed.");
  return answer.value;
}
