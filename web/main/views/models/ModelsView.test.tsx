// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { countRenders } from "../../../tests/unit-support/render-counts";
import { act } from "preact/test-utils";
import { installPageFakes, recordRequests, removePageFakes, type PageFakes } from "../../../tests/unit-support/page-fakes";
import { ProviderStoreProvider } from "../../core/provider-store-context";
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

describe("the Models view's cards in a demo mode", () => {
  it("draw nothing again as the demo moves, and only the toggled card when a model is switched", async () => {
    const renders = countRenders();
    try {
      await act(async () => {
        render(
          <ProviderStoreProvider mode="showcase">
            <ModelsView appMode="showcase" />
          </ProviderStoreProvider>,
          fakes.root,
        );
      });
      await act(async () => {
        vi.advanceTimersByTime(0);
      });
      expect(fakes.root.querySelectorAll(".mm-card").length).toBeGreaterThan(10);
      // Selected models show their telemetry's sparkline.
      expect(renders.of("Sparkline")).toBeGreaterThan(0);
      renders.reset();
      // Several demo steps of the provider state, each a redraw of the view.
      for (let i = 0; i < 4; i++)
        await act(async () => {
          vi.advanceTimersByTime(3000);
        });
      expect(renders.of("ModelsView")).toBeGreaterThan(0);
      expect(renders.of("Sparkline")).toBe(0);
      expect(renders.of("ModelCard")).toBe(0);

      const toggle = fakes.root.querySelector<HTMLButtonElement>(".mm-toggle");
      const card = toggle?.closest<HTMLElement>(".mm-card");
      const was = toggle?.getAttribute("aria-pressed");
      renders.reset();
      await act(async () => toggle?.click());
      expect(card?.querySelector(".mm-toggle")?.getAttribute("aria-pressed")).toBe(was === "true" ? "false" : "true");
      expect(renders.of("ModelCard")).toBe(1);
    } finally {
      renders.stop();
    }
  });
});
