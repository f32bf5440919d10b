// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import { FlightRulesView } from "./index";

const root = domRoot();

function show(appMode: string, flightRulesStatus: unknown, onSaveLimitSettings: ((patch: unknown) => Promise<unknown>) | null) {
  act(() =>
    render(
      <FlightRulesView
        appMode={appMode}
        settings={{ enforced_limits_v1: { flight_rules: { action_mode: "block" } } }}
        flightRulesStatus={flightRulesStatus}
        onSaveLimitSettings={onSaveLimitSettings}
        onNavigateToLimits={() => {}}
      />,
      root(),
    ),
  );
}

const card = (title: string) => [...root().querySelectorAll<HTMLButtonElement>(".fr-mode-card")].find((b) => b.querySelector("b")?.textContent === title)!;
const counters = () => [...root().querySelectorAll(".fr-counter b")].map((b) => b.textContent);
const badges = () => [...root().querySelectorAll(".fr-badges .fr-chip")].map((b) => b.textContent);

describe("the Flight Rules view", () => {
  it.each([
    ["no status at all", null, ["SANDBOX", "STANDARD BLOCKING", "REROUTE NOT ARMED", "OBS 0", "RTR 0"]],
    ["a status missing its fields", {}, ["SANDBOX", "STANDARD ENFORCEMENT", "REROUTE NOT ARMED", "OBS 0", "RTR 0"]],
  ])("reads %s as the service's empty counters, never unknown", (_name, status, expected) => {
    show("sandbox", status, async () => ({}));
    expect(badges()).toEqual(expected);
    expect(counters()).toEqual(["0", "0", "0", "never"]);
    expect(root().textContent).not.toContain("Unknown");
  });

  it("keeps the showcase read-only and says so", async () => {
    show("showcase", null, null);
    expect(root().querySelector(".fr-save-bar")?.textContent).toContain("SHOWCASE is read-only: Flight Rules changes are not saved in this mode.");
    const observe = card("OBSERVE");
    expect(observe.closest("fieldset")?.disabled).toBe(true);
    await act(async () => observe.click());
    expect(card("BLOCK").getAttribute("aria-pressed")).toBe("true");
    expect(root().textContent).not.toContain("Saved.");
  });
});
