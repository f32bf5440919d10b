import { describe, expect, it } from "vitest";
import {
  EXAMPLE_LANE_IDS,
  addLane,
  advanceLaneStatus,
  canonicalJson,
  defaultLaneStore,
  guardedRemoveLane,
  guardedRestoreLane,
  guardedUpdateLane,
  laneStatusText,
  normalizeLane,
  normalizeLaneStore,
  removeExampleLanes,
  removeLane,
  updateLane,
  type LaneStatus,
  type LaneStore,
} from "./index";

const NOW = 1_800_000_000_000;
const lane = (store: LaneStore, id: string) => store.lanes.find((l) => l.id === id)!;

describe("lane store reading", () => {
  it.each([
    ["nothing stored", null],
    ["a number", 7],
    ["an object of another shape", { hello: "there" }],
  ])("seeds the six example lanes from %s", (_name, input) => {
    const store = normalizeLaneStore(input);
    expect(store.lanes.map((l) => l.id)).toEqual(EXAMPLE_LANE_IDS);
    expect(store.lanes.every((l) => l.origin === "example" && l.status === "NOT_SENT")).toBe(true);
    expect(lane(store, "lane-openclaw")).toMatchObject({ sourceType: "Not connected", nextAction: "Configure OpenClaw bridge (manual)" });
  });

  it("migrates an older override of the Codex lane to a user lane with that status", () => {
    const store = normalizeLaneStore({
      version: 1,
      overrides: { "lane-codex": { status: "RETURNED", branch: "  fix/a  " }, "lane-hermes": { status: "NOT_SENT" } },
    });
    expect(lane(store, "lane-codex")).toMatchObject({ origin: "user", status: "RETURNED", branch: "fix/a" });
    expect(lane(store, "lane-hermes").origin).toBe("example");
    expect(store.seededIds).toEqual(EXAMPLE_LANE_IDS);
  });

  it("never seeds an example lane the user deleted, and de-duplicates lanes by id", () => {
    const kept = removeLane(defaultLaneStore(), "lane-gemini");
    const stored = { ...kept, lanes: [...kept.lanes, { ...kept.lanes[0], name: "second copy" }] };
    const read = normalizeLaneStore(JSON.parse(JSON.stringify(stored)));
    expect(read.lanes.map((l) => l.id)).toEqual(EXAMPLE_LANE_IDS.filter((id) => id !== "lane-gemini"));
    expect(read.lanes[0].name).toBe("Control Thread");
  });

  it("adds seeds missing from a store written before seeding was tracked", () => {
    const read = normalizeLaneStore({ version: 2, lanes: [{ id: "mine", name: "Mine", origin: "user" }] });
    expect(read.lanes.map((l) => l.id)).toEqual(["mine", ...EXAMPLE_LANE_IDS]);
  });

  it("cleans a stored lane: cut texts, null for empty, dropped junk", () => {
    const l = normalizeLane({
      id: ` ${"x".repeat(90)} `,
      name: "   ",
      status: "FLYING",
      customState: "ignored without CUSTOM",
      sourceType: "Connected",
      goal: "g".repeat(300),
      notes: "",
      customFields: [{ key: "", value: "dropped" }, ...Array.from({ length: 10 }, (_, i) => ({ key: `k${i}`, value: i }))],
      lastRunningAt: -5,
      suggestedFields: { nextAction: { by: "agent", at: 5 } },
    })!;
    expect(l.id).toHaveLength(80);
    expect([l.name, l.status, l.customState, l.sourceType, l.goal?.length, l.notes]).toEqual(["Untitled lane", "NOT_SENT", undefined, "Manual", 280, null]);
    expect(l.customFields.map((f) => f.key)).toEqual(["k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7"]);
    expect([l.lastRunningAt, l.suggestedFields]).toEqual([undefined, undefined]);
    expect(normalizeLane({ name: "no id" })).toBeNull();
  });
});

describe("lane operations", () => {
  it.each<[LaneStatus, LaneStatus]>([
    ["NOT_SENT", "SENT_RUNNING"],
    ["VALIDATED", "COMMITTED"],
    ["COMMITTED", "NOT_SENT"],
    ["BLOCKED", "NOT_SENT"],
  ])("advances %s to %s", (from, to) => {
    expect(advanceLaneStatus(from)).toBe(to);
  });

  it("stamps the run time on a move to RUNNING and makes the lane the user's", () => {
    const store = updateLane(defaultLaneStore(), "lane-codex", { status: "SENT_RUNNING" }, NOW);
    expect(lane(store, "lane-codex")).toMatchObject({
      origin: "user",
      status: "SENT_RUNNING",
      lastRunningAt: NOW,
      lastUpdateAt: NOW,
      manualExecutionUpdatedAt: NOW,
      executionTimingTracked: true,
    });
  });

  it("ignores an update that changes nothing, unless it gives its own update time", () => {
    const store = defaultLaneStore();
    expect(updateLane(store, "lane-codex", { name: "Codex Lane" }, NOW)).toBe(store);
    expect(updateLane(store, "missing", { name: "x" }, NOW)).toBe(store);
    expect(lane(updateLane(store, "lane-codex", { lastUpdateAt: 42 }, NOW), "lane-codex").lastUpdateAt).toBe(42);
  });

  it("does not stamp execution time for a notes-only edit, and drops a suggestion whose field the user changed", () => {
    const base = updateLane(
      defaultLaneStore(),
      "lane-codex",
      { nextAction: "ship", suggestedFields: { nextAction: { kind: "agent_suggestion", by: "codex", at: 1 } } },
      NOW,
    );
    const notes = updateLane(base, "lane-codex", { notes: "thoughts", nextAction: "  ship  " }, NOW + 1);
    expect(lane(notes, "lane-codex").manualExecutionUpdatedAt).toBe(NOW);
    expect(lane(notes, "lane-codex").suggestedFields?.nextAction?.by).toBe("codex");
    const edited = updateLane(base, "lane-codex", { nextAction: "review" }, NOW + 2);
    expect(lane(edited, "lane-codex").suggestedFields).toBeUndefined();
  });

  it("keeps a custom state only with the CUSTOM status and shows it upper-cased", () => {
    const store = updateLane(defaultLaneStore(), "lane-hermes", { status: "CUSTOM", customState: "pairing" }, NOW);
    expect(laneStatusText(lane(store, "lane-hermes"))).toBe("PAIRING");
    const back = updateLane(store, "lane-hermes", { status: "REVIEW" }, NOW);
    expect([lane(back, "lane-hermes").customState, laneStatusText(lane(back, "lane-hermes"))]).toEqual([undefined, "REVIEW"]);
  });

  it("adds a user lane only with a name and an unused id", () => {
    const store = defaultLaneStore();
    const added = addLane(store, { name: "  Refactor  " }, NOW, () => 0.5);
    expect(added.lane).toMatchObject({
      id: `lane-user-${NOW.toString(36)}-iiii`,
      name: "Refactor",
      origin: "user",
      seedId: null,
      lastUpdateAt: NOW,
      executionTimingTracked: true,
    });
    expect(addLane(store, { name: " " }, NOW).store).toBe(store);
    expect(addLane(store, { id: "lane-codex", name: "Dup" }, NOW).lane).toBeNull();
  });

  it("removes example lanes only", () => {
    const withMine = addLane(defaultLaneStore(), { name: "Mine" }, NOW).store;
    expect(removeExampleLanes(withMine).lanes.map((l) => l.name)).toEqual(["Mine"]);
  });
});

describe("guarded lane edits", () => {
  const base = defaultLaneStore();
  const seen = lane(base, "lane-codex");
  const elsewhere = updateLane(base, "lane-codex", { branch: "other-window" }, NOW);

  it("saves when the editor's copy matches, ignoring editor-only keys", () => {
    const result = guardedUpdateLane(base, { ...seen, _draft: true } as typeof seen, { model: "gpt" }, NOW);
    expect([result.outcome, lane(result.store, "lane-codex").model]).toEqual(["saved", "gpt"]);
  });

  it.each([
    ["a stale copy", elsewhere, "changed"],
    ["a deleted lane", removeLane(base, "lane-codex"), "missing"],
  ] as const)("refuses %s and leaves the store untouched", (_name, store, outcome) => {
    const result = guardedUpdateLane(store, seen, { model: "gpt" }, NOW);
    expect(result).toEqual({ store, outcome });
    expect(guardedRemoveLane(store, seen).store).toBe(store);
  });

  it("restores a user lane to its example, and says when it already is one", () => {
    const edited = lane(elsewhere, "lane-codex");
    const restored = guardedRestoreLane(elsewhere, edited);
    expect([restored.outcome, lane(restored.store, "lane-codex").origin, lane(restored.store, "lane-codex").branch]).toEqual(["restored", "example", null]);
    expect(guardedRestoreLane(base, seen).outcome).toBe("not_example");
    expect(guardedRemoveLane(base, seen).outcome).toBe("removed");
  });

  it("compares by canonical JSON with sorted keys", () => {
    expect(canonicalJson({ b: 1, a: [{ d: 2, c: null }], _x: 9 })).toBe('{"a":[{"c":null,"d":2}],"b":1}');
  });
});
