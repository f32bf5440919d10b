// The notification routes: the delivery status and its sends, the receipt
// check, the sender secrets and the browser push subscription. Sends and
// secret changes are refused by the service outside live mode.
import { type ApiAnswer, type ApiClient, jsonInit, requestJson } from "./client";

export function getNotificationStatus(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/status");
}

// Without a channel the test goes to the email destination.
export function sendTestNotification(client: ApiClient, channel?: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/test", jsonInit("POST", channel === undefined ? { mode: "live" } : { mode: "live", channel }));
}

// An alert the page raised (a budget warning, the kill switch), sent to its routes.
export function dispatchNotification(client: ApiClient, alert: unknown): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/dispatch", jsonInit("POST", alert));
}

export function verifyNotificationReceipt(client: ApiClient, channel: string, code: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/verify_receipt", jsonInit("POST", { channel, code }));
}

export function detectTelegramChatId(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/telegram/detect_chat_id", { method: "POST" });
}

// Which sender secrets are set and from where; never their values.
export function getNotificationSecrets(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/secrets");
}

const secretPath = (name: string) => `/notifications/secrets/${encodeURIComponent(name)}`;

export function saveNotificationSecret(client: ApiClient, name: string, value: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, secretPath(name), jsonInit("POST", { value }));
}

export function clearNotificationSecret(client: ApiClient, name: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, secretPath(name), { method: "DELETE" });
}

export function subscribeWebPush(client: ApiClient, subscription: unknown, userAgent: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/web_push/subscribe", jsonInit("POST", { subscription, ua: userAgent }));
}

export function unsubscribeWebPush(client: ApiClient, endpoint: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/web_push/unsubscribe", jsonInit("POST", { endpoint }));
}
