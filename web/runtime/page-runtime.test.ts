// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Recorded = { url: string; headers: Record<string, string> };

// Loads the runtime fresh over a recording fetch, the way a page load would.
async function loadRuntime(globals: Record<string, unknown>) {
  const bag = window as unknown as Record<string, unknown>;
  for (const [k, v] of Object.entries(globals)) bag[k] = v;
  const seen: Recorded[] = [];
  bag.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const request = input instanceof Request ? input : null;
    const headers = new Headers(request ? request.headers : init?.headers);
    const names: Record<string, string> = {};
    headers.forEach((value, name) => (names[name.toLowerCase()] = value));
    seen.push({ url: request ? request.url : String(input), headers: names });
    return new Response("{}");
  };
  vi.resetModules();
  const runtime = await import("./page-runtime");
  return { runtime, seen };
}

const BUILD_ID = /^[0-9a-f]{10}-[0-9a-f]{12}$/;

beforeEach(() => localStorage.clear());
afterEach(() => {
  const bag = window as unknown as Record<string, unknown>;
  for (const k of ["__VEXA_API_BASE", "__VEXA_LOCAL_TOKEN", "__VEXA_MODE_FETCH_BRIDGE__"]) delete bag[k];
});

describe("page runtime", () => {
  it("stamps requests to the injected base and leaves other origins alone", async () => {
    const { runtime, seen } = await loadRuntime({ __VEXA_API_BASE: "  http://127.0.0.1:8123 ", __VEXA_LOCAL_TOKEN: " tok " });
    expect(runtime.API_BASE).toBe("http://127.0.0.1:8123");
    await fetch(`${runtime.API_BASE}/stats`);
    await fetch("http://127.0.0.1:8000/stats");
    expect(seen[0].headers).toMatchObject({ "x-vexa-mode": "live", "x-vexa-local-token": "tok" });
    expect(seen[0].headers["x-vexa-client-build"]).toMatch(BUILD_ID);
    expect(seen[1].headers).toEqual({});
  });

  it("falls back to the loopback default without an injected base", async () => {
    const { runtime } = await loadRuntime({});
    expect(runtime.API_BASE).toBe("http://127.0.0.1:8000");
  });

  it.each([
    [" Showcase ", "showcase"],
    ["sandbox", "sandbox"],
    ["demo", "live"],
  ])("sends the stored mode %j as %s", async (stored, expected) => {
    localStorage.setItem("vexa_app_mode", stored);
    const { runtime, seen } = await loadRuntime({});
    await fetch(`${runtime.API_BASE}/settings`);
    expect(seen[0].headers["x-vexa-mode"]).toBe(expected);
  });

  it("keeps a mode the caller set, in any case, over the stored one", async () => {
    localStorage.setItem("vexa_app_mode", "sandbox");
    const { runtime, seen } = await loadRuntime({});
    await fetch(`${runtime.API_BASE}/stats`, { headers: { "x-vexa-mode": "live" } });
    expect(seen[0].headers["x-vexa-mode"]).toBe("live");
  });

  it("stamps a request object and keeps its own headers", async () => {
    const { runtime, seen } = await loadRuntime({ __VEXA_LOCAL_TOKEN: "tok" });
    await fetch(new Request(`${runtime.API_BASE}/settings`, { method: "POST", headers: { "X-Vexa-Mode": "showcase" } }));
    expect(seen[0].headers).toMatchObject({ "x-vexa-mode": "showcase", "x-vexa-local-token": "tok" });
  });

  it("sends no token header and no stream token without the token global", async () => {
    const { runtime, seen } = await loadRuntime({});
    await fetch(`${runtime.API_BASE}/stats`);
    expect(seen[0].headers["x-vexa-local-token"]).toBeUndefined();
    const stream = `${runtime.API_BASE}/stream/terminal?mode=live`;
    expect(runtime.withStreamToken(stream)).toBe(stream);
  });

  it("reads a token injected after load on the next request", async () => {
    const { runtime, seen } = await loadRuntime({});
    (window as unknown as Record<string, unknown>).__VEXA_LOCAL_TOKEN = "late";
    await fetch(`${runtime.API_BASE}/stats`);
    expect(seen[0].headers["x-vexa-local-token"]).toBe("late");
    expect(runtime.withStreamToken(`${runtime.API_BASE}/stream/terminal?mode=live`)).toBe("http://127.0.0.1:8000/stream/terminal?mode=live&vexa_token=late");
  });

  it("installs one wrapper only when loaded twice", async () => {
    const { seen } = await loadRuntime({});
    const wrapped = window.fetch;
    vi.resetModules();
    await import("./page-runtime");
    expect(window.fetch).toBe(wrapped);
    await fetch("http://127.0.0.1:8000/stats");
    expect(seen).toHaveLength(1);
  });
});
