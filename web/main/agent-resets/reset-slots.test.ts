import { describe, expect, it } from "vitest";
import { defaultTrackerStore, normalizeUsageEntry, setTrackerRemaining, type UsageMap } from "../../modules/agent-tracker-strip/index";
import { ownerLabel, readPins, resolveSlot } from "./reset-slots";

const NOW = Date.UTC(2026, 2, 15, 12, 0, 0);
const AUTO = { session: "auto", weekly: "auto" };

// A Codex snapshot from its local rollout file: 30 % of the session used.
function codexUsage(used: number, resetInS: number, extra: Record<string, unknown> = {}): UsageMap {
  const raw = {
    status: "ok",
    source_class: "codex_rollout_jsonl",
    captured_at: NOW,
    source_seen_at: NOW,
    primary: { used_percent: used, window_minutes: 300, resets_at: NOW + resetInS * 1000, captured_at: NOW },
    ...extra,
  };
  return { codex: normalizeUsageEntry("codex", raw, NOW) };
}

describe("agent reset slots", () => {
  it.each([
    ["Codex", "CODEX"],
    ["  claude code ", "CLAUDE CODE"],
    ["My very long tracker name", "NAME"],
    ["Supercalifragilistic", "SUPERCALIF…"],
  ])("owner of %s", (name, owner) => {
    expect(ownerLabel(name)).toBe(owner);
  });

  it.each([
    [null, AUTO],
    ["not json", AUTO],
    ['{"session":"codex"}', { session: "codex", weekly: "auto" }],
    ['{"session":7,"weekly":"claude-code"}', { session: "auto", weekly: "claude-code" }],
  ])("pins read from %s", (raw, pins) => {
    expect(readPins(raw)).toEqual(pins);
  });

  it("shows no grounded window without trackers or usage", () => {
    expect(resolveSlot("session", "live", AUTO, [], {}, NOW).kind).toBe("idle");
    expect(resolveSlot("weekly", "live", AUTO, [], {}, NOW).kind).toBe("idle");
  });

  it("reads a grounded window with remaining semantics as percent left", () => {
    const slot = resolveSlot("session", "live", AUTO, [], codexUsage(30, 3600), NOW);
    expect(slot).toMatchObject({ kind: "telemetry", active: true, owner: "CODEX", pct: 70, pctWord: "left", remaining: 3600, limitHit: false });
    expect(slot.resetAtSec).toBe(Math.floor((NOW + 3600000) / 1000));
  });

  it("offers a pinned tracker whose timer ran out for a start, and falls back to Auto once it is gone", () => {
    const trackers = defaultTrackerStore().trackers;
    const pins = { session: "claude-code", weekly: "auto" };
    const idle = resolveSlot("session", "live", pins, trackers, codexUsage(30, 3600), NOW);
    expect(idle).toMatchObject({
      kind: "manual",
      pinned: true,
      armable: true,
      active: false,
      owner: "CLAUDE CODE",
      presetLabel: "5H",
      sourceLabel: "MANUAL · IDLE",
    });
    const running = setTrackerRemaining({ version: 2, trackers }, "claude-code", "session", 600, NOW).trackers;
    expect(resolveSlot("session", "live", pins, running, {}, NOW)).toMatchObject({
      active: true,
      armable: false,
      remaining: 600,
      sourceLabel: "MANUAL · PINNED",
    });
    const gone = trackers.filter((t) => t.id !== "claude-code");
    expect(resolveSlot("session", "live", pins, gone, codexUsage(30, 3600), NOW).kind).toBe("telemetry");
  });

  it("takes a running manual timer when nothing is grounded", () => {
    const running = setTrackerRemaining(defaultTrackerStore(), "codex", "weekly", 7200, NOW).trackers;
    expect(resolveSlot("weekly", "live", AUTO, running, {}, NOW)).toMatchObject({
      kind: "manual",
      pinned: false,
      sourceLabel: "MANUAL",
      remaining: 7200,
      owner: "CODEX",
    });
  });

  it("plays the demo usage outside live, ignoring pins and trackers", () => {
    const trackers = defaultTrackerStore().trackers;
    const slot = resolveSlot("session", "showcase", { session: "codex", weekly: "auto" }, trackers, {}, NOW);
    expect(slot.kind).toBe("telemetry");
    expect(slot.pinned).toBe(false);
  });

  // NOW opens a 5 h window and sits half way through its weekly one.
  it.each([
    ["showcase", "session", { owner: "CLAUDE", pct: 28, pctWord: "used", remaining: 5 * 3600 }],
    ["sandbox", "session", { owner: "CLAUDE", pct: 28, pctWord: "used", remaining: 5 * 3600 }],
    ["showcase", "weekly", { owner: "CODEX", pct: 100 - 44, pctWord: "left", remaining: 84 * 3600 }],
  ] as const)("names the %s %s slot's synthetic window DEMO", (mode, tier, expected) => {
    const slot = resolveSlot(tier, mode, AUTO, [], {}, NOW);
    expect(slot).toMatchObject({ ...expected, sourceLabel: "DEMO", sourceColor: "#C4B5FD", active: true });
  });
});
