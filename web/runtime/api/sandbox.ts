// The Sandbox's stored demo state: always the sandbox mode's record.
import { MODE_HEADER } from "../request-stamp";
import { type ApiAnswer, type ApiClient, postJson, requestJson } from "./client";

const SANDBOX = { [MODE_HEADER]: "sandbox" };

// The caller's options carry the sandbox mode header.
export function getSandboxState(client: ApiClient, init?: RequestInit): Promise<ApiAnswer<unknown>> {
  return requestJson(client, "/demo/sandbox/state", init);
}

export function saveSandboxState(client: ApiClient, state: unknown): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/demo/sandbox/state", state, SANDBOX);
}

export function resetSandbox(client: ApiClient, preset: string): Promise<ApiAnswer<unknown>> {
  return postJson(client, "/demo/sandbox/reset", { preset }, SANDBOX);
}
