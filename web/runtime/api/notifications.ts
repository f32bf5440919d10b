// The notification routes: the delivery status and its sends, the receipt
// check, the sender secrets and the browser push subscription. Sends and
// secret changes are refused by the service outside live mode.
import { type ApiAnswer, type ApiClient, postJson, requestJson } from "./client";

const BASE = "/notifications";

export function getNotificationStatus(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `${BASE}/status`);
}

// Without a channel the test goes to the email destination.
export function sendTestNotification(client: ApiClient, channel?: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, `${BASE}/test`, channel === undefined ? { mode: "live" } : { mode: "live", channel });
}

// An alert the page raised (a budget warning, the kill switch), sent to its routes.
export function dispatchNotification(client: ApiClient, alert: unknown): Promise<ApiAnswer<unknown>> {
  return postJson(client, `${BASE}/dispatch`, alert);
}

export function verifyNotificationReceipt(client: ApiClient, channel: string, code: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, `${BASE}/verify_receipt`, { channel, code });
}

export function detectTelegramChatId(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `${BASE}/telegram/detect_chat_id`, { method: "POST" });
}

// Which sender secrets are set and from where; never their values.
export function getNotificationSecrets(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `${BASE}/secrets`);
}

const secretPath = (name: string) => `${BASE}/secrets/${encodeURIComponent(name)}`;

export function saveNotificationSecret(client: ApiClient, name: string, value: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, secretPath(name), { value });
}

export function clearNotificationSecret(client: ApiClient, name: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, secretPath(name), { method: "DELETE" });
}

export function subscribeWebPush(client: ApiClient, subscription: unknown, userAgent: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, `${BASE}/web_push/subscribe`, { subscription, ua: userAgent });
}

export function unsubscribeWebPush(client: ApiClient, endpoint: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, `${BASE}/web_push/unsubscribe`, { endpoint });
}
