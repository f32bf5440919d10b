// The statistics and forecast routes the pages read.
import { type ApiAnswer, type ApiClient, requestJson } from "./client";

export function getProviderStats(client: ApiClient, live: boolean): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/providers${live ? "?source=live" : ""}`);
}

export function getUsageSeries(client: ApiClient, query: URLSearchParams): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/usage_series?${query}`);
}

export function getSpending(client: ApiClient, source: "live" | "frontier"): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/stats/spending?source=${source}`);
}

// The runway forecast of both sources, in one answer.
export function getRunway(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/intelligence/runway?source=live&source=frontier");
}
