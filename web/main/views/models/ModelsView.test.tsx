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

  it("draws nothing again for an answer the same as the last one", async () => {
    await act(async () => {
      render(<ModelsView appMode="live" />, fakes.root);
    });
    await act(async () => {
      vi.advanceTimersByTime(0);
    });
    let writes = 0;
    const observer = new MutationObserver((records) => {
      writes += records.length;
    });
    observer.observe(fakes.root, { subtree: true, childList: true, attributes: true, characterData: true });
    await act(async () => {
      vi.advanceTimersByTime(8000);
    });
    await act(async () => {
      await Promise.resolve();
    });
    observer.disconnect();
    expect(asked.length).toBeGreaterThanOrEqual(2);
    expect(writes).toBe(0);
  });
});
