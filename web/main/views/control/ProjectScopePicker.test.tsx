// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { ProjectScopePicker } from "./ProjectScopePicker";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();

const OPTIONS = [
  { name: "atlas", active: true },
  { name: "borealis", active: false },
];
const rows = () => [...root().querySelectorAll("[role=option]")].map((r) => r.textContent);
const opener = () => root().querySelector<HTMLButtonElement>("[aria-haspopup]") as HTMLButtonElement;

function show(value: string, allowEmpty = true) {
  const onChange = vi.fn();
  act(() => render(<ProjectScopePicker value={value} options={OPTIONS} onChange={onChange} allowEmpty={allowEmpty} />, root()));
  act(() => opener().click());
  return onChange;
}

describe("project scope picker", () => {
  it("lists the empty option first, then the projects with their tags", () => {
    show("atlas");
    expect(root().textContent).toContain("COCKPIT PROJECT SCOPE");
    expect(rows()).toEqual(["No cockpit project scopeCLEAR", "atlasSELECTED", "borealisINACTIVE"]);
    expect(opener().textContent).toContain("Active project scope");
  });

  it("offers no empty option when told so and reads the empty detail while nothing is chosen", () => {
    show("", false);
    expect(rows()).toEqual(["atlasACTIVE", "borealisINACTIVE"]);
    expect(opener().textContent).toContain("Project-aware presets and cells stay honest until a scope is selected");
  });

  it("reports a choice and closes; Escape and a press outside close it too", () => {
    const onChange = show("");
    act(() => (root().querySelectorAll<HTMLButtonElement>("[role=option]")[2] as HTMLButtonElement).click());
    expect(onChange).toHaveBeenCalledWith("borealis");
    expect(rows()).toEqual([]);
    act(() => opener().click());
    act(() => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(rows()).toEqual([]);
    act(() => opener().click());
    act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(rows()).toEqual([]);
  });
});
