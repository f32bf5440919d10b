// One telemetry source of an expanded provider (API or Zodovira): its
// provenance, freshness and confidence, the likely, current-pace and
// conservative runways, the spend and burn figures, the seven-day cost trail
// and the top models; without a forecast, why there is none.
import { asObject } from "../../../runtime/json";
import { ConfChip } from "./ConfChip";
import type { SourceEstimate } from "./runway-local";
import { ageText, compactCount, forecastDateText, hoursText, moneyText, provenanceOf, runwayExplanation, runwayLabel } from "./runway-texts";
import { LIVE_API_SUBTITLE } from "./view-texts";

export function SourcePanel({
  e,
  source,
  live,
  provider,
  spending,
}: {
  e: SourceEstimate | null;
  source: "api" | "frontier";
  live: boolean;
  provider: string;
  spending: unknown[];
}) {
  const title = source === "api" ? ["API TELEMETRY", "#22C55E"] : ["FRONTIER TELEMETRY", "#F59E0B"];
  const subtitle = !live
    ? source === "api"
      ? "Demo API telemetry for this mode only"
      : "Demo browser telemetry for this mode only"
    : source === "frontier"
      ? "Estimated browser / DOM usage from tracked sessions"
      : (LIVE_API_SUBTITLE[e?.provenance ?? ""] ?? "Verified gateway / API usage for this provider");
  if (!e) {
    const none =
      source === "frontier"
        ? "No Zodovira telemetry for this provider yet. Zodovira only reflects supported browser-tracked sessions, not API usage."
        : live
          ? "No live API telemetry for this provider yet. That can mean no proxy traffic has been routed through Vexa, no admin-polled rows were stored, or the current source/filter scope excludes those rows."
          : "No demo API telemetry for this provider in the current mode yet.";
    return (
      <div class="ti-source">
        <b style={{ color: title[1] }}>{title[0]}</b>
        <span class="ti-hint">{subtitle}</span>
        <span>{none}</span>
      </div>
    );
  }
  const prov = provenanceOf(e.provenance);
  const fresh = e.freshness;
  const freshColor = fresh.status === "live" ? "#22C55E" : fresh.status === "recent" ? "#F59E0B" : "#94A3B8";
  const known = e.runway.likely_hours !== null && Number.isFinite(e.runway.likely_hours);
  const rows = spending.slice(-7).map((r) => {
    const row = asObject(r);
    return { date: String(row.date ?? ""), cost: typeof row[provider] === "number" ? (row[provider] as number) : 0 };
  });
  const largest = Math.max(0.001, ...rows.map((r) => r.cost));
  const captured = e.telemetry?.capture_methods ?? {};
  const capture = [
    ["Proxy", captured.proxy_request?.stored_requests],
    ["Polling", captured.polling_admin?.stored_requests],
    ["Assistant", captured.assistant_cloud?.stored_requests],
    ["Legacy", captured.legacy_unknown?.stored_requests],
  ]
    .filter(([, n]) => typeof n === "number" && n > 0)
    .map(([l, n]) => `${l} ${n} req`)
    .join(" · ");
  return (
    <div class="ti-source" data-source={source}>
      <b style={{ color: title[1] }}>{title[0]}</b>
      <span class="ti-hint">{subtitle}</span>
      <div class="ti-row-tools">
        <span class="ti-chip" style={{ color: prov.color }} title={prov.explanation}>
          {prov.badge}
        </span>
        <span
          class="ti-chip"
          style={{ color: freshColor }}
          title="Telemetry freshness for this source. Live/recent means the signal was observed recently; stale/cold means the forecast leans more heavily on older usage."
        >{`${fresh.status.toUpperCase()} · ${ageText(fresh.age_minutes)}`}</span>
        <ConfChip e={e} />
      </div>
      <div class="ti-grid3">
        <div title={runwayExplanation(e)}>
          <div class="ti-k">Likely Runway</div>
          <b>{runwayLabel(e, true)}</b>
          <div class="ti-hint">
            {known ? `${forecastDateText(e.runway.exhaustion_date_likely, "likely", e.confidence.tier)} · likely forecast` : runwayExplanation(e)}
          </div>
        </div>
        <div title="Scenario view only. This answers when the source would run out if the current recent pace continued unchanged.">
          <div class="ti-k">Current Pace</div>
          <b>{hoursText(e.runway.current_pace_hours)}</b>
          <div class="ti-hint">
            {e.runway.current_pace_hours !== null
              ? `${forecastDateText(e.runway.exhaustion_date_current_pace, "current_pace", e.confidence.tier)} · if recent pace holds`
              : "If recent pace continues exactly as measured"}
          </div>
        </div>
        <div title="Downside scenario using the strongest observed burn sample available for this source.">
          <div class="ti-k">Conservative</div>
          <b>{hoursText(e.runway.conservative_hours)}</b>
          <div class="ti-hint">Higher-burn downside case</div>
        </div>
      </div>
      <div class="ti-grid3">
        <div>
          <div class="ti-k">Remaining</div>
          {moneyText(e.remaining_usd)}
        </div>
        <div>
          <div class="ti-k">Total Spend</div>
          {moneyText(e.total_cost) + (e.total_cost_partial ? "+" : "")}
        </div>
        <div>
          <div class="ti-k">Tokens Seen</div>
          {compactCount(e.total_tokens)}
        </div>
        <div>
          <div class="ti-k">5m Pace</div>
          {`${compactCount(e.burn_rate_tokens_per_hour["5min"])} tok/hr`}
        </div>
        <div>
          <div class="ti-k">24h Avg</div>
          {`${compactCount(e.burn_rate_tokens_per_hour["24h"])} tok/hr`}
        </div>
        <div>
          <div class="ti-k">7d Avg</div>
          {`${compactCount(e.burn_rate_tokens_per_hour["7d"])} tok/hr`}
        </div>
      </div>
      <div class="ti-hint">{e.confidence.explanation ? `CONF · ${e.confidence.explanation}` : "Confidence unavailable."}</div>
      {live && source === "api" ? (
        <div class="ti-hint">
          <b>[LIVE] API PROVENANCE</b> {e.telemetry?.explanation || prov.explanation} {capture}
        </div>
      ) : null}
      <div class="ti-k">7-DAY COST TRAIL</div>
      <div class="ti-trail">
        {rows.map((r) => (
          <span key={r.date} style={{ height: `${Math.max(5, (r.cost / largest) * 30)}px` }} title={`${r.date}: $${r.cost.toFixed(3)}`} />
        ))}
      </div>
      {e.top_models.length === 0 ? (
        <div class="ti-hint">No model breakdown available for this source yet.</div>
      ) : (
        e.top_models.map((m) => (
          <div key={m.model} class="ti-line">
            <span>{m.model}</span>
            <span>{`${compactCount(m.tokens)} tok · ${m.requests} req`}</span>
          </div>
        ))
      )}
    </div>
  );
}
