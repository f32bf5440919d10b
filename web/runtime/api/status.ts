// The background status: collectors, capture, context pressure.
import { type ApiAnswer, type ApiClient, requestJson } from "./client";

export function getBackgroundStatus(client: ApiClient, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/background/status", init);
}
