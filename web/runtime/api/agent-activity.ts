// The agent-activity routes: what the coding agents did (the overview, a
// task's or a session's record) and the hook integrations that report it.
import { type ApiAnswer, type ApiClient, jsonInit, requestJson } from "./client";

const BASE = "/agent-activity";

// A query string of the given values, each encoded; a value that cannot be
// encoded (a lone surrogate) is sent empty.
export function agentActivityQuery(values: Record<string, string | null | undefined>): string {
  const parts = Object.entries(values).map(([k, v]) => {
    let encoded = "";
    try {
      encoded = encodeURIComponent(v ?? "");
    } catch {
      encoded = "";
    }
    return `${encodeURIComponent(k)}=${encoded}`;
  });
  return parts.length > 0 ? `?${parts.join("&")}` : "";
}

const get = (client: ApiClient, path: string) => requestJson(client, BASE + path);
const post = (client: ApiClient, path: string, request: unknown, method: "POST" | "DELETE" = "POST") =>
  requestJson(client, BASE + path, jsonInit(method, request));

export function getActivityOverview(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return get(client, "/overview");
}

// detailsPath: "/tasks/<id>" or "/sessions/<provider>/<session>", as the
// overview's item names it.
export function getActivityDetails(client: ApiClient, detailsPath: string): Promise<ApiAnswer<unknown>> {
  return get(client, detailsPath);
}

export function getIntegrations(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return get(client, "/integrations");
}

// The first report an installed hook sent since it was installed.
export function getFirstReport(client: ApiClient, provider: string, projectRoot: string, since: string): Promise<ApiAnswer<unknown>> {
  return get(client, `/integrations/first-report${agentActivityQuery({ provider, project_root: projectRoot, since })}`);
}

export function previewIntegration(client: ApiClient, request: unknown): Promise<ApiAnswer<unknown>> {
  return post(client, "/integrations/preview", request);
}

export function installIntegration(client: ApiClient, request: unknown): Promise<ApiAnswer<unknown>> {
  return post(client, "/integrations", request);
}

export function removeIntegration(client: ApiClient, request: unknown): Promise<ApiAnswer<unknown>> {
  return post(client, "/integrations", request, "DELETE");
}

// A one-session command instead of an installed hook.
export function sessionOnlyIntegration(client: ApiClient, request: unknown): Promise<ApiAnswer<unknown>> {
  return post(client, "/integrations/session-only", request);
}

// A test event through the reporting pipeline, answered with its receipt.
export function sendActivityTestEvent(client: ApiClient): Promise<ApiAnswer<unknown>> {
  return post(client, "/test-event", {});
}
