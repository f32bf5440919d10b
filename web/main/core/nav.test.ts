import { describe, expect, it } from "vitest";
import { formatTopBarDate } from "./nav";

describe("the top bar's date", () => {
  it.each([
    [new Date(2026, 11, 20, 13, 34), "Dec 20, 01:34 PM"],
    [new Date(2026, 0, 5, 0, 7), "Jan 5, 12:07 AM"],
    [new Date(2026, 6, 31, 9, 0), "Jul 31, 09:00 AM"],
  ])("reads %s as %s", (when, text) => {
    expect(formatTopBarDate(when)).toBe(text);
  });
});
