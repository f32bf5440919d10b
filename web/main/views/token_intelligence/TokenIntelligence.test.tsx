// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, recordRequests, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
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
