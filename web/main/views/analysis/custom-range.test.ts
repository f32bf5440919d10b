import { describe, expect, it } from "vitest";
import { appliedRange, clampHour, dialPosition, hourFromDial, monthWeeks, toggleHalf } from "./custom-range";
import { rangeHours } from "./series";

describe("custom range", () => {
  it("lays a month out in weeks from Sunday", () => {
    const weeks = monthWeeks(2027, 1); // February 2027 starts on a Monday
    expect(weeks[0]).toEqual([null, 1, 2, 3, 4, 5, 6]);
    expect(weeks.flat().filter((d) => d !== null)).toHaveLength(28);
  });

  it.each([
    [12, false, 0],
    [12, true, 12],
    [3, false, 3],
    [3, true, 15],
  ])("dial position %s (pm %s) is hour %s", (p, pm, hour) => {
    expect(hourFromDial(p, pm)).toBe(hour);
    expect(dialPosition(hour)).toBe(p);
  });

  it("clamps typed hours and moves them by 12 with the half toggle", () => {
    expect(clampHour(30)).toBe(23);
    expect(clampHour(-2)).toBe(0);
    expect(toggleHalf(9)).toBe(21);
    expect(toggleHalf(21)).toBe(9);
  });

  it("applies whole hours and swaps a reversed range", () => {
    const r = appliedRange({ startDate: "2027-03-31", startHour: 0, endDate: "2027-03-01", endHour: 0 });
    expect(new Date(r.start).getDate()).toBe(1);
    expect(new Date(r.end).getHours()).toBe(0);
    expect(new Date(r.end).getMinutes()).toBe(59);
    expect(rangeHours("custom", r)).toBe(721);
  });
});
