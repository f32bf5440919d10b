// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, recordRequests, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
import { ModelsView } from "./index";

let fakes: PageFakes;
let asked: string[];

beforeEach(() => {
  fakes = installPageFakes();
  vi.useFakeTimers();
  asked = recordRequests();
});

afterEach(() => {
  removePageFakes(fakes);
  vi.useRealTimers();
});

describe("the Models view's telemetry poll", () => {
  it("asks nothing while the window is hidden and asks at once when it shows", async () => {
    fakes.setVisibility("hidden");
    await act(async () => {
      render(<ModelsView appMode="live" />, fakes.root);
    });
    await act(async () => {
      vi.advanceTimersByTime(30_000);
    });
    expect(asked).toEqual([]);

    fakes.setVisibility("visible");
    await act(async () => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(asked).toHaveLength(1);
    expect(asked[0]).toMatch(/\/stats\/providers\?source=live$/);
  });
});
