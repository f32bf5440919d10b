import { describe, expect, it } from "vitest";
import {
  addCustomTracker,
  addLane,
  agentIdentityOfName,
  buildAgentCards,
  codexDetails,
  customTracker,
  defaultLaneStore,
  defaultTrackerStore,
  demoUsage,
  earliestUsageReset,
  normalizeUsageEntry,
  setTrackerRemaining,
  updateLane,
  type UsageMap,
} from "./index";

const NOW = Date.UTC(2026, 4, 12, 10, 0, 0);
const MIN = 60000;

function codexEntry(extra: Record<string, unknown>, now = NOW) {
  return normalizeUsageEntry(
    "codex",
    {
      status: "ok",
      source_class: "codex_account_rate_limits",
      captured_at: now - MIN,
      primary: { used_percent: 20, window_minutes: 300, resets_at: now + 60 * MIN },
      secondary: { used_percent: 70, window_minutes: 10080, resets_at: now + 3 * 86400000 },
      ...extra,
    },
    now,
  );
}

function claudeEntry(reset: number, captured: number) {
  return normalizeUsageEntry("claude-code", { status: "ok", five_hour: { used_percent: 40, resets_at: reset, captured_at: captured } }, NOW);
}

describe("agent identities", () => {
  it.each([
    [" Claude ", "claude-code"],
    ["CLAUDE CODE", "claude-code"],
    ["codex", "codex"],
    ["Google Antigravity", "google"],
    ["gemini", "google"],
    ["OpenAI", "openai_chat"],
    ["Hermes", "unknown"],
    [null, "unknown"],
    ["constructor", "unknown"],
  ])("maps the agent name %s to %s", (name, id) => {
    expect(agentIdentityOfName(name).id).toBe(id);
  });
});

describe("agent cards", () => {
  it("gives each tracker its agent's lanes and leaves the rest unmatched", () => {
    let trackers = addCustomTracker(defaultTrackerStore(), { ...customTracker({ name: "Hermes" }, NOW), id: "custom-h" });
    trackers = setTrackerRemaining(trackers, "claude-code", "session", 3600, NOW);
    let lanes = updateLane(defaultLaneStore(), "lane-codex", { status: "SENT_RUNNING" }, NOW);
    lanes = addLane(lanes, { name: "Second Codex", agent: "codex" }, NOW).store;
    const { cards, unmatched, summary } = buildAgentCards(trackers.trackers, { codex: codexEntry({}) }, lanes.lanes, NOW);
    const byId = Object.fromEntries(cards.map((c) => [c.tracker.id, c]));
    expect(byId.codex.lanes.map((l) => l.name)).toEqual(["Codex Lane", "Second Codex"]);
    expect([byId.codex.grounded, byId.codex.running, byId.codex.primaryLane?.name, byId.codex.source]).toEqual([
      true,
      true,
      "Codex Lane",
      { label: "Connected", tone: "grounded" },
    ]);
    expect(byId.codex.nextResetAtMs).toBe(NOW + 60 * MIN);
    expect(byId["claude-code"].source).toEqual({ label: "Manual", tone: "manual" });
    expect(byId["claude-code"].nextResetAtMs).toBe(NOW + 3600 * 1000);
    expect(byId.antigravity.lanes.map((l) => l.id)).toEqual(["lane-gemini"]);
    expect(byId["custom-h"].lanes.map((l) => l.id)).toEqual(["lane-hermes"]);
    expect(unmatched.map((l) => l.id)).toEqual(["lane-control", "lane-openclaw"]);
    expect(summary).toEqual({ agents: 4, groundedAgents: 1, runningLanes: 1, blockedLanes: 0, runningManualWindows: 1, unmatchedLanes: 2 });
  });

  it("never gives a custom tracker named like a telemetry agent that agent's lanes", () => {
    const trackers = addCustomTracker(defaultTrackerStore(), customTracker({ name: "codex" }, NOW)).trackers;
    const { cards } = buildAgentCards(trackers, {}, defaultLaneStore().lanes, NOW);
    expect(cards.map((c) => c.lanes.length)).toEqual([1, 1, 1, 0]);
    expect(cards[3].source).toEqual({ label: "Manual", tone: "tracker" });
  });

  it("shows a card whose only reading rolled past its reset as rolled", () => {
    const rolled = normalizeUsageEntry("claude-code", { status: "unavailable", five_hour: { used_percent: 40, resets_at: NOW - 10 * MIN } }, NOW);
    const { cards } = buildAgentCards(defaultTrackerStore().trackers, { "claude-code": rolled }, [], NOW);
    expect([cards[1].grounded, cards[1].session.kind, cards[1].source]).toEqual([false, "rolled", { label: "Unavailable", tone: "rolled" }]);
  });
});

describe("Codex details", () => {
  it("lists the plan, usage, reset credits, spare windows and other buckets", () => {
    const entry = codexEntry({
      plan_type: "pro",
      ordinary_usage_allowed: false,
      reset_credits_available: 1,
      limit_id: "codex",
      primary: { used_percent: 20, window_minutes: 300, resets_at: NOW + 60 * MIN },
      secondary: { used_percent: 5, window_minutes: 1440, reset_projected: true },
      rate_limits_by_limit_id: {
        codex: { limit_id: "codex", primary: { used_percent: 1, window_minutes: 300 } },
        codex_other: { limit_name: "Other", rate_limit_reached_type: "hard", primary: { used_percent: 90, window_minutes: 60, resets_at: NOW - 10 * MIN } },
      },
    });
    const d = codexDetails(entry, NOW)!;
    expect(d.facts).toEqual([
      { key: "plan", value: "pro" },
      { key: "usage allowed", value: "no" },
      { key: "reset credits", value: "1 available", title: "1 window reset available — a count of resets, not extra percent capacity" },
    ]);
    expect(d.otherWindows).toEqual([{ slot: "secondary", text: "1d window · 5% used · not started" }]);
    expect(d.buckets).toHaveLength(1);
    expect(d.buckets[0]).toMatchObject({ id: "codex_other", name: "Other", reachedType: "hard" });
    expect(d.buckets[0].windows[0]).toMatch(/^60m window · reset passed .+ · was 90% used · now unknown$/);
  });

  it("describes a window seen a while ago as last observed, with its age", () => {
    const entry = codexEntry({ source_class: "codex_account_rate_limits", captured_at: NOW - 20 * MIN, primary: { used_percent: 33, window_minutes: 120 } });
    expect(codexDetails(entry, NOW)?.otherWindows).toEqual([{ slot: "primary", text: "2h window · last observed 33% used (20m ago) · reset unknown" }]);
  });

  it.each([
    ["an entry with nothing extra", codexEntry({})],
    ["demo usage", demoUsage(NOW).codex!],
    ["no entry", null],
  ])("gives nothing for %s", (_name, entry) => {
    expect(codexDetails(entry, NOW)).toBeNull();
  });
});

describe("earliest usage reset", () => {
  it.each([
    ["the earlier reset", { codex: codexEntry({}), "claude-code": claudeEntry(NOW + 30 * MIN, NOW) }, "claude-code"],
    ["on a tie, live over last-known", { codex: codexEntry({ captured_at: NOW - 10 * MIN }), "claude-code": claudeEntry(NOW + 60 * MIN, NOW) }, "claude-code"],
    ["on a full tie, Codex", { codex: codexEntry({}), "claude-code": claudeEntry(NOW + 60 * MIN, NOW) }, "codex"],
    ["only future resets", { codex: codexEntry({}), "claude-code": claudeEntry(NOW - 30 * MIN, NOW) }, "codex"],
  ] as [string, UsageMap, string][])("picks %s", (_name, usage, agent) => {
    expect(earliestUsageReset(usage, "session", NOW)?.agent).toBe(agent);
  });

  it("ignores projected resets and unavailable entries", () => {
    const projected = codexEntry({ primary: { used_percent: 0, window_minutes: 300, resets_at: NOW + MIN, reset_projected: true } });
    const down = normalizeUsageEntry("claude-code", { status: "unavailable", five_hour: { used_percent: 1, resets_at: NOW + MIN } }, NOW);
    expect(earliestUsageReset({ codex: projected, "claude-code": down }, "session", NOW)).toBeNull();
  });
});
