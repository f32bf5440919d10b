// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { defaultLaneStore, type LaneStore } from "../../modules/agent-tracker-strip/index";
import { REFUSALS } from "./lane-form";
import { LaneRow, type UpdateLanes } from "./LaneRow";
import { domRoot } from "../../tests/unit-support/dom-root";

const root = domRoot();

const byTestId = (id: string) => root().querySelector<HTMLElement>(`[data-testid="${id}"]`);

describe("a lane's editor", () => {
  it.each([
    [true, "saved", null],
    [false, "save refused", REFUSALS.unwritten],
  ])("a save the storage answers %s shows %j", async (written, word, refusal) => {
    let store: LaneStore = defaultLaneStore();
    const lane = store.lanes[0];
    const update: UpdateLanes = async (change) => {
      store = change(store);
      return written;
    };
    act(() => render(<LaneRow lane={lane} nowMs={Date.now()} editing={true} onEdit={() => {}} update={update} />, root()));
    const goal = root().querySelector<HTMLTextAreaElement | HTMLInputElement>('[data-testid="lane-field-goal"]');
    act(() => {
      if (!goal) throw new Error("no goal field");
      goal.value = "a new goal";
      goal.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => byTestId("lane-save")?.click());
    expect(byTestId("lane-save-status")?.textContent).toBe(word);
    expect(byTestId("lane-refusal")?.textContent ?? null).toBe(refusal);
    expect(goal?.value).toBe("a new goal");
  });
});
