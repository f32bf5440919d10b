import { describe, expect, it } from "vitest";
import { pinDigits, pinEditorReady, pinSavedStatus } from "./pin-editor";
import { scheduleSelectionExpiry, SELECTION_EXPIRY_MS, type ExpiryTimers } from "../app/expiring-selection";

describe("inline Master PIN editor", () => {
  it.each([
    ["12a3", "123"],
    ["123456", "1234"],
    [" 9 8 ", "98"],
  ])("keeps digits only, at most four: %s", (raw, kept) => {
    expect(pinDigits(raw)).toBe(kept);
  });

  it.each([
    [false, "", "1234", true],
    [false, "", "123", false],
    [true, "123", "1234", false],
    [true, "1234", "5678", true],
    [true, "1234", "567", false],
  ])("saves on its own with a PIN set %s, current %s, new %s", (pinSet, current, next, ready) => {
    expect(pinEditorReady(pinSet, current, next)).toBe(ready);
  });

  it("says whether it created or changed the PIN", () => {
    expect([pinSavedStatus(false), pinSavedStatus(true)]).toEqual(["PIN CREATED", "PIN CHANGED"]);
  });
});

describe("expiring selections", () => {
  function fakeTimers() {
    const pending = new Map<number, { fn: () => void; ms: number }>();
    let next = 1;
    const timers: ExpiryTimers = {
      setTimeout: (fn, ms) => (pending.set(next, { fn, ms }), next++),
      clearTimeout: (h) => pending.delete(h as number),
    };
    return { timers, pending };
  }

  it("clears a selection half a second after its view is left", () => {
    const { timers, pending } = fakeTimers();
    let cleared = false;
    scheduleSelectionExpiry(false, true, () => (cleared = true), timers);
    expect([...pending.values()].map((p) => p.ms)).toEqual([SELECTION_EXPIRY_MS]);
    [...pending.values()][0].fn();
    expect(cleared).toBe(true);
  });

  it("keeps it when the view returns first", () => {
    const { timers, pending } = fakeTimers();
    const cancel = scheduleSelectionExpiry(false, true, () => {}, timers);
    cancel();
    expect(pending.size).toBe(0);
  });

  it.each([
    [true, true],
    [false, false],
  ])("schedules nothing on the view or without a selection (%s, %s)", (onView, has) => {
    const { timers, pending } = fakeTimers();
    scheduleSelectionExpiry(onView, has, () => {}, timers);
    expect(pending.size).toBe(0);
  });
});
