// The API Vault's stored credentials, one mode's store per request.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, jsonInit, requestJson } from "./client";

function credentialRequest(client: ApiClient, mode: string, method: string, path: string, body?: unknown): Promise<ApiAnswer<unknown>> {
  return requestJson(client, path, {
    method,
    headers: { "Content-Type": "application/json", [MODE_HEADER]: mode },
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: "no-store",
  });
}

const CREDENTIALS = "/vault/credentials";
const credentialPath = (id: string) => `${CREDENTIALS}/${encodeURIComponent(id)}`;

export function listCredentials(client: ApiClient, mode: string): Promise<ApiAnswer<unknown>> {
  return credentialRequest(client, mode, "GET", CREDENTIALS);
}

export function createCredential(client: ApiClient, mode: string, credential: unknown): Promise<ApiAnswer<unknown>> {
  return credentialRequest(client, mode, "POST", CREDENTIALS, credential);
}

export function updateCredential(client: ApiClient, mode: string, id: string, change: unknown): Promise<ApiAnswer<unknown>> {
  return credentialRequest(client, mode, "PATCH", credentialPath(id), change);
}

export function removeCredential(client: ApiClient, mode: string, id: string): Promise<ApiAnswer<unknown>> {
  return credentialRequest(client, mode, "DELETE", credentialPath(id));
}

// A provider's collector checked or run now: always the live service's.
export function runCollector(client: ApiClient, provider: string, action: "validate" | "sync"): Promise<ApiAnswer<unknown>> {
  return requestJson(client, `/background/providers/${encodeURIComponent(provider)}/${action}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", [MODE_HEADER]: "live" },
  });
}

// A stored key read back for one purpose, behind the Master PIN; always the
// live store's, whatever the page's mode.
export interface VaultKeyRequest {
  path: string;
  body: { purpose: string; pin?: string; project_name?: string };
}

export function vaultKeyRequest(provider: string, purpose = "copy", pin = "", projectName = ""): VaultKeyRequest {
  const body: VaultKeyRequest["body"] = { purpose };
  if (pin) body.pin = pin;
  if (projectName) body.project_name = projectName;
  return { path: `/vault/provider/${encodeURIComponent(provider)}/key`, body };
}

export function readVaultKey(client: ApiClient, request: VaultKeyRequest): Promise<ApiAnswer<unknown>> {
  return requestJson(client, request.path, { ...jsonInit("POST", request.body, { [MODE_HEADER]: "live" }), cache: "no-store" });
}
