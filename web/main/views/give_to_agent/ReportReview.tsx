// The review card of an agent's report: what it says, the sources it
// claims, where it would be saved and, for an existing lane, what the
// update would replace. The lane, review key and replacement flag are
// captured when the button is pressed, so the confirmation applies to what
// was on screen.
import { useRef } from "preact/hooks";
import type { ExecutionLane } from "../../../modules/agent-tracker-strip/index";
import { AgentButton, FieldLabel, NoticeLine, laneLifecycleLabel } from "../../shared";
import type { AgentReport, UsageValue } from "./blocks";
import { laneStatusOfReport, matchingLane, planLaneUpdate, type LaneUpdatePlan } from "./lane-plans";

export interface ReportConfirm {
  laneId: string | null; // null: a new lane
  reviewKey: string;
  replacementConfirmed: boolean;
}

function usageText(u: UsageValue | null): string | null {
  if (!u) return null;
  if (u.value === "unknown") return "unknown";
  const src = u.source === "provider_reported" ? "agent-relayed provider figure" : u.source === "agent_estimate" ? "agent estimate" : "source unknown";
  return `${u.value} · ${src}`;
}

function rows(r: AgentReport): [string, string][] {
  const join = (parts: (string | null)[], sep: string) => parts.filter((p): p is string => !!p).join(sep) || null;
  const out: [string, string | null][] = [
    ["Agent", r.agent],
    ["Thread", r.thread],
    ["Summary", r.summary],
    ["Goal", r.goal],
    ["Outcome", r.outcome],
    ["Status", r.status ? laneLifecycleLabel({ status: laneStatusOfReport(r.status) }) : null],
    ["Next step", r.next_step],
    ["Blocked", r.blocked_reason],
    ["Repo", join([r.repo, r.branch ? `@ ${r.branch}` : null], " ")],
    ["Commit / PR", join([r.commit, r.pr], " · ")],
    ["Model", join([r.model, r.effort], " · ")],
    ["Tokens", usageText(r.tokens)],
    ["Cost", usageText(r.cost)],
    ["Reported at", r.reported_at],
  ];
  return out.filter((row): row is [string, string] => row[1] !== null && row[1] !== "");
}

export function planButton(plan: LaneUpdatePlan | null): { label: string; danger: boolean } {
  if (!plan) return { label: "ADD TO AGENT OPS", danger: false };
  if (plan.manualConflict || (plan.requiresReplacement && plan.recency !== "stale")) return { label: "REPLACE CURRENT EXECUTION STATE", danger: true };
  if (plan.recency === "stale") return { label: "REPLACE WITH OLDER REPORT", danger: true };
  return { label: "UPDATE LANE", danger: false };
}

export function planWarnings(plan: LaneUpdatePlan, lane: ExecutionLane, r: AgentReport): string[] {
  const out: string[] = [];
  if (plan.manualConflict) {
    const head =
      plan.manualConflict === "unknown"
        ? "This report has no usable timestamp. Vexa cannot tell whether it is newer than your manual execution state."
        : `This report would replace newer manual execution state saved at ${new Date(plan.manualAt ?? 0).toISOString()}.`;
    out.push(
      `${head} Status, model, effort and supplied git references may be replaced. Choose “Create a new agent-reported lane” to keep both, clear the import to reject it, or explicitly replace current execution state.`,
    );
  } else if (plan.recency === "stale") {
    out.push(
      `This report (${r.reported_at}) is not newer than the one already on “${lane.name}” (${plan.previousReportedAt}). Updating may replace status, model and execution details. Your operator notes are kept. Choose “Create a new agent-reported lane” to keep both, or replace only if you mean to.`,
    );
  } else if (plan.recency === "unknown" && plan.requiresReplacement) {
    out.push(
      "Recency unknown: usable timestamps are missing, so Vexa can't tell which execution state is newer. Choose a new lane to keep both, clear to reject, or explicitly replace current execution state.",
    );
  }
  if (plan.droppedCustomKeys.length > 0)
    out.push(
      `“${lane.name}” already has the maximum custom fields, so ${plan.droppedCustomKeys.join(", ")} from this report won't be added. Your existing fields are kept.`,
    );
  return out;
}

export function ReportReview({
  report,
  lanes,
  target,
  onTarget,
  onConfirm,
}: {
  report: AgentReport;
  lanes: readonly ExecutionLane[];
  target: string; // "new" or a lane id
  onTarget: (id: string) => void;
  onConfirm: (c: ReportConfirm) => void;
}) {
  const match = matchingLane(lanes, report);
  const lane = target === "new" ? null : (lanes.find((l) => l.id === target) ?? null);
  const plan = lane ? planLaneUpdate(lane, report, Date.now()) : null;
  const button = planButton(plan);
  const captured = useRef<ReportConfirm | null>(null);
  const capture = () => {
    captured.current = { laneId: lane?.id ?? null, reviewKey: plan?.reviewKey ?? "", replacementConfirmed: plan?.requiresReplacement ?? false };
  };
  const p = report.provenance;
  return (
    <div class="g2a-card" data-testid="report-review">
      <div class="g2a-badge">AGENT-REPORTED · SELF-REPORT</div>
      <p class="g2a-note">Review before saving. This is the agent's own account — not connected telemetry, not metered, never added to spend.</p>
      <table class="g2a-rows">
        <tbody>
          {rows(report).map(([k, v]) => (
            <tr key={k}>
              <th>{k}</th>
              <td>{v}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div class="g2a-tiles">
        <div>
          <FieldLabel text="Task info" />
          Agent self-report
        </div>
        <div>
          <FieldLabel text="Git" />
          {p.git === "local_git_observed" ? "Agent says it read local git" : "Not observed"}
        </div>
        <div>
          <FieldLabel text="GitHub" />
          {p.github === "github_api_observed" ? "Agent says it read GitHub" : "Not observed"}
        </div>
        <div>
          <FieldLabel text="Usage" />
          {p.usage === "provider_cli_observed" ? "Agent says it read a provider/CLI display" : p.usage === "agent_estimate" ? "Agent estimate" : "Unknown"}
        </div>
      </div>
      <label>
        <FieldLabel text="Save to" />
        <select data-testid="save-to" value={target} onChange={(e) => onTarget((e.currentTarget as HTMLSelectElement).value)}>
          <option value="new">Create a new agent-reported lane</option>
          {lanes.map((l) => (
            <option key={l.id} value={l.id}>
              {`Update “${l.name}”${l.agent ? ` — ${l.agent}` : ""}${match?.id === l.id ? " (matches agent + thread)" : ""}`}
            </option>
          ))}
        </select>
      </label>
      {plan &&
        lane &&
        planWarnings(plan, lane, report).map((w) => (
          <NoticeLine key={w} tone="warn">
            {w}
          </NoticeLine>
        ))}
      <div style={{ marginTop: 8 }}>
        <AgentButton
          testId="confirm-report"
          tone={button.danger ? "danger" : "solid"}
          onPress={capture}
          onClick={() => {
            if (!captured.current) capture();
            const c = captured.current as ReportConfirm;
            captured.current = null;
            onConfirm(c);
          }}
        >
          {button.label}
        </AgentButton>
      </div>
    </div>
  );
}
