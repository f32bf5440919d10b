// The notification routes: the delivery status, the browser push
// subscription and the test send.
import { type ApiAnswer, type ApiClient, jsonInit, requestJson } from "./client";

export function getNotificationStatus(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/status");
}

export function subscribeWebPush(client: ApiClient, subscription: unknown, userAgent: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/web_push/subscribe", jsonInit("POST", { subscription, ua: userAgent }));
}

export function unsubscribeWebPush(client: ApiClient, endpoint: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/web_push/unsubscribe", jsonInit("POST", { endpoint }));
}

export function sendTestNotification(client: ApiClient, channel: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/notifications/test", jsonInit("POST", { mode: "live", channel }));
}
