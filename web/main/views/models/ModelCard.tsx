// One model's card in the Models view. Memoised: the view redraws on every
// change of the mode's provider state (in the demo modes, every few seconds
// as demo spend moves), and a card whose row, selection and telemetry are the
// same draws nothing again.
import { memo } from "preact/compat";
import { isFiniteNumber } from "../../../runtime/json";
import { modelPresentation, modelPricing } from "../../../runtime/index";
import { CAPABILITIES, TIER_BADGES } from "../../limits/index";
import {
  contextBar,
  liveLimit,
  liveTelemetry,
  READINESS,
  readinessOf,
  SCOPES,
  scopeOf,
  selectionControl,
  statusLabels,
  syntheticTelemetry,
  type ModelRow,
} from "./model-scopes";

function Sparkline({ values }: { values: number[] }) {
  if (values.length < 2) return null;
  const lo = Math.min(...values, 0);
  const hi = Math.max(...values, 1);
  const pts = values.map((v, i) => `${(i / (values.length - 1)) * 60},${20 - ((v - lo) / (hi - lo || 1)) * 20}`).join(" ");
  return (
    <svg width="60" height="20" aria-hidden="true">
      <polyline points={pts} fill="none" stroke="#22D3EE" stroke-width="1.5" />
    </svg>
  );
}

const money = (v: number | null | undefined) => (isFiniteNumber(v) ? `$${v.toFixed(2)}` : "—");

export interface ModelCardProps {
  row: ModelRow;
  appMode: string;
  // Whether the mode's selection has the model on (read only for a card with a toggle).
  selected: boolean;
  // The provider's live telemetry by model name, in live mode.
  observed: Record<string, unknown> | undefined;
  onToggle(row: ModelRow): void;
}

export const ModelCard = memo(function ModelCard({ row: r, appMode, selected, observed, onToggle }: ModelCardProps) {
  const live = appMode === "live";
  const scope = scopeOf(r);
  const pres = modelPresentation(r, { provider: r.providerKey });
  const labels = statusLabels(r, appMode);
  const control = selectionControl(r, appMode);
  const code = readinessOf(r);
  const readiness = READINESS[code];
  const hasToggle = !r.observedLiveRaw && r.status === "current" && control.kind === "toggle";
  const on = hasToggle && selected;
  const limit = liveLimit(r);
  const telemetryOf = live ? liveTelemetry(r, observed) : syntheticTelemetry(r.providerKey, r.name);
  const bar = contextBar(r.ctx);
  const price = modelPricing(r.providerKey, r.name);
  const classes = [
    "mm-card",
    on ? `active ${live ? "live-enabled" : "mode-selected"}` : hasToggle ? `inactive ${live ? "live-available" : "mode-selectable"}` : "cataloged not-live",
  ];
  if (r.observedLiveRaw) classes.push("observed-raw");
  const tierBadge = (TIER_BADGES as Record<string, { label: string; text: string }>)[r.tier] ?? TIER_BADGES.legacy;
  return (
    <div class={classes.join(" ")} data-model={r.id}>
      <div class="mm-row">
        <span style={{ color: r.providerColor }}>
          {r.providerIcon} {r.providerName}
        </span>
        <span class="mm-chip" style={{ color: tierBadge.text }}>
          {tierBadge.label}
        </span>
      </div>
      <div class="mm-name" title={r.apiModelId ?? ""}>
        {pres.primaryTitle}
      </div>
      {pres.secondaryLabel ? <div class="mm-dim">{pres.secondaryLabel}</div> : null}
      <div class="mm-row mm-caps">
        {r.availability === "preview" ? (
          <span class="mm-chip" title="Provider preview; account access is not verified">
            Preview
          </span>
        ) : null}
        {r.specialist ? (
          <span class="mm-chip" title="Specialist grouping; list position is not a universal capability ranking">
            {r.specialist}
          </span>
        ) : null}
        {(r.caps ?? []).map((c) => {
          const meta = (CAPABILITIES as Record<string, { label: string; icon: string }>)[c];
          return (
            <span key={c} class="mm-chip">
              {meta ? `${meta.icon} ${meta.label}` : c}
            </span>
          );
        })}
      </div>
      <div>
        <div class="mm-ctx">
          <i style={{ width: `${bar?.fill ?? 0}%` }} />
        </div>
        <span class="mm-dim">{bar ? bar.label : "unknown"}</span>
      </div>
      <div class="mm-dim" title={r.pricingNote ?? ""}>
        {`In: ${money(price.costPer1M?.input)} · Out: ${money(price.costPer1M?.output)} per 1M tokens`}
      </div>
      <div class="mm-row" title={labels.tooltip}>
        <span class="mm-chip" style={{ color: readiness.color }} title={readiness.tooltip} data-readiness={code}>
          {`${code} ${readiness.label}`}
        </span>
        <span class="mm-chip" style={{ color: SCOPES[scope].color }}>
          {labels.primary}
        </span>
        {labels.secondary.map((l) => (
          <span key={l} class="mm-chip mm-dim">
            {l}
          </span>
        ))}
      </div>
      {on || r.observedLiveRaw ? (
        <div class="mm-row">
          <span>Latency {telemetryOf.latency}</span>
          <span>Error Rate {telemetryOf.errorRate}</span>
          <Sparkline values={telemetryOf.sparkline} />
        </div>
      ) : null}
      {hasToggle ? (
        <button type="button" class={`mm-toggle${on ? "" : " off"}`} title={control.tooltip} aria-pressed={on} onClick={() => onToggle(r)}>
          {control.label} {on ? "ON" : "OFF"}
        </button>
      ) : (
        <span class="mm-pill" title={control.tooltip || limit.tooltip || SCOPES[scope].description}>
          {control.label}
        </span>
      )}
    </div>
  );
});
