import { describe, expect, it } from "vitest";
import { holdUnshownStamps, keepShownCycleStart } from "./held-stamps";
import { statsSkeleton, type LiveRecords } from "./live-data";

const stats = (start: unknown, spend = 1.5) => ({
  total_cost: spend,
  vexa_budget_cycle: { window: "rolling_30_days", window_start_local: start, spend_usd: spend },
});

describe("the budget window's start as the page holds it", () => {
  it.each([
    ["moved within the minute shown: the held start", "2026-11-27T18:28:03", "2026-11-27T18:28:58", "2026-11-27T18:28:03"],
    ["moved into the next minute: the new start", "2026-11-27T18:28:58", "2026-11-27T18:29:03", "2026-11-27T18:29:03"],
    ["the same minute of another hour: the new start", "2026-11-27T18:28:03", "2026-11-27T19:28:03", "2026-11-27T19:28:03"],
    ["unreadable before: the new start", "not a date", "2026-11-27T18:28:03", "2026-11-27T18:28:03"],
    ["unreadable now: the new start", "2026-11-27T18:28:03", "", ""],
  ])("%s", (_, held, next, kept) => {
    expect(keepShownCycleStart(stats(held), stats(next))).toEqual(stats(kept));
  });

  it("keeps every other change of the answer", () => {
    expect(keepShownCycleStart(stats("2026-11-27T18:28:03", 1.5), stats("2026-11-27T18:28:09", 2))).toEqual(stats("2026-11-27T18:28:03", 2));
  });

  it.each([
    ["no cycle before", { total_cost: 1 }, stats("2026-11-27T18:28:09")],
    ["no cycle now", stats("2026-11-27T18:28:03"), { total_cost: 1 }],
  ])("%s: the new record itself", (_, held, next) => {
    expect(keepShownCycleStart(held, next)).toBe(next);
  });
});

describe("the collectors' status as the page holds it", () => {
  const status = (made: string, connected = false) => ({
    frontier: { connected, context_gauge: { state: "UNAVAILABLE", generated_at: made, candidates: [] } },
    api: { providers: { openai: { status: "idle" } } },
    generated_at: made,
  });
  const records = (backgroundStatus: unknown): LiveRecords => ({
    stats: statsSkeleton(),
    spending: [],
    settingsBody: undefined,
    frontierLimits: null,
    frontierStats: null,
    backgroundStatus,
    liveStatsLoaded: true,
    statsAnswered: true,
  });

  it.each([
    ["only when it was made moved: the held status", status("2026-12-01T10:00:00.100Z"), status("2026-12-01T10:00:05.100Z"), "held"],
    ["something else changed too: the new status", status("2026-12-01T10:00:00.100Z"), status("2026-12-01T10:00:05.100Z", true), "new"],
    ["a member more: the new status", status("2026-12-01T10:00:00.100Z"), { ...status("2026-12-01T10:00:05.100Z"), proxy: {} }, "new"],
    ["none held: the new status", null, status("2026-12-01T10:00:05.100Z"), "new"],
  ])("%s", (_, held, next, kept) => {
    const was = records(held);
    const now = records(next);
    expect(holdUnshownStamps(was, now).backgroundStatus).toBe(kept === "held" ? held : next);
  });
});
