// The detail panel's figures: the performance HUD, the financial telemetry
// (with the revenue and profit the save writes), the budget burn, the active
// limits and the traffic snapshot.
import { useState } from "preact/hooks";
import { asObject } from "../../shared";
import { DemoWindows } from "./DemoUsage";
import type { PanelSectionProps } from "./env";
import { count, money, UNKNOWN } from "./formats";
import { Bar } from "./LoadBar";
import { TRAFFIC_RANGES, sparkline, type ProjectTelemetry, type TrafficRange } from "./telemetry";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export function ProjectFigures({ env, project, budget, telemetry, known, values, edit }: PanelSectionProps & { telemetry: ProjectTelemetry }) {
  const { registry } = env;
  const live = env.appMode === "live";
  const [range, setRange] = useState<TrafficRange>("24h");
  const points = sparkline(telemetry.traffic[range], 280, 60);
  const hot = !budget.limitsDisabled && telemetry.budgetPercent >= 95;
  const rate = (v: number | null, digits = 0) => (project.active && v !== null ? v.toFixed(digits) : UNKNOWN);

  const capChips = known.flatMap((p) => {
    const entry = project.providers[p];
    const limit = nonNegativeOrNull(numericOrNull(entry.limit));
    const tpmCap = nonNegativeOrNull(numericOrNull(entry.tpmCap));
    if (entry.unlimited === true) return [`${registry[p].name.toUpperCase()} ∞`];
    if ((limit ?? 0) > 0 || (tpmCap ?? 0) > 0) return [`${registry[p].name.toUpperCase()} ${money(limit)} · ${count(tpmCap)} TPM`];
    return [];
  });
  const modelCaps = known.flatMap((p) =>
    Object.entries(asObject(project.providers[p].modelCaps)).map(
      ([model, rpm]) => `${registry[p].name.toUpperCase()} ${model.toUpperCase()} · ${count(nonNegativeOrNull(numericOrNull(rpm)))} RPM`,
    ),
  );

  return (
    <>
      <section>
        <h5>Performance HUD</h5>
        <div class="nexus-kv">
          <div>
            <span>TPS</span>
            <b>{rate(telemetry.tps)}</b>
          </div>
          <div>
            <span>Avg Lat</span>
            <b>{project.active && telemetry.avgLatencyMs !== null ? `${Math.round(telemetry.avgLatencyMs)}ms` : UNKNOWN}</b>
          </div>
          <div>
            <span>P99 Lat</span>
            <b>{project.active && telemetry.p99LatencyMs !== null ? `${Math.round(telemetry.p99LatencyMs)}ms` : UNKNOWN}</b>
          </div>
          <div>
            <span>Err %</span>
            <b class={(telemetry.errorRate ?? 0) > 1.5 ? "nexus-bad" : ""}>{rate(telemetry.errorRate, 2)}</b>
          </div>
        </div>
        {live ? <p>Live per-project telemetry is not aggregated here yet.</p> : null}
      </section>

      <section>
        <h5>Financial Telemetry</h5>
        <div class="nexus-kv">
          {(
            [
              ["Annual", telemetry.annual],
              ["Monthly", telemetry.monthly],
              ["Daily", telemetry.daily],
              ["Hourly", telemetry.hourly],
            ] as const
          ).map(([label, v]) => (
            <div key={label}>
              <span>{label}</span>
              <b>{money(v)}</b>
            </div>
          ))}
        </div>
        {!live ? <DemoWindows project={project} /> : null}
        <div class="nexus-row">
          <label>
            REVENUE{" "}
            <input
              type="number"
              aria-label="REVENUE"
              value={values.revenue ?? ""}
              onInput={(e) =>
                edit("project.revenue", (v) => ({ ...v, revenue: nonNegativeOrNull(numericOrNull((e.currentTarget as HTMLInputElement).value)) }))
              }
            />
          </label>
          <label>
            PROFIT{" "}
            <input
              type="number"
              aria-label="PROFIT"
              value={values.profit ?? ""}
              onInput={(e) => edit("project.profit", (v) => ({ ...v, profit: nonNegativeOrNull(numericOrNull((e.currentTarget as HTMLInputElement).value)) }))}
            />
          </label>
          <span class={`nexus-badge ${Number(telemetry.roi) > 0 ? "nexus-ok" : ""}`}>{`ROI ${telemetry.roi}%`}</span>
        </div>
      </section>

      <section>
        <h5>Budget Burn</h5>
        {budget.limitsDisabled ? (
          <p>∞ LIMITS DISABLED</p>
        ) : (
          <>
            <p>{`${money(project.spent)} / ${money(budget.limit)}`}</p>
            <Bar percent={telemetry.budgetPercent} hot={hot} />
            <div class="nexus-row">
              <span>{`BURN VELOCITY ${telemetry.burnVelocity === null ? UNKNOWN : `${money(telemetry.burnVelocity)}/day`}`}</span>
              <span class={Number(telemetry.daysRemaining) < 7 ? "nexus-bad" : ""}>{`${telemetry.daysRemaining} days left`}</span>
            </div>
          </>
        )}
      </section>

      <section>
        <h5>Active Limits</h5>
        <p>CURRENT ENFORCEMENT SURFACE</p>
        <p>{budget.limitsDisabled ? "PROJECT ∞ DISABLED" : `PROJECT ${money(budget.limit)} · WARN ${money(budget.warning)}`}</p>
        <div>
          {capChips.length > 0 ? (
            capChips.map((c) => (
              <span class="nexus-chip" key={c}>
                {c}
              </span>
            ))
          ) : (
            <p>PROVIDERS INHERITING PROJECT POSTURE</p>
          )}
        </div>
        {modelCaps.length > 0 ? (
          <div>
            {modelCaps.slice(0, 4).map((c) => (
              <span class="nexus-chip" key={c}>
                {c}
              </span>
            ))}
            {modelCaps.length > 4 ? <span class="nexus-chip">{`+${modelCaps.length - 4} more model caps`}</span> : null}
          </div>
        ) : (
          <p>No explicit model caps armed on this project.</p>
        )}
      </section>

      <section>
        <h5>Traffic Snapshot</h5>
        <div class="nexus-tabs" role="tablist">
          {TRAFFIC_RANGES.map((r) => (
            <button type="button" role="tab" key={r} aria-selected={r === range ? "true" : "false"} onClick={() => setRange(r)}>
              {r}
            </button>
          ))}
        </div>
        {telemetry.traffic[range].length === 0 ? (
          <p>No verified Live project traffic telemetry.</p>
        ) : points === null ? (
          <p>NO TRAFFIC DATA</p>
        ) : (
          <svg viewBox="0 0 280 60" width="100%" height="60" role="img" aria-label="Traffic sparkline">
            <polyline points={points} fill="none" stroke={project.color} stroke-width="2" />
          </svg>
        )}
      </section>
    </>
  );
}
