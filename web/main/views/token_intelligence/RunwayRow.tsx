// One provider with activity or a plan: its balance ring or icon, the source
// tags, balance, lead source, plan provenance and reset, and its runway with
// confidence and pace; opened, its plan card and a panel per source in scope.
import { ConfChip } from "./ConfChip";
import { PlanCard } from "./PlanCard";
import { display } from "./provider-display";
import { Ring } from "./Ring";
import type { ProviderPlan } from "./runway-local";
import type { SpendingSeries } from "./runway-service";
import { balanceLine, paceOf, planDayText, provenanceOf, runwayExplanation, runwayLabel, usedPercent, type ProviderRow } from "./runway-texts";
import { SourcePanel } from "./SourcePanel";

export function RunwayRow({
  r,
  open,
  mode,
  live,
  sources,
  series,
  onToggle,
  onEdit,
}: {
  r: ProviderRow;
  open: boolean;
  mode: string;
  live: boolean;
  sources: ("api" | "frontier")[];
  series: SpendingSeries;
  onToggle(): void;
  onEdit(plan: ProviderPlan): void;
}) {
  const d = display(r.id);
  const plan = r.entry.plan;
  const e = r.primary;
  const percent = usedPercent(plan.credit_usd, e?.remaining_usd);
  const label = runwayLabel(e, plan.configured);
  const bal = balanceLine(plan.credit_usd, e?.remaining_usd);
  const pace = paceOf(e?.pace.direction);
  const grants = r.entry.credit_grant_summary;
  return (
    <div data-provider={r.id}>
      <div
        class={`ti-prow${open ? " open" : ""}`}
        role="button"
        tabIndex={0}
        aria-expanded={open}
        onClick={onToggle}
        onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && onToggle()}
      >
        {percent !== null ? (
          <Ring percent={percent} color={d.color} />
        ) : (
          <div class="ti-icon" style={{ background: `${d.color}33`, color: d.color }}>
            {d.icon}
          </div>
        )}
        <div>
          <b>{d.name}</b>
          <span
            class={`ti-tag${r.entry.api ? " lit-api" : ""}`}
            title={r.entry.api ? "API telemetry present for this provider." : "No API telemetry in the current scope."}
          >
            API
          </span>
          <span
            class={`ti-tag${r.entry.frontier ? " lit-dom" : ""}`}
            title={r.entry.frontier ? "Zodovira/DOM telemetry present for this provider." : "No Zodovira/DOM telemetry in the current scope."}
          >
            DOM
          </span>
          <div class="ti-line">
            <span class={bal.red ? "ti-red" : ""}>{bal.text}</span>
            {e ? (
              <span title={e.source === "api" ? "This row is currently led by API telemetry." : "This row is currently led by Zodovira/browser telemetry."}>
                {e.source === "api" ? "led by API" : "led by DOM"}
              </span>
            ) : null}
            {plan.configured ? (
              <span class="ti-chip" style={{ color: provenanceOf(plan.source).color }} title={provenanceOf(plan.source).explanation}>
                {provenanceOf(plan.source).badge}
              </span>
            ) : null}
            <span>{plan.reset_date ? `Reset ${planDayText(plan.reset_date)}` : "Reset not configured"}</span>
          </div>
        </div>
        <div class="ti-runway">
          <b
            class={label.includes("EXHAUSTED") ? "exhausted" : label.includes("CONFIGURE") ? "configure" : ""}
            data-runway={label}
            title={
              label === "CONFIGURE PLAN"
                ? "Add provider plan balance and reset context before runway can be forecast."
                : label === "NO TELEMETRY YET"
                  ? "A plan may be configured, but this provider has no usable telemetry in the current source scope yet."
                  : runwayExplanation(e)
            }
          >
            {label}
          </b>
          <ConfChip e={e} />
          <span class="ti-chip" style={{ color: "#94A3B8" }} title={pace.tooltip}>
            {pace.label}
          </span>
        </div>
      </div>
      {open ? (
        <div class="ti-expand">
          <PlanCard plan={plan} grants={grants} mode={mode} onEdit={() => onEdit(plan)} />
          <div class="ti-sources">
            {sources.map((s) => (
              <SourcePanel key={s} e={r.entry[s]} source={s} live={live} provider={r.id} spending={s === "api" ? series.api : series.frontier} />
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}
