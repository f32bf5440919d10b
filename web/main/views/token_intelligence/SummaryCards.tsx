// The three summary cards above the provider rows: the nearest exhaustion,
// the plans configured, and the data quality of the sources in scope.
import { display } from "./provider-display";
import { hoursText, sourceLabel } from "./runway-texts";
import type { RunwaySummary } from "./runway-summary";

export function SummaryCards({ summary, providers, mode, live }: { summary: RunwaySummary; providers: number; mode: string; live: boolean }) {
  const { inScope, nearest, meanScore, configured } = summary;
  return (
    <div class="ti-cards">
      <div class="ti-card" data-card="nearest">
        <span class="ti-k">Nearest Exhaustion</span>
        {nearest ? (
          <>
            <b>{`${display(nearest.provider).name} · ${hoursText(nearest.runway.likely_hours)}`}</b>
            <small
              style={{ color: nearest.source === "api" ? "#22C55E" : "#F59E0B" }}
            >{`${sourceLabel(nearest, live)} · ${nearest.confidence.tier} confidence`}</small>
          </>
        ) : (
          <>
            <b>No forecastable provider</b>
            <small>No configured plan + recent burn pair yet</small>
          </>
        )}
      </div>
      <div class="ti-card" data-card="plans">
        <span class="ti-k">Plans Configured</span>
        <b>{`${configured} / ${providers}`}</b>
        <small>Per-provider runway only — no fake aggregate headroom across source classes</small>
      </div>
      <div class="ti-card" data-card="quality">
        <span class="ti-k">Data Quality</span>
        {meanScore !== null ? (
          <>
            <b>{`${meanScore} / 100`}</b>
            <small>{`${inScope.length} visible source feeds in selected scope`}</small>
          </>
        ) : (
          <>
            <b>{live ? "No live telemetry" : "No demo telemetry"}</b>
            <small>{mode === "sandbox" ? "Simulate API or Zodovira usage to activate intelligence" : "Waiting for API or Zodovira usage"}</small>
          </>
        )}
      </div>
    </div>
  );
}
