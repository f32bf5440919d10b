// The one request function of the agent surfaces (Agent Ops, Give to
// Agent): {API base}/agent-activity + path, JSON both ways. The page
// runtime's fetch bridge adds the token and mode headers. Failures are
// values: {ok: false, error} with the service's code, "HTTP <status>", or
// "local_service_unreachable" when nothing readable came back.
import { API_BASE, apiClient, send } from "../../runtime/index";

export interface AgentActivityResult<T = Record<string, unknown>> {
  ok: boolean;
  data: T | null;
  error: string | null;
}

export type AgentActivityRequest = <T = Record<string, unknown>>(
  path: string,
  method?: "GET" | "POST" | "DELETE",
  body?: unknown,
) => Promise<AgentActivityResult<T>>;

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

export function makeAgentActivityRequest(base: string = API_BASE, fetchImpl?: typeof fetch): AgentActivityRequest {
  const api = apiClient(base, fetchImpl);
  return async <T>(path: string, method: "GET" | "POST" | "DELETE" = "GET", body?: unknown) => {
    const init: RequestInit = { method };
    if (body !== undefined) {
      init.body = JSON.stringify(body);
      init.headers = { "Content-Type": "application/json" };
    }
    let status = 0;
    let doc: Record<string, unknown>;
    try {
      const response = await send(api, `/agent-activity${path}`, init);
      status = response.status;
      const parsed: unknown = await response.json();
      if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error("not an object");
      doc = parsed as Record<string, unknown>;
    } catch {
      return { ok: false, data: null, error: "local_service_unreachable" };
    }
    const ok = status >= 200 && status < 300 && doc.ok !== false && doc.available !== false;
    if (ok) return { ok: true, data: doc as T, error: null };
    const error = typeof doc.error === "string" ? doc.error : typeof doc.reason === "string" ? doc.reason : `HTTP ${status}`;
    return { ok: false, data: doc as T, error };
  };
}

export const agentActivityRequest: AgentActivityRequest = makeAgentActivityRequest();
