// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../tests/unit-support/dom-root";
import { PlanEditor } from "./PlanEditor";
import type { FrontierPlanConfig } from "./plans";

const root = domRoot();

function openForMax() {
  const saved: FrontierPlanConfig[] = [];
  act(() =>
    render(<PlanEditor currentConfig={null} allPlanConfigs={{}} preSelectedProvider="anthropic" onSave={(c) => saved.push(c)} onClose={() => {}} />, root()),
  );
  act(() => root().querySelector<HTMLButtonElement>('[data-plan="claude_max"]')?.click());
  const price = root().querySelector<HTMLInputElement>('input[aria-label="Subscription price you pay"]')!;
  const confirm = root().querySelector<HTMLButtonElement>(".plan-confirm")!;
  const type = (text: string) =>
    act(() => {
      price.value = text;
      price.dispatchEvent(new Event("input", { bubbles: true }));
    });
  return { saved, type, confirm };
}

describe("the plan editor's price", () => {
  it.each(["-5", "-0.01", "1e999"])("refuses %s with a message and saves nothing", (text) => {
    const { saved, type, confirm } = openForMax();
    type(text);
    expect(root().querySelector('[role="alert"]')?.textContent).toBe("Enter the price you pay as $0 or more, or leave the field empty to use the list price.");
    expect(root().textContent).not.toContain("Your price overrides the list price");
    expect(confirm.disabled).toBe(true);
    act(() => confirm.click());
    expect(saved).toEqual([]);
  });

  it.each([
    ["90", 90],
    ["0", 0],
    ["", null],
  ])("saves %j as the price %s", (text, price) => {
    const { saved, type, confirm } = openForMax();
    type(text);
    expect(root().querySelector('[role="alert"]')).toBeNull();
    act(() => confirm.click());
    expect(saved.map((c) => c.priceUsd)).toEqual([price]);
  });
});
