// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { countRenders } from "../../../tests/unit-support/render-counts";
import { SessionReplayView } from "./index";
import { domRoot } from "../../../tests/unit-support/dom-root";

afterEach(() => {
  vi.unstubAllGlobals();
});

const root = domRoot();

async function show(appMode: string, fetchImpl: () => Promise<Response>, demoActivity: unknown = null) {
  const fetchMock = vi.fn((_url: unknown, _init?: unknown) => fetchImpl());
  vi.stubGlobal("fetch", fetchMock);
  await act(async () => render(<SessionReplayView appMode={appMode} demoActivity={demoActivity} />, root()));
  await act(async () => new Promise((done) => setTimeout(done, 0)));
  return fetchMock;
}

const text = (sel: string) => root().querySelector(sel)?.textContent;

describe("the session replay view", () => {
  it.each([
    ["an unreachable service", () => Promise.reject(new TypeError("Failed to fetch")), "Unable to load live replay history."],
    ["a refusal with a detail", async () => new Response('{"detail":"Storage is unavailable."}', { status: 503 }), "Storage is unavailable."],
    ["a refusal without one", async () => new Response("oops", { status: 500 }), "Unable to load live replay history."],
  ])("shows %s in the empty state", async (_name, answer, message) => {
    const fetchMock = await show("live", answer);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(String(fetchMock.mock.calls[0][0])).toMatch(/\/replay\/recent\?count=80$/);
    expect(text(".sr-empty-title")).toBe("LIVE REPLAY UNAVAILABLE");
    expect(text(".sr-empty-copy")).toBe(message);
    expect(text('[data-testid="replay-subtitle"]')).toBe("Live replay unavailable");
  });

  it("shows unknown tokens and cost as unknown", async () => {
    const body = {
      entries: [{ id: "req-1", timestamp: 1767400000000, provider: "openai", model: "gpt-4o", latency_ms: 300, tokens_in: null, tokens_out: null, cost: null }],
    };
    await show("live", async () => new Response(JSON.stringify(body), { status: 200 }));
    expect(text(".sr-row-cost")).toBe("—");
    const facts = [...root().querySelectorAll(".sr-detail-fact")].map((f) => [f.querySelector("dt")?.textContent, f.querySelector("dd")?.textContent]);
    expect(facts).toContainEqual(["INPUT TOKENS", "—"]);
    expect(facts).toContainEqual(["COST", "—"]);
  });

  it("shows the demo engine's calls in a demo mode without a request", async () => {
    const activity = { recentEvents: [{ providerId: "openai", modelId: "gpt-4o", modelLabel: "GPT-4o", atMs: 1767400000000, totalTokens: 800, cost: 0.002 }] };
    const fetchMock = await show("sandbox", async () => new Response("{}"), activity);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(text('[data-testid="replay-subtitle"]')).toBe("1 demo API calls captured");
    expect(text('[data-testid="replay-detail"] .sr-detail-fact:last-child dd')).toBe("DEMO API");
  });

  it("draws nothing again when the main window redraws with the same demo record, and a new record's call at once", async () => {
    const call = (atMs: number, modelLabel: string) => ({ providerId: "openai", modelId: modelLabel, modelLabel, atMs, totalTokens: 800, cost: 0.002 });
    const first = { recentEvents: [call(1767400000000, "GPT-4o")] };
    await show("showcase", async () => new Response("{}"), first);
    const renders = countRenders();
    try {
      for (let i = 0; i < 3; i++) await act(async () => render(<SessionReplayView appMode="showcase" demoActivity={first} />, root()));
      expect(renders.of("SessionReplayView")).toBe(0);
      const next = { recentEvents: [call(1767400005000, "GPT-4.1"), ...first.recentEvents] };
      await act(async () => render(<SessionReplayView appMode="showcase" demoActivity={next} />, root()));
      expect(renders.of("SessionReplayView")).toBeGreaterThan(0);
      expect([...root().querySelectorAll(".sr-row-model")].map((m) => m.textContent)).toEqual(["GPT-4.1", "GPT-4o"]);
    } finally {
      renders.stop();
    }
  });
});
