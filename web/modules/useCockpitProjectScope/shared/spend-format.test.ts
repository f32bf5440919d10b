import { describe, expect, it, vi } from "vitest";
import {
  costNote,
  dayLabel,
  formatCompact,
  formatCompactDecimal,
  formatDurationHours,
  formatRunwayHours,
  formatUsd,
  formatUsdPrecise,
  groupedNumber,
  parseRowDay,
  projectedDatePhrase,
} from "./spend-format";

describe("money", () => {
  it.each([
    [0.004, "<$0.01"],
    [-0.004, "$0.00"],
    [-0, "$0.00"],
    [0, "$0.00"],
    [0.005, "$0.01"],
    [1234.5, "$1,234.50"],
    [-12.345, "-$12.35"],
    ["", "--"],
    ["abc", "--"],
    [null, "--"],
    [undefined, "--"],
    [Number.NaN, "--"],
    ["3.5", "$3.50"],
  ])("formatUsd(%j) is %s", (value, expected) => {
    expect(formatUsd(value)).toBe(expected);
  });

  it("uses the caller's unknown text", () => {
    expect(formatUsd(null, "—")).toBe("—");
  });

  it.each([
    [null, "—"],
    [0.001234, "$0.001234"],
    [0.5, "$0.50"],
    [0.12345, "$0.1235"],
    [12.3456, "$12.35"],
  ])("precise money of %j is %s", (value, expected) => {
    expect(formatUsdPrecise(value)).toBe(expected);
  });

  // Precise money is written per row and per tick: each call to
  // toLocaleString with options would build a formatter of its own.
  it("writes precise money with kept formats", () => {
    const made = vi.spyOn(Number.prototype, "toLocaleString");
    try {
      expect([0.001234, 0.5, 12.3456].map(formatUsdPrecise)).toEqual(["$0.001234", "$0.50", "$12.35"]);
      expect(made).not.toHaveBeenCalled();
    } finally {
      made.mockRestore();
    }
  });
});

describe("compact values", () => {
  it.each([
    [null, "$", "--"],
    ["n/a", "$", "n/a"],
    [2_500_000, "$", "$2.5M"],
    [1500, "$", "$1.5k"],
    [9.5, "$", "$9.50"],
    [42.4, "$", "$42"],
    [12.6, "ms", "13ms"],
    [3_200_000_000, undefined, "3.2B"],
    [4_500_000, undefined, "4.5M"],
    [12_345, undefined, "12k"],
    [999, undefined, "999"],
  ])("formatCompact(%j, %j) is %s", (value, unit, expected) => {
    expect(formatCompact(value, unit)).toBe(expected);
  });

  it.each([
    [12_345, "12.3k"],
    [42, "42"],
    [null, "--"],
  ])("the decimal form of %j is %s", (value, expected) => {
    expect(formatCompactDecimal(value)).toBe(expected);
  });

  it.each([
    [0, "0"],
    [999, "999"],
    [12_400, "12,400"],
    [-1_234_567, "-1,234,567"],
  ])("groups %j as %s", (value, expected) => {
    expect(groupedNumber(value)).toBe(expected);
  });
});

describe("cost note", () => {
  it("adds the partial warning only for a partial amount", () => {
    expect(costNote(false)).toBe("Cost and API-equivalent values are derived from observed usage and current catalog pricing, rounded to the nearest cent.");
    expect(costNote(true)).toMatch(/ Some requests in this period have no known cost and are not included, so the true amount may be higher\.$/);
  });
});

describe("durations", () => {
  it.each([
    [0, "0m"],
    [-3, "0m"],
    [0.001, "1m"],
    [0.5, "30m"],
    [1.5, "1h 30m"],
    [2, "2h"],
    [12.5, "12h"],
    [48, "2.0d"],
    [24 * 12.4, "12d"],
  ])("%s hours reads %s", (hours, expected) => {
    expect(formatDurationHours(hours)).toBe(expected);
  });

  it.each([
    [null, "—"],
    [1.5, "~1h 30m"],
  ])("runway of %j hours reads %s", (hours, expected) => {
    expect(formatRunwayHours(hours)).toBe(expected);
  });
});

describe("date phrases", () => {
  const at = (h: number) => new Date(2026, 2, 5, h, 7);
  it.each([
    [at(9), "current_pace", "low", "Mar 5, 09:07 AM"],
    [at(9), "trend", "high", "Mar 5, 09:07 AM"],
    [at(9), "trend", "medium", "Mar 5, morning"],
    [at(13), "trend", "medium", "Mar 5, afternoon"],
    [at(18), "trend", "medium", "Mar 5, evening"],
    [at(22), "trend", "medium", "Mar 5, late"],
    [at(9), "trend", "low", "Around Mar 5"],
    [null, "current_pace", "high", "—"],
    ["not a date", "trend", "low", "—"],
  ])("%s by %s at %s confidence reads %s", (when, basis, confidence, expected) => {
    expect(projectedDatePhrase(when, basis, confidence)).toBe(expected);
  });

  it("labels a day with its short month and two-digit day", () => {
    expect(dayLabel(new Date(2026, 2, 5))).toBe("Mar 05");
  });

  it.each([
    ["2026-03-05", "Mar 05"],
    ["Mar 5", "Mar 05"],
    ["March 5, 2026", "Mar 05"],
  ])("reads the row day %s as a local date", (label, expected) => {
    const day = parseRowDay(label, new Date(2026, 5, 1));
    expect(day && dayLabel(day)).toBe(expected);
  });
});
