import { describe, expect, it } from "vitest";
import {
  addCustomTracker,
  addLane,
  buildAgentCards,
  customTracker,
  defaultLaneStore,
  defaultTrackerStore,
  normalizeUsageEntry,
  setTrackerRemaining,
  type UsageMap,
} from "../../modules/agent-tracker-strip/index";
import { laneStatusFromText } from "../agent-surface/index";
import {
  cardOwnerLine,
  cardSourceLabel,
  durationFieldText,
  laneUpdatedText,
  needsSecondTick,
  nextResetSeconds,
  sourceLines,
  trackerInitials,
  windowCell,
} from "./card-texts";
import { formErrors, laneChanges, laneForm, followStored, removeRefusal, saveStatusWord } from "./lane-form";

const NOW = Date.UTC(2026, 4, 12, 10, 0, 0);
const MIN = 60000;

function claude(extra: Record<string, unknown> = {}) {
  return normalizeUsageEntry(
    "claude-code",
    {
      status: "ok",
      source_class: "claude_code_session_measure",
      captured_at: NOW - MIN,
      five_hour: { used_percent: 42.4, resets_at: NOW + 90 * MIN, captured_at: NOW - MIN },
      seven_day: { used_percent: 10, resets_at: NOW + 2 * 86400000, captured_at: NOW - MIN },
      ...extra,
    },
    NOW,
  );
}

function cards(usage: UsageMap, trackers = defaultTrackerStore().trackers, lanes = defaultLaneStore().lanes) {
  return buildAgentCards(trackers, usage, lanes, NOW);
}

describe("owner labels", () => {
  it.each([
    ["", "?"],
    ["Codex", "CO"],
    ["Claude Code", "CC"],
    ["google antigravity beta", "GA"],
    ["x", "X"],
  ])("initials of %j are %s", (name, initials) => expect(trackerInitials(name)).toBe(initials));

  it("counts the linked lanes and names the provider", () => {
    const built = cards({ "claude-code": claude() });
    const byId = Object.fromEntries(built.cards.map((c) => [c.tracker.id, cardOwnerLine(c)]));
    expect(byId["claude-code"]).toBe("1 lane · Claude Code");
    expect(byId.codex).toBe("1 lane · Codex");
    const store = addCustomTracker(
      defaultTrackerStore(),
      customTracker({ name: "Cursor" }, NOW, () => 0.5),
    );
    const custom = cards({}, store.trackers, []).cards.find((c) => c.tracker.custom)!;
    expect(cardOwnerLine(custom)).toBe("no linked lane · Custom · manual");
  });

  it("colours the source state by its tone", () => {
    const built = cards({ "claude-code": claude() });
    expect(cardSourceLabel(built.cards.find((c) => c.tracker.id === "claude-code")!)).toEqual({ text: "LOCAL", color: "#2DD4BF" });
    const manual = cards({}, setTrackerRemaining(defaultTrackerStore(), "codex", "session", 3600, NOW).trackers);
    expect(cardSourceLabel(manual.cards.find((c) => c.tracker.id === "codex")!)).toEqual({ text: "MANUAL", color: "#9DA3C9" });
  });
});

describe("slot resolution into window cells", () => {
  it("reads a grounded window as used for Claude and left for Codex", () => {
    const card = cards({ "claude-code": claude() }).cards.find((c) => c.tracker.id === "claude-code")!;
    const cell = windowCell("session", card.session, card.usage, card.tracker, NOW);
    expect(cell).toMatchObject({ chip: "5H", state: "grounded", main: "42% used", bar: 0.424 });
    expect(cell.sub.startsWith("1h 30m · ↻")).toBe(true);
    const codex = normalizeUsageEntry(
      "codex",
      {
        status: "ok",
        source_class: "codex_account_rate_limits",
        captured_at: NOW - MIN,
        primary: { used_percent: 20, window_minutes: 300, resets_at: NOW + 60 * MIN },
      },
      NOW,
    );
    const c = cards({ codex }).cards.find((x) => x.tracker.id === "codex")!;
    expect(windowCell("session", c.session, c.usage, c.tracker, NOW).main).toBe("80% left");
  });

  it("falls back to the manual countdown, then to idle", () => {
    const trackers = setTrackerRemaining(defaultTrackerStore(), "codex", "session", 3600, NOW).trackers;
    const card = cards({}, trackers).cards.find((c) => c.tracker.id === "codex")!;
    const cell = windowCell("session", card.session, card.usage, card.tracker, NOW);
    expect(cell.main).toBe("1h 00m");
    expect(cell.sub.startsWith("MANUAL · ↻")).toBe(true);
    expect(cell.bar).toBeCloseTo(0.8);
    expect(windowCell("weekly", card.weekly, card.usage, card.tracker, NOW)).toMatchObject({ state: "idle", main: "idle", sub: "no window" });
    expect(nextResetSeconds(cards({}, trackers).cards, NOW)).toBe(3600);
    expect(nextResetSeconds(cards({}).cards, NOW)).toBeNull();
  });

  it.each([
    ["a manual window of 59 min", true, 59 * 60, NOW],
    ["a manual window a slow tick past the hour", true, 3600 + 20, NOW],
    ["a manual window of 2 h", false, 7200, NOW],
    ["a passed manual window", false, 60, NOW + 2 * MIN],
  ])("ticks every second for %s: %s", (_name, fast, seconds, atMs) => {
    const trackers = setTrackerRemaining(defaultTrackerStore(), "codex", "session", seconds, NOW).trackers;
    expect(needsSecondTick(buildAgentCards(trackers, {}, defaultLaneStore().lanes, atMs).cards, atMs)).toBe(fast);
  });

  it("ticks every second for a grounded reset under an hour, not for one 90 min away", () => {
    expect(needsSecondTick(cards({ "claude-code": claude() }).cards, NOW)).toBe(false);
    expect(needsSecondTick(cards({ "claude-code": claude() }).cards, NOW + 40 * MIN)).toBe(true);
    expect(needsSecondTick(cards({}).cards, NOW)).toBe(false);
  });

  it("says a passed window is estimated, not observed", () => {
    const rolled = claude({ five_hour: { used_percent: 60, resets_at: NOW - 10 * MIN, captured_at: NOW - 20 * MIN } });
    const card = cards({ "claude-code": rolled }).cards.find((c) => c.tracker.id === "claude-code")!;
    const cell = windowCell("session", card.session, card.usage, card.tracker, NOW);
    expect(cell.state).toBe("rolled");
    expect(cell.main).toBe("60% used");
    expect(cell.sub).toMatch(/^last @ .* · est 0%$/);
    expect(cell.title).toMatch(
      /^Last grounded reading 60% used at .*\. The window reset at .* after that reading, so it is estimated at 0% used — usage since the reset is not observed\.$/,
    );
  });

  it("explains where the card's numbers come from", () => {
    const built = cards({ "claude-code": claude({ rate_limit_reached_type: "five_hour" }) });
    const lines = sourceLines(built.cards.find((c) => c.tracker.id === "claude-code")!, NOW);
    expect(lines[0]).toBe("Local Snapshot · Vexa usage mod, Claude Code Desktop + terminal sessions · updated 1m ago");
    expect(lines[1]).toMatch(/^5h: 42% used · ↻.* · live$/);
    expect(lines).toContain("provider reported a rate limit was hit (five_hour)");
    expect(sourceLines(built.cards.find((c) => c.tracker.id === "codex")!, NOW)[0]).toMatch(/^No grounded local source parsed/);
  });
});

describe("manual window fields and lane times", () => {
  it.each([
    ["", 59, ""],
    ["abc", 59, "0"],
    ["-3", 59, "0"],
    ["7.8", 59, "7"],
    ["75", 59, "59"],
    ["30", 23, "23"],
  ])("field %j (max %s) reads %j", (text, max, shown) => expect(durationFieldText(text, max)).toBe(shown));

  it.each([
    [30 * 1000, "just now"],
    [44 * 1000, "just now"],
    [50 * 1000, "1m ago"],
    [30 * MIN, "30m ago"],
    [5 * 60 * MIN, "5h ago"],
    [3 * 86400000, "3d ago"],
  ])("updated %s ms ago reads %s", (ago, text) => expect(laneUpdatedText(NOW - ago, NOW)).toBe(text));

  it("shows the month and day after two weeks", () => {
    expect(laneUpdatedText(NOW - 20 * 86400000, NOW)).toMatch(/^[A-Z][a-z]{2} \d{1,2}$/);
  });
});

describe("lane editor", () => {
  it.each([
    ["", "NOT_SENT", undefined],
    ["review", "REVIEW", undefined],
    ["WAITING ON USER", "WAITING", undefined],
    ["Paused", "CUSTOM", "Paused"],
  ])("maps the typed state %j back", (text, status, customState) =>
    expect(laneStatusFromText(text)).toEqual(customState ? { status, customState } : { status }),
  );

  const lane = addLane(defaultLaneStore(), { name: "Docs", agent: "Codex" }, NOW, () => 0.1).lane!;

  it("holds only what differs", () => {
    const form = laneForm(lane);
    expect(laneChanges(lane, form)).toEqual({});
    form.texts.goal = "Write the guide";
    form.texts.state = "paused";
    form.texts.lastUpdate = "";
    form.customFields = Array.from({ length: 10 }, (_, i) => ({ key: `k${i}`, value: "v" }));
    const patch = laneChanges(lane, form);
    expect(patch).toMatchObject({ goal: "Write the guide", status: "CUSTOM", customState: "paused", lastUpdateAt: null });
    expect(patch.customFields).toHaveLength(8);
    expect(formErrors({ ...form, texts: { ...form.texts, name: " " } }).name).toBe("Name is required");
  });

  it("lets untouched fields follow the stored lane", () => {
    const form = laneForm(lane);
    form.texts.goal = "mine";
    const stored = { ...lane, goal: "theirs", nextAction: "their next" };
    const next = followStored(form, new Set(["goal"]), stored);
    expect([next.texts.goal, next.texts.nextAction]).toEqual(["mine", "their next"]);
  });

  it("words the save state and removal refusals", () => {
    expect(saveStatusWord({ refused: true, saving: false, dirty: true })).toBe("save refused");
    expect(saveStatusWord({ refused: false, saving: true, dirty: true })).toBe("saving…");
    expect(saveStatusWord({ refused: false, saving: false, dirty: false })).toBe("saved");
    expect(removeRefusal("removed", true)).toBeNull();
    expect(removeRefusal("removed", false)).toMatch(/^Removal was not saved/);
    expect(removeRefusal("missing", null)).toBe("This lane no longer exists. Nothing was removed.");
  });
});
