import { describe, expect, it } from "vitest";
import {
  applyMonotonicPercent,
  defaultTrackerStore,
  demoUsage,
  normalizeTrackerStore,
  normalizeUsageEntry,
  removeTracker,
  restoreDismissedDefaults,
  retainUsage,
  setTrackerRemaining,
  timestampMs,
  trackerStripRows,
} from "./index";

const NOW = Date.UTC(2026, 4, 12, 10, 0, 0);
const MIN = 60000;

describe("usage timestamps", () => {
  it.each([
    ["seconds", 1778580000, 1778580000000],
    ["milliseconds", 1778580000000, 1778580000000],
    ["numeric text in seconds", " 1778580000 ", 1778580000000],
    ["numeric text in milliseconds", "1778580000000", 1778580000000],
    ["ISO with Z", "2026-05-12T10:00:00Z", NOW],
    ["ISO with offset", "2026-05-12T12:00:00+02:00", NOW],
    ["empty text", "", null],
    ["garbage", "soon", null],
    ["zero", 0, null],
    ["absent", undefined, null],
  ])("reads %s", (_name, input, expected) => {
    expect(timestampMs(input)).toBe(expected);
  });
});

describe("usage normaliser", () => {
  it("maps the 300-minute Codex window to the session regardless of order", () => {
    const entry = normalizeUsageEntry(
      "codex",
      {
        status: "ok",
        captured_at: (NOW - MIN) / 1000,
        source_class: "codex_account_rate_limits",
        primary: { used_percent: 70, window_minutes: 10080, resets_at: new Date(NOW + 3 * 86400000).toISOString() },
        secondary: { used_percent: 20, window_minutes: 300, resets_at: String(NOW + 60 * MIN) },
      },
      NOW,
    );
    expect([entry.session?.usedPercent, entry.weekly?.usedPercent]).toEqual([20, 70]);
    expect([entry.semantics, entry.telemetryStatus, entry.sessionConfidence]).toEqual(["remaining", "Connected", "live"]);
  });

  it.each([
    ["a fresh capture", NOW - MIN, "Local Snapshot"],
    ["a capture older than five minutes", NOW - 6 * MIN, "Stale"],
    ["a capture three minutes ahead", NOW + 3 * MIN, "Stale"],
  ])("gives Claude Code with %s the status %s", (_name, captured, status) => {
    const entry = normalizeUsageEntry("claude-code", { status: "ok", five_hour: { used_percent: 40, resets_at: NOW + 60 * MIN, captured_at: captured } }, NOW);
    expect(entry.telemetryStatus).toBe(status);
  });

  it("shows a statusline push, which has no capture time, as stale", () => {
    const entry = normalizeUsageEntry(
      "claude-code",
      { status: "ok", source_class: "claude_statusline_push", captured_at: NOW, five_hour: { used_percent: 40, resets_at: NOW + 60 * MIN, captured_at: NOW } },
      NOW,
    );
    expect([entry.capturedAtMs, entry.telemetryStatus]).toEqual([null, "Stale"]);
  });

  it("rolls a window whose reset passed more than two minutes ago", () => {
    const entry = normalizeUsageEntry("claude-code", { status: "ok", captured_at: NOW, five_hour: { used_percent: 90, resets_at: NOW - 3 * MIN } }, NOW);
    expect([entry.sessionState, entry.sessionConfidence]).toEqual(["rolled", "rolled"]);
  });

  it("keeps the higher Claude Code percent within one window", () => {
    const read = (p: number) =>
      normalizeUsageEntry("claude-code", { status: "ok", captured_at: NOW, five_hour: { used_percent: p, resets_at: NOW + 60 * MIN, captured_at: NOW } }, NOW);
    const first = applyMonotonicPercent(read(55), {}, NOW);
    const second = applyMonotonicPercent(read(40), first.memory, NOW);
    expect(second.entry.session?.usedPercent).toBe(55);
  });

  it("keeps the last trustworthy reading, marked retained, when the backend is down", () => {
    const good = { claude_code: { status: "ok", captured_at: NOW, five_hour: { used_percent: 30, resets_at: NOW + 60 * MIN } } };
    const first = retainUsage(good, {}, NOW);
    const down = retainUsage({}, first.memory, NOW + MIN);
    const entry = normalizeUsageEntry("claude-code", down.snapshot.claude_code, NOW + MIN);
    expect([entry.sourceRetained, entry.sessionConfidence, entry.telemetryStatus]).toEqual([true, "last-known", "Stale"]);
    const [, claude] = trackerStripRows([], { "claude-code": entry }, NOW + MIN);
    expect([claude.session.state, claude.session.summary]).toEqual(["stale", "30% used?"]);
  });

  it("fills the demo windows from their bases over their spans", () => {
    const usage = demoUsage(Date.UTC(2026, 0, 1, 0, 0, 0));
    expect(usage.codex?.telemetryStatus).toBe("Demo");
    const p = usage["claude-code"]?.session?.usedPercent ?? -1;
    expect(p).toBeGreaterThanOrEqual(28);
    expect(p).toBeLessThanOrEqual(86);
  });
});

describe("reset trackers", () => {
  it("refuses to remove Codex, dismisses Antigravity and restores it before custom trackers", () => {
    const store = normalizeTrackerStore({ version: 2, trackers: [...defaultTrackerStore().trackers, { id: "custom-1", name: "Mine" }] });
    expect(removeTracker(store, "codex")).toBe(store);
    const removed = removeTracker(store, "antigravity");
    expect(removed.dismissedDefaults).toEqual(["antigravity"]);
    expect(restoreDismissedDefaults(removed).trackers.map((t) => t.id)).toEqual(["codex", "claude-code", "antigravity", "custom-1"]);
  });

  it("stores a remaining time of 10 seconds as 60", () => {
    const store = setTrackerRemaining(defaultTrackerStore(), "codex", "session", 10, NOW);
    expect(store.trackers[0].session.resetAt).toBe(NOW / 1000 + 60);
    const [codex] = trackerStripRows(store.trackers, {}, NOW);
    expect([codex.session.state, codex.session.text, codex.session.detail]).toEqual(["manual", "↻1m 00s", "MANUAL"]);
  });
});
