// The plan balance and one-off credit routes.
import { type ApiAnswer, type ApiClient, postJson, requestJson } from "./client";

export function listCreditGrants(client: ApiClient, provider: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/credit-grants?provider=${encodeURIComponent(provider)}`);
}

export function addCreditGrant(client: ApiClient, body: unknown): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/credit-grants", body);
}

export function removeCreditGrant(client: ApiClient, id: string): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/credit-grants/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export function saveProviderCredit(client: ApiClient, provider: string, body: unknown): Promise<ApiAnswer<unknown>> {
  return postJson(client, `/credits/${encodeURIComponent(provider)}`, body);
}
