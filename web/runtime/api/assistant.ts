// The assistant's routes. Each request names its mode itself: an assistant
// window's selection is its own, not the page's stored mode. The queries go
// as they are; the reads and the custom endpoint's writes are never cached.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, jsonInit, requestJson } from "./client";

const BASE = "/assistant";
const named = (mode: string) => ({ [MODE_HEADER]: mode });
const ask = (client: ApiClient, path: string, mode: string, query: unknown, signal?: AbortSignal) =>
  requestJson(client, path, { ...jsonInit("POST", query, named(mode)), signal });
const read = (client: ApiClient, path: string, mode: string) => requestJson(client, path, { headers: named(mode), cache: "no-store" });

export function askAssistant(client: ApiClient, mode: string, query: unknown, signal?: AbortSignal): Promise<ApiAnswer<unknown>> {
  return ask(client, `${BASE}/query`, mode, query, signal);
}

// The cloud's pass over a local draft the query carries.
export function refineAssistant(client: ApiClient, mode: string, query: unknown, signal?: AbortSignal): Promise<ApiAnswer<unknown>> {
  return ask(client, `${BASE}/query/refine`, mode, query, signal);
}

export function testAssistantRuntime(client: ApiClient, mode: string, runtime: unknown): Promise<ApiAnswer<unknown>> {
  return ask(client, `${BASE}/runtime/test`, mode, runtime);
}

export function getAssistantProviderStatus(client: ApiClient, mode: string): Promise<ApiAnswer<unknown>> {
  return read(client, `${BASE}/provider-status`, mode);
}

export function getCustomProvider(client: ApiClient, mode: string): Promise<ApiAnswer<unknown>> {
  return read(client, `${BASE}/custom-provider`, mode);
}

export function saveCustomProvider(client: ApiClient, mode: string, endpoint: unknown): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `${BASE}/custom-provider`, { ...jsonInit("POST", endpoint, named(mode)), cache: "no-store" });
}

export function testCustomProvider(client: ApiClient, mode: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `${BASE}/custom-provider/test`, { method: "POST", headers: named(mode), cache: "no-store" });
}

// The local runtime's key rides in a header, never in the address.
export function getLocalRuntimeStatus(client: ApiClient, baseUrl: string, runtimeType: string, apiKey: string): Promise<ApiAnswer<unknown>> {
  const query = new URLSearchParams({ base_url: baseUrl, runtime_type: runtimeType });
  const headers: Record<string, string> = apiKey !== "" ? { "X-Vexa-Local-Runtime-Key": apiKey } : {};
  return requestJson(client, `${BASE}/local/status?${query}`, { headers, cache: "no-store" });
}
