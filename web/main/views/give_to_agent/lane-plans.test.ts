import { describe, expect, it } from "vitest";
import { addLane, normalizeLane, type ExecutionLane, type LaneStore } from "../../../modules/agent-tracker-strip/index";
import { parseReport, type AgentReport } from "./blocks";
import { addReportedLane, importIntoLane, matchingLane, newLaneFields, planLaneUpdate, usageNote } from "./lane-plans";

function report(fields: Record<string, unknown>): AgentReport {
  const paste = `VEXA_AGENT_REPORT v1 ${JSON.stringify({
    schema: "vexa.agent_report.v1",
    agent: "Claude Code",
    thread: "login",
    summary: "Fixed login",
    provenance: { git: "local_git_observed" },
    ...fields,
  })}`;
  const r = parseReport(paste);
  if (!r.value) throw new Error(r.errors.join(" "));
  return r.value;
}

const empty: LaneStore = { version: 2, seededDefaultsVersion: 1, seededIds: [], lanes: [] };
const NOW = Date.parse("2026-01-02T12:00:00Z");

function storeWith(lane: Partial<ExecutionLane>): LaneStore {
  const l = normalizeLane({ id: "l1", name: "Login", agent: "claude code", threadName: "Login", status: "SENT_RUNNING", ...lane }) as ExecutionLane;
  return { ...empty, lanes: [l] };
}

describe("new lane from a report", () => {
  it("fills the lane, with sources, notes and provenance", () => {
    const f = newLaneFields(
      report({ status: "blocked", commit: "abc123", model: "unknown", tokens: 1500, cost: { value: 2, source: "provider_reported" } }),
      NOW,
    );
    expect(f).toMatchObject({
      name: "login",
      agent: "Claude Code",
      sourceType: "Manual",
      threadName: "login",
      status: "BLOCKED",
      lastAction: "Fixed login",
      tokenNotes: "1500 (agent estimate · self-reported, not metered)",
      costNotes: "2 (agent-relayed provider figure · self-reported, not metered)",
      reportProvenance: { kind: "agent_self_report", git: "local_git_observed", github: "not_observed", usage: "unknown", reportedAt: null, importedAt: NOW },
    });
    expect(f.model).toBeUndefined();
    expect(f.customFields).toEqual([
      { key: "Commit", value: "abc123" },
      { key: "Report sources", value: "task: self-report · git: agent says it read local git · GitHub: not observed · usage: unknown" },
    ]);
    expect(f.notes).toBe(
      "Agent-reported (self-report). Imported from an VEXA_AGENT_REPORT the agent wrote about its own work — not connected telemetry, not metered, never counted in spend.\nSummary: Fixed login",
    );
    const added = addReportedLane(empty, report({}), NOW, () => 0.5);
    expect(added.lane?.origin).toBe("user");
    expect(added.store.lanes).toHaveLength(1);
  });

  it.each([
    [{ value: "unknown", source: "agent_estimate" as const }, "unknown"],
    [{ value: "12k", source: "unknown" as const }, "12k (source unknown · self-reported, not metered)"],
  ])("writes usage notes for %j", (u, text) => {
    expect(usageNote(u)).toBe(text);
  });

  it("matches a lane by agent and thread, never without a thread", () => {
    const store = storeWith({});
    expect(matchingLane(store.lanes, report({}))?.id).toBe("l1");
    expect(matchingLane(store.lanes, report({ thread: undefined }))).toBeNull();
    expect(matchingLane(store.lanes, report({ agent: "Codex" }))).toBeNull();
  });
});

describe("planning an update", () => {
  it("is unknown and needs replacement when the lane has no earlier report and execution changes", () => {
    const store = storeWith({});
    const plan = planLaneUpdate(store.lanes[0], report({ status: "done", reported_at: "2026-01-02T11:00:00Z" }), NOW);
    expect(plan.recency).toBe("unknown");
    expect(plan.executionChanges).toBe(true);
    expect(plan.requiresReplacement).toBe(true);
    expect(plan.patch.model).toBeNull();
  });

  it("is newer after an earlier report, stale before it, and conflicts with a newer manual edit", () => {
    const previous = {
      reportProvenance: {
        kind: "agent_self_report" as const,
        git: "not_observed" as const,
        github: "not_observed" as const,
        usage: "unknown" as const,
        reportedAt: "2026-01-02T10:00:00Z",
        importedAt: NOW - 1000,
      },
      executionTimingTracked: true as const,
    };
    const lane = storeWith(previous).lanes[0];
    expect(planLaneUpdate(lane, report({ reported_at: "2026-01-02T11:00:00Z" }), NOW).recency).toBe("newer");
    const stale = planLaneUpdate(lane, report({ reported_at: "2026-01-02T09:00:00Z" }), NOW);
    expect(stale.recency).toBe("stale");
    expect(stale.requiresReplacement).toBe(true);
    const manual = storeWith({ ...previous, manualExecutionUpdatedAt: Date.parse("2026-01-02T11:30:00Z") }).lanes[0];
    const conflict = planLaneUpdate(manual, report({ status: "done", reported_at: "2026-01-02T11:00:00Z" }), NOW);
    expect(conflict.manualConflict).toBe("newer");
    expect(planLaneUpdate(manual, report({ status: "done" }), NOW).manualConflict).toBe("unknown");
  });

  it("replaces custom fields by key and lists the ones that no longer fit", () => {
    const fields = Array.from({ length: 8 }, (_, i) => ({ key: i === 0 ? "commit" : `k${i}`, value: "v" }));
    const plan = planLaneUpdate(storeWith({ customFields: fields }).lanes[0], report({ commit: "new", pr: "7" }), NOW);
    expect(plan.customFields[0]).toEqual({ key: "Commit", value: "new" });
    expect(plan.droppedCustomKeys).toEqual(["PR", "Report sources"]);
  });
});

describe("guarded import", () => {
  it("imports only what was reviewed, and asks again when the lane changed meanwhile", () => {
    const store = storeWith({});
    const r = report({ status: "done", next_step: "deploy" });
    const plan = planLaneUpdate(store.lanes[0], r, NOW);
    expect(importIntoLane(store, "l1", r, { reviewKey: plan.reviewKey, replacementConfirmed: false }, NOW).outcome).toBe("review");
    const done = importIntoLane(store, "l1", r, { reviewKey: plan.reviewKey, replacementConfirmed: true }, NOW);
    expect(done.outcome).toBe("imported");
    expect(done.store.lanes[0]).toMatchObject({ status: "DONE", nextAction: "deploy" });
    const changed = { ...store, lanes: [{ ...store.lanes[0], status: "BLOCKED" as const }] };
    expect(importIntoLane(changed, "l1", r, { reviewKey: plan.reviewKey, replacementConfirmed: true }, NOW).outcome).toBe("review");
    expect(importIntoLane(empty, "l1", r, { reviewKey: plan.reviewKey, replacementConfirmed: true }, NOW).outcome).toBe("review");
    expect(addLane(empty, { name: "x" }, NOW).lane).not.toBeNull();
  });
});
