// @vitest-environment happy-dom
// The Analysis view left open in the demo modes: the window redraws on every
// step of its clocks and of the demo, and the demo series stays the same
// until the range or the scenario changes, so the chart's hundreds of shapes
// are built once; a new choice draws it again.
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import { elapse, mainWindowTestSetup, openMainWindowOn } from "../../../tests/unit-support/main-window-on-view";

const root = domRoot();
const counts = mainWindowTestSetup(() => import("./index"));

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
    counts().reset();
    // Several 3 s redraws, demo steps and provider-state steps.
    await elapse(15000);
    expect(counts().of("EvaluateHub")).toBeGreaterThan(0);
    expect(counts().of("NeonChart")).toBe(0);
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
    counts().reset();
    await click(button);
    expect(counts().of(part)).toBeGreaterThan(0);
    expect(svgText()).not.toBe(drawn);
  });
});

// Where the views paint on the CPU the whole window is painted again with
// each frame of the ambient field, and a shape with an opacity of its own is
// painted through a layer of its own: a shape that only fills takes the same
// look from its fill's opacity.
describe("the neon charts' shapes", () => {
  const providers = ["openai", "anthropic", "google"].map((id, i) => ({ id, name: id, color: ["#F00", "#0F0", "#00F"][i] }));
  const rows = Array.from({ length: 24 }, (_, i) => ({
    label: `h${i}`,
    ...Object.fromEntries(providers.flatMap((p, j) => ["spend", "cost", "tokens", "latency"].map((m) => [`${p.id}_${m}`, (i + 1) * (j + 2)]))),
  }));
  it.each(["3d-bar", "3d-donut", "scatter", "heatmap", "waterfall"])("%s: none fills through a layer of its own", async (mode) => {
    const { NeonChart } = await import("./Chart");
    await act(async () => {
      render(<NeonChart mode={mode} rows={rows} providers={providers} metric="spend" />, root());
    });
    expect(root().querySelectorAll("svg *").length).toBeGreaterThan(3);
    expect([...root().querySelectorAll("svg [opacity]")].map((el) => el.tagName)).toEqual([]);
  });
});
