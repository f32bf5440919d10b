// @vitest-environment happy-dom
// The Analysis view left open in the demo modes: the window redraws on every
// step of its clocks and of the demo, and the demo series stays the same
// until the range or the scenario changes, so the chart's hundreds of shapes
// are built once; a new choice draws it again.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/dom-root";
import { countRenders } from "../../../tests/unit-support/render-counts";
import { elapse, openMainWindowOn } from "../../../tests/unit-support/main-window-on-view";

const root = domRoot();
// The view loads on first use; loaded here, the window draws it at once.
beforeAll(async () => {
  await import("./index");
});
let renders: ReturnType<typeof countRenders>;
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  renders = countRenders();
});
afterEach(() => {
  renders.stop();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const click = (selector: string) =>
  act(async () => {
    root().querySelector<HTMLButtonElement>(selector)?.click();
  });
const svgText = () => root().querySelector(".ev-chart svg")?.outerHTML;

describe.each(["showcase", "sandbox"] as const)("the Analysis view at rest (%s)", (mode) => {
  it("builds its chart once while the window and the demo redraw", async () => {
    await openMainWindowOn(root(), "analysis", mode, ".ev-chart svg rect");
    await elapse(6000);
    const drawn = svgText();
    renders.reset();
    // Several 3 s redraws, demo steps and provider-state steps.
    await elapse(15000);
    expect(renders.of("EvaluateHub")).toBeGreaterThan(0);
    expect(renders.of("NeonChart")).toBe(0);
    expect(svgText()).toBe(drawn);
  });

  it.each([
    ["another range", '[data-range="30d"]', "NeonChart"],
    ["another metric", '[data-metric="tokens"]', "NeonChart"],
    ["one provider fewer", ".ev-btn.on[data-provider]", "NeonChart"],
  ])("draws it again for %s", async (_, button, part) => {
    await openMainWindowOn(root(), "analysis", mode, ".ev-chart svg rect");
    await elapse(1000);
    const drawn = svgText();
    renders.reset();
    await click(button);
    expect(renders.of(part)).toBeGreaterThan(0);
    expect(svgText()).not.toBe(drawn);
  });
});
