import { describe, expect, it } from "vitest";
import { budgetCycleTexts, CALENDAR_MONTH_WINDOW, cycleDateText, DATE_NOT_AVAILABLE, ROLLING_NEXT_RESET } from "./cycle-texts";

const now = new Date(2026, 11, 20, 13, 34);

describe("budget cycle texts", () => {
  it("describe the service's rolling window by its start, with no fixed reset", () => {
    const texts = budgetCycleTexts(
      { window: "rolling_30_days", window_start_local: "2026-11-20T13:34:00", next_reset_local: null, timezone_abbrev: "UTC" },
      now,
      "Europe/Berlin",
    );
    expect(texts).toEqual({ timeZone: "Europe/Berlin (UTC)", window: "Rolling 30 days · Nov 20 · 1:34 PM -> now", nextReset: ROLLING_NEXT_RESET });
    expect(texts.window).not.toContain(CALENDAR_MONTH_WINDOW);
  });

  it("fall back to the local calendar month when the service names no window", () => {
    const texts = budgetCycleTexts(null, now, "UTC");
    expect(texts).toEqual({ timeZone: "UTC", window: "Dec 1 · 12:00 AM -> Jan 1 · 12:00 AM", nextReset: "Jan 1 · 12:00 AM" });
  });

  it.each([
    [{ window_start_local: "soon", next_reset_local: "2027-01-01T00:00:00" }],
    [{ window_start_local: "2026-12-01T00:00:00", next_reset_local: "not a date" }],
  ])("say so when a date is unreadable: %o", (cycle) => {
    expect(budgetCycleTexts(cycle, now, "UTC")).toMatchObject({ window: CALENDAR_MONTH_WINDOW, nextReset: DATE_NOT_AVAILABLE });
  });

  it.each([
    [{ timezone: "America/New_York", timezone_abbrev: "EST" }, "Zone", "America/New_York (EST)"],
    [{ timezone_abbrev: "Zone" }, "Zone", "Zone"],
    [{}, null, "Local time"],
  ])("name the time zone from %o", (cycle, browser, expected) => {
    expect(budgetCycleTexts(cycle, now, browser).timeZone).toBe(expected);
  });

  it("writes dates with the first comma as a dot", () => {
    expect(cycleDateText(new Date(2026, 0, 5, 9, 7))).toBe("Jan 5 · 9:07 AM");
  });
});
