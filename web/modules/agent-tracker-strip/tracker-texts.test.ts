import { describe, expect, it } from "vitest";
import {
  addCustomTracker,
  customTracker,
  defaultTrackerStore,
  durationSeconds,
  earliestManualReset,
  elapsedFraction,
  intervalText,
  resetTimeText,
  setTrackerResetAt,
  startTrackerWindow,
  type ResetTracker,
} from "./index";

// Local wall-clock times, so the texts hold in any time zone.
const NOW = new Date(2026, 4, 12, 10, 0, 0).getTime(); // Tuesday 12 May 2026, 10:00

describe("tracker texts", () => {
  it.each([
    [new Date(2026, 4, 12, 14, 5).getTime(), "14:05"],
    [new Date(2026, 4, 12, 9, 0).getTime(), "09:00"],
    [new Date(2026, 4, 13, 0, 30).getTime(), "Wed 00:30"],
    [new Date(2026, 4, 18, 23, 59).getTime(), "Mon 23:59"],
    [new Date(2026, 4, 19, 10, 0).getTime(), "May 19 10:00"],
    [new Date(2026, 4, 10, 8, 0).getTime(), "May 10 08:00"],
  ])("gives the reset time %s as %s", (at, text) => {
    expect(resetTimeText(at, NOW)).toBe(text);
  });

  it.each([
    [18000, "5h"],
    [5400, "1h 30m"],
    [604800, "7d"],
    [612000, "7d 2h"],
    [60, "1m"],
    [0, "0m"],
  ])("gives the interval %i s as %s", (seconds, text) => {
    expect(intervalText(seconds)).toBe(text);
  });
});

describe("duration entry", () => {
  it.each([
    ["session", { hours: 2, minutes: 30 }, 9000],
    ["session", { hours: "4", minutes: "59" }, 4 * 3600 + 59 * 60],
    ["session", { hours: 9, minutes: 75 }, 4 * 3600 + 59 * 60],
    ["session", { days: 3, hours: 1 }, 3600],
    ["session", { hours: -2, minutes: "abc" }, 0],
    ["weekly", { days: 6, hours: 23, minutes: 59 }, 6 * 86400 + 23 * 3600 + 59 * 60],
    ["weekly", { days: 9, hours: "x" }, 6 * 86400],
    ["weekly", { days: " 2 ", hours: null, minutes: Number.NaN }, 2 * 86400],
  ] as const)("reads a %s entry %o as %i s", (tier, parts, seconds) => {
    expect(durationSeconds(tier, parts)).toBe(seconds);
  });
});

describe("custom trackers and manual resets", () => {
  it.each([
    ["a blank name", { name: "   " }, "Custom Tracker", 18000, 604800],
    ["a long name", { name: ` ${"n".repeat(60)} ` }, "n".repeat(48), 18000, 604800],
    ["too-short intervals", { name: "Cursor", sessionSeconds: 5, weeklySeconds: 59.4 }, "Cursor", 60, 60],
    ["too-long intervals", { name: "Cursor", sessionSeconds: 9e9, weeklySeconds: 2592001 }, "Cursor", 2592000, 2592000],
    ["unreadable intervals", { name: "Cursor", sessionSeconds: "3600", weeklySeconds: -1 }, "Cursor", 18000, 604800],
  ])("makes a custom tracker from %s", (_name, input, name, session, weekly) => {
    const t = customTracker(input, NOW, () => 0.999);
    expect([t.id, t.name, t.color, t.custom, t.sourceStatus]).toEqual([`custom-${NOW}-zzzz`, name, "#818CF8", true, "Manual"]);
    expect([t.session.intervalSeconds, t.weekly.intervalSeconds]).toEqual([session, weekly]);
  });

  it("adds a custom tracker once, after the defaults", () => {
    const t = customTracker({ name: "Cursor" }, NOW);
    const once = addCustomTracker(defaultTrackerStore(), t);
    expect(addCustomTracker(once, t)).toBe(once);
    expect(once.trackers.map((x) => x.name)).toEqual(["Codex", "Claude Code", "Google Antigravity", "Cursor"]);
  });

  it("sets an absolute reset time in seconds, and clears it for a non-positive time", () => {
    const set = setTrackerResetAt(defaultTrackerStore(), "codex", "weekly", NOW + 90_000, NOW);
    expect(set.trackers[0].weekly).toEqual({ intervalSeconds: 604800, resetAt: (NOW + 90_000) / 1000, updatedAt: NOW });
    expect(setTrackerResetAt(set, "codex", "weekly", 0, NOW).trackers[0].weekly.resetAt).toBeNull();
  });

  it("measures the elapsed part of a running window", () => {
    const started = startTrackerWindow(defaultTrackerStore(), "codex", "session", NOW).trackers[0].session;
    expect([elapsedFraction(started, NOW), elapsedFraction(started, NOW + 9000_000), elapsedFraction(started, NOW + 99e6)]).toEqual([0, 0.5, 1]);
  });

  const running = (id: string, resetAt: number, updatedAt: number): ResetTracker => ({
    ...customTracker({ name: id }, NOW),
    id,
    session: { intervalSeconds: 18000, resetAt, updatedAt },
  });
  const S = NOW / 1000;

  it.each([
    ["the earliest reset", [running("b", S + 600, 1), running("a", S + 300, 1)], "a"],
    ["on a tie, the one set later", [running("a", S + 300, 1), running("b", S + 300, 2)], "b"],
    ["on a full tie, the smaller id", [running("b", S + 300, 1), running("a", S + 300, 1)], "a"],
    ["only running windows", [running("a", S - 5, 1), running("b", S + 900, 1)], "b"],
  ])("picks %s as the earliest manual reset", (_name, trackers, id) => {
    expect(earliestManualReset(trackers, "session", NOW)?.tracker.id).toBe(id);
  });

  it("has no earliest manual reset when nothing runs", () => {
    expect(earliestManualReset(defaultTrackerStore().trackers, "weekly", NOW)).toBeNull();
  });
});
