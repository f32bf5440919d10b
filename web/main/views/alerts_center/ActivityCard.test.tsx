// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { AlertDeliveryState } from "../../alerts/useAlertDelivery";
import { ActivityCard } from "./Sections";
import { domRoot } from "../../../tests/unit-support/dom-root";

const root = domRoot();

function card(count: number, showAll: boolean, toggle = () => {}) {
  const recentActivity = Array.from({ length: count }, (_, i) => ({
    channel: "email",
    status: "sent",
    event_type: "test_warning_email",
    created_at: `2026-12-27 02:${String(59 - i).padStart(2, "0")}:00`,
  }));
  const d = { recentActivity, showAllActivity: showAll, toggleShowAllActivity: toggle } as unknown as AlertDeliveryState;
  act(() => render(<ActivityCard d={d} />, root()));
}

describe("recent activity", () => {
  it("shows five of thirty entries and names the total", () => {
    let toggled = 0;
    card(30, false, () => (toggled += 1));
    expect(root().querySelectorAll("li")).toHaveLength(5);
    const button = root().querySelector<HTMLButtonElement>('[data-testid="activity-toggle"]');
    expect(button?.textContent).toBe("SHOW ALL (30)");
    act(() => button?.click());
    expect(toggled).toBe(1);
  });

  it("shows every entry with SHOW LESS once opened", () => {
    card(30, true);
    expect(root().querySelectorAll("li")).toHaveLength(30);
    expect(root().querySelector('[data-testid="activity-toggle"]')?.textContent).toBe("SHOW LESS");
  });

  it.each([
    [0, "No delivery events recorded yet for this mode."],
    [5, null],
  ])("with %i entries has no toggle", (count, empty) => {
    card(count, false);
    expect(root().querySelector('[data-testid="activity-toggle"]')).toBeNull();
    if (empty) expect(root().textContent).toContain(empty);
  });
});
