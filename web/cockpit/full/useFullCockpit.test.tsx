// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { installPageFakes, removePageFakes, type PageFakes } from "../../tests/unit-support/page-fakes";
import { useFullCockpit } from "./useFullCockpit";

let fakes: PageFakes;

function FullCockpitHost() {
  useFullCockpit();
  return null;
}

beforeEach(() => {
  fakes = installPageFakes();
  vi.useFakeTimers();
  vi.stubGlobal("fetch", async () => new Response("{}", { status: 503 }));
});

afterEach(() => {
  removePageFakes(fakes);
  vi.useRealTimers();
  localStorage.clear();
});

describe("the Full cockpit page", () => {
  it.each(["live", "showcase"])("keeps no timer while its window is hidden, in %s", async (mode) => {
    localStorage.setItem("vexa_app_mode", mode);
    fakes.setVisibility("hidden");
    await act(async () => {
      render(<FullCockpitHost />, fakes.root);
    });
    expect(vi.getTimerCount()).toBe(0);

    fakes.setVisibility("visible");
    await act(async () => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(vi.getTimerCount()).toBeGreaterThan(0);
  });
});
