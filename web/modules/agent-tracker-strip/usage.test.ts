import { describe, expect, it } from "vitest";
import {
  applyMonotonicPercent,
  defaultTrackerStore,
  demoQuotaTiles,
  demoUsage,
  normalizeTrackerStore,
  normalizeUsageEntry,
  relativeAge,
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

describe("the backend's usage answer", () => {
  // Shaped as the local service sends it: the newest Codex rollout's report
  // (times in seconds, with fractions) and a Claude Code status-line push.
  const at = Date.UTC(2026, 0, 2, 10, 1, 30);
  const answer = {
    codex: {
      status: "ok",
      reason: null,
      source_class: "codex_rollout_jsonl",
      source_file: "/home/u/.codex/sessions/2026/01/02/rollout-x.jsonl",
      captured_at: 1767348060,
      source_seen_at: 1767348061.25,
      writer: "codex",
      primary: { used_percent: 12.5, window_minutes: 300, reset_projected: false, resets_at: 1767348660, captured_at: 1767348060 },
      secondary: { used_percent: 40, window_minutes: 10080, reset_projected: false, resets_at: 1767400000, captured_at: 1767348060 },
    },
    claude_code: {
      status: "ok",
      reason: null,
      source_class: "claude_statusline_push",
      source_file: "/home/u/.claude/usage.jsonl",
      captured_at: null,
      source_seen_at: 1767348080.5,
      writer: "claude_statusline",
      five_hour: { used_percent: 30, window_minutes: null, resets_at: 1767390000, reset_projected: false },
      seven_day: null,
    },
  };
  const unavailable = {
    status: "unavailable",
    reason: "No Codex rollout files found.",
    source_class: null,
    source_file: null,
    captured_at: null,
    source_seen_at: null,
  };

  it("reads what the service sends into grounded Codex cells and stale Claude Code cells", () => {
    const { snapshot } = retainUsage(answer, {}, at);
    const usage = { codex: normalizeUsageEntry("codex", snapshot.codex, at), "claude-code": normalizeUsageEntry("claude-code", snapshot.claude_code, at) };
    expect([usage.codex.telemetryStatus, usage.codex.sourceSeenAtMs, usage.codex.session?.resetAtMs]).toEqual(["Connected", 1767348061250, 1767348660000]);
    expect([usage["claude-code"].telemetryStatus, usage["claude-code"].sourceLive, usage["claude-code"].weekly]).toEqual(["Stale", true, null]);
    const [codex, claude] = trackerStripRows([], usage, at);
    expect([codex.session.text, codex.session.detail, codex.weekly.text]).toEqual(["87% left", "↻9m 30s", "60% left"]);
    expect([claude.session.state, claude.session.summary, claude.session.detail, claude.weekly.summary]).toEqual(["stale", "30% used?", "stale", "—"]);
    expect(claude.mechanism).toBe("local Claude Code statusline, terminal sessions only");
  });

  it("shows an agent without a source as unavailable dashes, never zero", () => {
    const { snapshot } = retainUsage({ codex: unavailable, claude_code: { ...unavailable, reason: "No Claude Code usage file found." } }, {}, at);
    const entry = normalizeUsageEntry("codex", snapshot.codex, at);
    expect([entry.available, entry.reason, entry.telemetryStatus]).toEqual([false, "No Codex rollout files found.", "Unavailable"]);
    const [codex] = trackerStripRows([], { codex: entry }, at);
    expect([codex.session.text, codex.weekly.text, codex.sourceLabel]).toEqual(["—", "—", "Unavailable"]);
  });
});

describe("ages and demo tiles", () => {
  it.each([
    [null, "unknown"],
    [NOW - 44_000, "just now"],
    [NOW - 59 * MIN - 59_000, "59m ago"],
    [NOW - 47.9 * 60 * MIN, "47h ago"],
    [NOW - 72 * 60 * MIN, "3d ago"],
  ])("says a reading from %s is %s", (at, text) => {
    expect(relativeAge(at, NOW)).toBe(text);
  });

  it("gives Claude's session used and Codex's weekly left at the start of their windows", () => {
    const start = 2_000 * 10080 * MIN;
    const [claude, codex] = demoQuotaTiles(start + 1);
    expect([claude.agent, claude.percent, claude.semantics, codex.agent, codex.percent, codex.semantics]).toEqual([
      "CLAUDE",
      28,
      "used",
      "CODEX",
      82,
      "remaining",
    ]);
  });
});

describe("Claude Code retention merge", () => {
  const win = (used: number, reset: number | null, captured: number | null = null) => ({ used_percent: used, resets_at: reset, captured_at: captured });
  const entry = (five: unknown, writer = "fresh-writer", source = "claude_code_session_measure") => ({
    status: "ok",
    source_class: source,
    writer,
    five_hour: five,
  });
  const R = NOW + 60 * MIN;

  it.each([
    ["a later reset over an earlier one", win(80, R), win(5, R + 5 * 60 * MIN), 5],
    ["the higher percent for the same reset", win(55, R), win(40, R + 30_000), 55],
    ["the remembered window when it was captured later", win(50, R, NOW), win(50, R, NOW - MIN), 50],
  ])("keeps %s", (_name, kept, fresh, used) => {
    const memory = retainUsage({ claude_code: entry(kept, "kept-writer") }, {}, NOW).memory;
    const merged = retainUsage({ claude_code: entry(fresh) }, memory, NOW).snapshot.claude_code as Record<string, Record<string, unknown>>;
    expect(merged.five_hour.used_percent).toBe(used);
  });

  it("keeps a remembered window the fresh push lacks only while its reset is ahead, and names its writer", () => {
    const memory = retainUsage({ claude_code: { ...entry(win(30, R, NOW), "kept-writer"), seven_day: win(60, NOW + 86400000, NOW) } }, {}, NOW).memory;
    const later = retainUsage({ claude_code: entry(win(35, R, NOW - MIN)) }, memory, NOW).snapshot.claude_code as Record<string, unknown>;
    expect([later.writer, (later.seven_day as Record<string, unknown>).source_retained]).toEqual(["kept-writer", true]);
    const past = retainUsage({ claude_code: entry(win(35, R + 86400000 * 2)) }, memory, NOW + 86400000 * 1.5).snapshot.claude_code as Record<string, unknown>;
    expect(past.seven_day).toBeUndefined();
  });
});
