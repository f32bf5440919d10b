// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import type { LimitPolicy } from "../policy/index";
import { LimitConstraintsContext, LimitSlider } from "./controls";

const root = domRoot();

const underGlobal100: LimitPolicy = {
  global: { budget: { monthly: { enabled: true, limit: 100, warning: 80 } } },
  projects: { Orbit: { budget: { monthly: { enabled: true, limit: 10, warning: 8 } } } },
};

function show(max?: number) {
  const seen: number[] = [];
  const context = { limits: underGlobal100, baseline: underGlobal100, unit: "dollars" as const, window: "monthly", dirty: false };
  act(() =>
    render(
      <LimitConstraintsContext.Provider value={context}>
        <LimitSlider label="Project configured ceiling" value={10} unit="dollars" path={["projects", "Orbit"]} max={max} onChange={(v) => seen.push(v)} />
      </LimitConstraintsContext.Provider>,
      root(),
    ),
  );
  return seen;
}

async function typeAndBlur(value: string) {
  const field = root().querySelector<HTMLInputElement>('input[type="number"]')!;
  await act(async () => {
    field.value = value;
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.dispatchEvent(new Event("blur"));
  });
}

describe("the limit slider", () => {
  it("hands on an amount typed above the parent ceiling, for the review of the increase", async () => {
    const seen = show();
    await typeAndBlur("250");
    expect(seen).toEqual([250]);
    expect(root().querySelector('[role="alert"]')).toBeNull();
  });

  it("stops the range at the parent ceiling", () => {
    const seen = show();
    const range = root().querySelector<HTMLInputElement>('input[type="range"]')!;
    act(() => {
      range.value = "250";
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(seen.every((v) => v <= 100)).toBe(true);
  });

  it("refuses a warning above its ceiling with the field's message", async () => {
    const seen = show(10);
    await typeAndBlur("12");
    expect(seen).toEqual([]);
    expect(root().querySelector('[role="alert"]')?.textContent).toContain("Warning must not exceed the configured ceiling (10).");
  });
});
