import { describe, expect, it } from "vitest";
import { normalizeLane, type ExecutionLane, type LaneStore } from "../../../modules/agent-tracker-strip/index";
import { defaultPrefs } from "./prefs";
import { actionLabel, applyLaneNote, applyNextStep, laneResult, laneSignature, limitPresentation, reportingDiff, reportingResult } from "./suggestions";
import type { LimitProposal } from "./blocks";

const NOW = Date.parse("2026-01-02T12:00:00Z");
function store(lane: Partial<ExecutionLane> = {}): LaneStore {
  return { version: 2, seededDefaultsVersion: 1, seededIds: [], lanes: [normalizeLane({ id: "l1", name: "Login", ...lane }) as ExecutionLane] };
}

describe("reporting suggestions", () => {
  it("lists each changed preference as before and after", () => {
    const { next, changes } = reportingDiff(defaultPrefs(), { triggers: ["commit"], include: [], targetAgent: "Codex" });
    expect(next.triggers).toEqual(["commit"]);
    expect(changes).toEqual([
      { label: "Report when", before: "After a major task · At session completion", after: "After a commit" },
      { label: "Include", before: expect.stringContaining("Task / goal · Outcome"), after: "Required fields only" },
      { label: "Your agent", before: "Any agent", after: "Codex" },
    ]);
    expect(reportingDiff(defaultPrefs(), { detail: "brief" }).changes).toEqual([]);
  });
  it.each([
    [null, "No change: your preferences already match."],
    [true, "Applied to your preferences (saved on this device)."],
    [false, "Applied for now. Vexa couldn't save this to local storage — it shows only until you leave this page."],
  ])("result for stored=%j", (stored, text) => {
    expect(reportingResult(stored)).toBe(text);
  });
});

describe("lane suggestions", () => {
  it("sets a next step marked as the agent's, refusing a lane changed since review", () => {
    const s = store();
    const sig = laneSignature(s.lanes[0]);
    const r = applyNextStep(s, "l1", sig, { next_step: "deploy", blocked_reason: null }, " Codex ", NOW);
    expect(r.outcome).toBe("applied");
    expect(r.store.lanes[0].nextAction).toBe("deploy");
    expect(r.store.lanes[0].suggestedFields?.nextAction).toEqual({ kind: "agent_suggestion", by: "Codex", at: NOW });
    expect(applyNextStep(r.store, "l1", laneSignature(r.store.lanes[0]), { next_step: "deploy", blocked_reason: null }, "", NOW).outcome).toBe("nochange");
    expect(applyNextStep(r.store, "l1", sig, { next_step: "other", blocked_reason: null }, "", NOW).outcome).toBe("changed");
    expect(applyNextStep(s, "gone", sig, { next_step: "x", blocked_reason: null }, "", NOW).outcome).toBe("missing");
  });

  it("adds a dated note once, and refuses a lane whose notes are full", () => {
    const r = applyLaneNote(store({ notes: "mine" }), "l1", "workflow", "Tip", "commit often", NOW);
    expect(r.store.lanes[0].notes).toBe("mine\n\n[Agent workflow tip · self-report · 2026-01-02] Tip: commit often");
    expect(applyLaneNote(r.store, "l1", "workflow", "Tip", "commit often", NOW).outcome).toBe("duplicate");
    expect(applyLaneNote(store({ notes: "x".repeat(990) }), "l1", "alert", "A", "b", NOW).outcome).toBe("full");
    const cut = applyLaneNote(store({ notes: "x".repeat(900) }), "l1", "alert", "A", "y".repeat(200), NOW);
    expect(cut.truncated).toBe(true);
    expect(cut.store.lanes[0].notes?.length).toBe(1000);
    expect(cut.store.lanes[0].notes?.endsWith("…")).toBe(true);
  });

  it.each([
    ["next_step", true, false, "Set as the next step on “Login” — marked as an agent suggestion (self-report)."],
    ["alert", true, true, "Saved to “Login” lane notes (shortened to fit) — marked as an agent suggestion (self-report)."],
    ["workflow", null, false, "No change: “Login” lane notes already has this."],
    ["next_step", null, false, "No change: the next step on “Login” already says this."],
    [
      "alert",
      false,
      false,
      "Set “Login” lane notes for now. Vexa couldn't save this to local storage — it is kept only in this window until it reloads or closes.",
    ],
  ] as const)("%s result stored=%j", (kind, stored, truncated, text) => {
    expect(laneResult(kind, "Login", stored, truncated)).toBe(text);
  });

  it("labels each action", () => {
    expect(actionLabel("next_step", "Login")).toBe("SET AS NEXT STEP ON “Login”");
    expect(actionLabel("next_step", null)).toBe("SET AS NEXT STEP");
    expect(actionLabel("limit", null)).toBe("OPEN IN LIMITS");
    expect(actionLabel("alert", null)).toBe("SAVE TO LANE NOTES");
    expect(actionLabel("reporting", null)).toBe("APPLY TO MY PREFERENCES");
  });
});

describe("limit suggestions", () => {
  const dollars: LimitProposal = { scope: "provider", provider: "openai", unit: "dollars", window: "daily", value: 1234.5, basedOn: null };
  const rpm: LimitProposal = { scope: "model", model: "gpt-4o", provider: "openai", unit: "rpm", window: null, value: 60, basedOn: null };
  it("shows the proposal, its place and what is saved", () => {
    const profiles = {
      providers: { OpenAI: { budget: { daily: { limit: 50, enabled: true } } } },
      models: { "gpt-4o": { rpmCap: 30, rpmEnabled: false } },
    };
    expect(limitPresentation(dollars, profiles)).toEqual({
      target: "Provider “openai”",
      proposed: "$1,234.5 · daily",
      current: "$50 · on",
      where: "Limits → Providers → openai → Dollars · daily",
    });
    expect(limitPresentation(rpm, profiles)).toMatchObject({
      target: "Model “gpt-4o” (openai)",
      proposed: "60 RPM · per minute",
      current: "30 RPM · off (saved, not enforced)",
      where: "Limits → Models → gpt-4o → RPM · per minute",
    });
  });
  it.each([
    [null, "Unknown — Vexa has no saved limits loaded here. Check Limits."],
    [{ providers: {} }, "None saved in Vexa's limits for this mode"],
    [{ providers: { openai: { budget: {} } } }, "None saved in Vexa's limits for this mode"],
    [{ providers: { " OpenAI!": { budget: { daily: { limit: "x" } } } } }, "Unknown — Vexa's saved entry has no readable value. Check Limits."],
  ])("current against %j", (profiles, text) => {
    expect(limitPresentation(dollars, profiles).current).toBe(text);
  });
});
