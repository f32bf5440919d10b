import { describe, expect, it } from "vitest";
import { normalizeLane, type ExecutionLane } from "../../../modules/agent-tracker-strip/index";
import { parseReport } from "./blocks";
import { planLaneUpdate } from "./lane-plans";
import { planButton, planWarnings } from "./ReportReview";

const NOW = Date.parse("2026-01-02T12:00:00Z");
const report = (fields: Record<string, unknown>) =>
  parseReport(`VEXA_AGENT_REPORT v1 ${JSON.stringify({ schema: "vexa.agent_report.v1", agent: "a", thread: "t", summary: "s", provenance: {}, ...fields })}`)
    .value!;
const lane = (fields: Partial<ExecutionLane>) => normalizeLane({ id: "l1", name: "Lane", agent: "a", threadName: "t", ...fields }) as ExecutionLane;
const provenance = (reportedAt: string) => ({
  reportProvenance: {
    kind: "agent_self_report" as const,
    git: "not_observed" as const,
    github: "not_observed" as const,
    usage: "unknown" as const,
    reportedAt,
    importedAt: NOW - 10,
  },
  executionTimingTracked: true as const,
});

describe("report review texts", () => {
  it("adds to Agent Ops without a lane, updates a newer report, replaces otherwise", () => {
    expect(planButton(null)).toEqual({ label: "ADD TO AGENT OPS", danger: false });
    const l = lane(provenance("2026-01-02T10:00:00Z"));
    expect(planButton(planLaneUpdate(l, report({ reported_at: "2026-01-02T11:00:00Z" }), NOW))).toEqual({ label: "UPDATE LANE", danger: false });
    const stale = planLaneUpdate(l, report({ reported_at: "2026-01-02T09:00:00Z" }), NOW);
    expect(planButton(stale)).toEqual({ label: "REPLACE WITH OLDER REPORT", danger: true });
    expect(planWarnings(stale, l, report({ reported_at: "2026-01-02T09:00:00Z" }))[0]).toBe(
      "This report (2026-01-02T09:00:00Z) is not newer than the one already on “Lane” (2026-01-02T10:00:00Z). Updating may replace status, model and execution details. Your operator notes are kept. Choose “Create a new agent-reported lane” to keep both, or replace only if you mean to.",
    );
    const unknown = planLaneUpdate(lane({}), report({ status: "done" }), NOW);
    expect(planButton(unknown)).toEqual({ label: "REPLACE CURRENT EXECUTION STATE", danger: true });
    expect(planWarnings(unknown, lane({}), report({ status: "done" }))[0]).toMatch(/^Recency unknown: usable timestamps are missing/);
  });

  it("warns about newer manual execution state", () => {
    const l = lane({ ...provenance("2026-01-02T10:00:00Z"), manualExecutionUpdatedAt: Date.parse("2026-01-02T11:30:00Z") });
    const r = report({ status: "done", reported_at: "2026-01-02T11:00:00Z" });
    expect(planWarnings(planLaneUpdate(l, r, NOW), l, r)[0]).toMatch(
      /^This report would replace newer manual execution state saved at 2026-01-02T11:30:00.000Z\. Status, model, effort/,
    );
  });
});
