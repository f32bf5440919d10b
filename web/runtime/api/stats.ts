// The statistics and forecast routes the pages read. A read takes the
// caller's request options (a mode header, no-store) as they are.
import { type ApiAnswer, type ApiClient, requestJson } from "./client";

export function getStats(client: ApiClient, source: "live" | "frontier", init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats?source=${source}`, init);
}

export function getProviderStats(client: ApiClient, live: boolean, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/providers${live ? "?source=live" : ""}`, init);
}

export function getUsageSeries(client: ApiClient, query: URLSearchParams): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/usage_series?${query}`);
}

export function getSpending(client: ApiClient, source: "live" | "frontier", init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/spending?source=${source}`, init);
}

// The live burn rate; the mode header says whose.
export function getBurnRate(client: ApiClient, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/stats/burn_rate?source=live", init);
}

export function getWebLimits(client: ApiClient, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/stats/web_limits", init);
}

// The runway forecast of both sources, in one answer.
export function getRunway(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/intelligence/runway?source=live&source=frontier");
}
