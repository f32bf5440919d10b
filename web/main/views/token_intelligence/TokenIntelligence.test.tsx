// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, recordRequests, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
import { countRenders } from "../../../tests/unit-support/render-counts";
import type { ViewSlices } from "../../shared";
import TokenIntelligence from "./index";

let fakes: PageFakes;
let asked: string[];

beforeEach(() => {
  fakes = installPageFakes();
  vi.useFakeTimers();
  asked = recordRequests({ providers: {} });
});

afterEach(() => {
  removePageFakes(fakes);
  vi.useRealTimers();
});

describe("the runway intelligence poll", () => {
  it("asks nothing while the window is hidden and asks at once when it shows", async () => {
    fakes.setVisibility("hidden");
    await act(async () => {
      render(<TokenIntelligence appMode="live" />, fakes.root);
    });
    await act(async () => {
      vi.advanceTimersByTime(120_000);
    });
    expect(asked.filter((url) => url.includes("/intelligence/runway"))).toEqual([]);

    fakes.setVisibility("visible");
    await act(async () => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(asked.filter((url) => url.includes("/intelligence/runway"))).toHaveLength(1);
  });
});

describe("a runway answer with parts missing", () => {
  const shown = async (answer: unknown) => {
    recordRequests(answer);
    await act(async () => {
      render(<TokenIntelligence appMode="live" />, fakes.root);
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    return fakes.root.textContent ?? "";
  };

  it.each([
    ["an empty provider record", { providers: {} }],
    ["no providers", {}],
    ["providers that are no record", { providers: null }],
    ["a list for an answer", []],
    ["a provider that is no record", { providers: { openai: 7 } }],
  ])("shows the empty state for %s", async (_, answer) => {
    expect(await shown(answer)).toContain("NO LIVE TOKEN INTELLIGENCE YET");
  });

  it.each([
    ["a provider without plan or sources", { providers: { openai: {} } }],
    ["a plan alone", { providers: { openai: { plan: { configured: true, credit_usd: 20 } } } }],
    ["an estimate without its parts", { providers: { openai: { plan: { configured: true, credit_usd: 20 }, api: {} } } }],
    [
      "an estimate with parts of the wrong kind",
      { providers: { openai: { api: { runway: { status: 3, likely_hours: "soon" }, confidence: [], freshness: "live", top_models: {}, pace: null } } } },
    ],
  ])("draws the provider's row for %s", async (_, answer) => {
    const text = await shown(answer);
    expect(text).toContain("OpenAI");
    expect(text).not.toContain("NO LIVE TOKEN INTELLIGENCE YET");
  });
});

describe("the main window's redraws", () => {
  // The parent hands it new records on every demo tick and clock redraw.
  it("leave the view alone while the mode stays, and draw it for a new mode", async () => {
    const renders = countRenders();
    try {
      const draw = async (appMode: string, records: object) => {
        await act(async () => {
          render(<TokenIntelligence data={{ appMode, records } as unknown as ViewSlices["data"]} />, fakes.root);
        });
        await act(async () => {
          await vi.advanceTimersByTimeAsync(0);
        });
      };
      await draw("showcase", { stats: {} });
      expect(fakes.root.textContent).toContain("OpenAI");
      renders.reset();
      await draw("showcase", { stats: { total_cost: 1 } });
      await draw("showcase", { stats: { total_cost: 2 } });
      expect(renders.of("TokenIntelligence")).toBe(0);
      await draw("sandbox", { stats: {} });
      expect(renders.of("TokenIntelligence")).toBeGreaterThan(0);
    } finally {
      renders.stop();
    }
  });
});
