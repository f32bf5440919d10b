import { describe, expect, it } from "vitest";
import { apiClient } from "../../runtime/api/client";
import { agentActivityQuery, getActivityOverview, installIntegration } from "../../runtime/api/agent-activity";
import { agentActivityResult } from "./request";

function fake(status: number, body: unknown, seen: { url?: string; init?: RequestInit } = {}): typeof fetch {
  return (async (url: string, init: RequestInit) => {
    seen.url = url;
    seen.init = init;
    if (body instanceof Error) throw body;
    return { ok: status >= 200 && status < 300, status, json: async () => (typeof body === "string" ? JSON.parse(body) : body) } as Response;
  }) as unknown as typeof fetch;
}

describe("agent-activity request", () => {
  it.each([
    [200, { ok: true, items: [] }, true, null],
    [200, { ok: false, error: "nope" }, false, "nope"],
    [200, { available: false, reason: "live_only" }, false, "live_only"],
    [409, { ok: false, error: "concurrent_modification" }, false, "concurrent_modification"],
    [500, {}, false, "HTTP 500"],
    [200, "not json", false, "local_service_unreachable"],
    [200, [1, 2], false, "local_service_unreachable"],
    [0, new Error("offline"), false, "local_service_unreachable"],
  ])("status %i body %j", async (status, body, ok, error) => {
    const r = await agentActivityResult(getActivityOverview(apiClient("http://x", fake(status, body))));
    expect(r.ok).toBe(ok);
    expect(r.error).toBe(error);
  });

  it("sends JSON bodies to the family's path", async () => {
    const seen: { url?: string; init?: RequestInit } = {};
    await installIntegration(apiClient("http://x", fake(200, { ok: true }, seen)), { a: 1 });
    expect(seen.url).toBe("http://x/agent-activity/integrations");
    expect(seen.init).toEqual({ method: "POST", body: '{"a":1}', headers: { "Content-Type": "application/json" } });
  });

  it("encodes query values", () => {
    expect(agentActivityQuery({ project_root: "/a b/&c", since: null })).toBe("?project_root=%2Fa%20b%2F%26c&since=");
    expect(agentActivityQuery({ bad: "\uD800" })).toBe("?bad=");
  });
});
