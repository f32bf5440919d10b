// Token Intelligence, inside the Burn Rate view: per provider and source the
// runway of the configured balance with its confidence, the plan editor and
// the one-off credits. Live reads the service's forecasts; the demonstration
// modes build the same record from their own payload.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { useCockpitProjectScope } from "../../../modules/useCockpitProjectScope/index";
import { buildDemoPayload, DEFAULT_PLAN_TRACKERS } from "../../../modules/useCockpitProjectScope/index";
import {
  addCreditGrant,
  type ApiAnswer,
  failureText,
  getRunway,
  getSpending,
  listCreditGrants,
  removeCreditGrant,
  saveProviderCredit,
  SERVICE,
  startVisiblePolling,
  statusText,
} from "../../../runtime/index";
import { createPollGate, findPlan, PROVIDER_REGISTRY, type ViewSlices } from "../../shared";
import { PlanEditor, type CreditGrant, type GrantClient, type PlanDraft } from "./PlanEditor";
import {
  EMPTY_PLAN,
  localPayload,
  readSandboxPlans,
  SANDBOX_PLANS_KEY,
  showcasePlan,
  type ProviderPlan,
  type RunwayPayload,
  type SourceEstimate,
} from "./runway-local";
import {
  ageText,
  balanceLine,
  compactCount,
  confidenceTooltip,
  forecastDateText,
  hoursText,
  moneyText,
  paceOf,
  planTypeText,
  provenanceOf,
  providerRows,
  runwayExplanation,
  runwayLabel,
  scopeSources,
  sourceLabel,
  usedPercent,
  type Scope,
} from "./runway-texts";
import { TOKEN_INTELLIGENCE_CSS } from "./styles";
import { readRunwayAnswer } from "./runway-answer";
import { asObject } from "../../../runtime/json";

const MODE_CHIP: Record<string, [string, string]> = { live: ["LIVE", "#34D399"], showcase: ["SHOWCASE", "#A78BFA"], sandbox: ["SANDBOX", "#FBBF24"] };
const SUBTITLE: Record<string, string> = {
  live: "LIVE RUNWAY · CONFIDENCE-AWARE · NO LEGACY FALLBACKS",
  showcase: "SHOWCASE RUNWAY · DEMO ◆ · READ-ONLY PLANS",
  sandbox: "SANDBOX RUNWAY · DEMO ◆ · LOCAL CONFIG ONLY",
};
const DESCRIPTION: Record<string, string> = {
  live: "Provider-by-provider runway and depletion view. API and Zodovira stay separate, and every forecast carries a confidence tier instead of fake precision.",
  showcase:
    "Provider-by-provider demo runway view. Demo API and demo Zodovira stay separate, and confidence still reflects forecast quality rather than certainty theater.",
  sandbox:
    "Provider-by-provider sandbox runway view. Local sandbox plan state stays separate from live, and forecasts remain confidence-aware instead of fabricated.",
};
const EMPTY_TITLE: Record<string, string> = {
  live: "NO LIVE TOKEN INTELLIGENCE YET",
  showcase: "NO SHOWCASE TOKEN INTELLIGENCE YET",
  sandbox: "SANDBOX STARTS EMPTY",
};
const EMPTY_TEXT: Record<string, string> = {
  live: "Token Intelligence now waits for real live telemetry and real configured plans. There are no fake fallback runway numbers on this page anymore.",
  showcase:
    "Showcase token intelligence now runs from demo telemetry only. Providers without demo plan context stay in honest configure-plan or no-telemetry states instead of borrowing live data.",
  sandbox:
    "Sandbox token intelligence uses sandbox-only demo telemetry and local plan state. Configure a sandbox plan or simulate activity to activate runway forecasting.",
};
const PLAN_SUBTITLE: Record<string, string> = {
  live: "User-configured balance and reset data. No fake prompt-equivalent values are shown.",
  showcase: "Read-only showcase demo plan context. No fake prompt-equivalent values are shown.",
  sandbox: "Sandbox-local plan and reset state only. No fake prompt-equivalent values are shown.",
};
const LIVE_API_SUBTITLE: Record<string, string> = {
  api_proxy: "Live API telemetry from proxy-captured requests routed through Vexa",
  api_polling: "Live API telemetry from provider-polled admin usage",
  api_assistant: "Live API telemetry from successful Vexa Assistant cloud requests",
  api_mixed: "Live API telemetry intentionally mixing proxy requests, admin polling, and successful Vexa Assistant cloud requests",
  api_legacy: "Live API telemetry from legacy rows without precise capture-method tags",
};
const BADGE_KEY_LIVE =
  "API = verified gateway telemetry (proxy capture, admin polling, or an intentional mix — each panel discloses which). DOM = estimated browser usage from tracked Zodovira sessions. CONF = forecast quality from freshness, burn stability, sample depth, and plan completeness. API and DOM are never merged.";
const BADGE_KEY_DEMO =
  "DEMO badges mark mode-local demo telemetry only. API and DOM still stay separate. CONF = forecast quality from the same freshness, stability, and plan-context checks.";

function display(id: string) {
  const row = PROVIDER_REGISTRY[id];
  return row ? { name: row.name, color: row.color, icon: row.icon || id[0]?.toUpperCase() } : { name: id, color: "#818CF8", icon: id.charAt(0).toUpperCase() };
}

async function answerValue(request: Promise<ApiAnswer<unknown>>, failure: string): Promise<unknown> {
  const answer = await request;
  if (!answer.ok) throw new Error(statusText(answer, failure));
  return answer.value;
}

const grantClient: GrantClient = {
  async list(provider) {
    const body = (await answerValue(listCreditGrants(SERVICE, provider), "load failed")) as { grants?: unknown } | null;
    return Array.isArray(body?.grants) ? (body.grants as CreditGrant[]) : [];
  },
  async add(body) {
    const answer = await addCreditGrant(SERVICE, body);
    if (!answer.ok) throw new Error(failureText(answer, "save failed"));
  },
  async remove(id) {
    const answer = await removeCreditGrant(SERVICE, id);
    if (!answer.ok) throw new Error(statusText(answer, "remove failed"));
  },
};

function demoPlans(mode: string, now: number): Record<string, ProviderPlan> {
  if (mode === "sandbox") return readSandboxPlans(typeof localStorage === "undefined" ? null : localStorage.getItem(SANDBOX_PLANS_KEY));
  const out: Record<string, ProviderPlan> = {};
  for (const [provider, t] of Object.entries(DEFAULT_PLAN_TRACKERS)) {
    const preset = findPlan(provider, t.preset);
    out[provider] = showcasePlan({ provider, presetId: t.preset, startDate: t.startDate }, preset ? { name: preset.name, price: preset.priceUsd } : null, now);
  }
  return out;
}

const pad2 = (n: number) => String(n).padStart(2, "0");
const tierColor = (t: string | undefined) => (t === "HIGH" ? "#22C55E" : t === "MEDIUM" ? "#F59E0B" : "#EF4444");

function Ring({ percent, color }: { percent: number; color: string }) {
  const c = 2 * Math.PI * 22;
  const ring = percent > 92 ? "#EF4444" : percent > 72 ? "#F59E0B" : color;
  return (
    <svg width="54" height="54" viewBox="0 0 54 54" role="img" aria-label={`${Math.round(percent)}% used`}>
      <circle cx="27" cy="27" r="22" stroke="#1E293B" stroke-width="6" fill="none" />
      <circle
        cx="27"
        cy="27"
        r="22"
        stroke={ring}
        stroke-width="6"
        fill="none"
        stroke-dasharray={`${(percent / 100) * c} ${c}`}
        transform="rotate(-90 27 27)"
      />
      <text x="27" y="31" text-anchor="middle" font-size="11" fill="#E2E8F0">{`${Math.round(percent)}%`}</text>
    </svg>
  );
}

function ConfChip({ e }: { e: SourceEstimate | null }) {
  if (!e) return null;
  const { tier, score } = e.confidence;
  return <span class="ti-chip" style={{ color: tierColor(tier) }} title={confidenceTooltip(tier, score)}>{`CONF ${tier} · ${score}`}</span>;
}

function SourcePanel({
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

export default function TokenIntelligence(props: Partial<Pick<ViewSlices, "data">> & { appMode?: string }) {
  const { scope: projectScope } = useCockpitProjectScope();
  const mode = props.appMode ?? props.data?.appMode ?? "live";
  const live = mode === "live";
  const [payload, setPayload] = useState<RunwayPayload | null>(null);
  const [series, setSeries] = useState<{ api: unknown[]; frontier: unknown[] }>({ api: [], frontier: [] });
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState("");
  const [refreshed, setRefreshed] = useState<Date | null>(null);
  const [scope, setScope] = useState<Scope>("ALL");
  const [expanded, setExpanded] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ id: string; plan: ProviderPlan } | null>(null);
  const order = useRef(createPollGate());
  const loadRef = useRef<() => void>(() => {});

  const load = () => {
    const ticket = order.current.begin();
    const now = Date.now();
    const work: Promise<[RunwayPayload, { api: unknown[]; frontier: unknown[] }]> = live
      ? Promise.all([
          answerValue(getRunway(SERVICE), "Runway request failed"),
          answerValue(getSpending(SERVICE, "live"), "API spending request failed"),
          answerValue(getSpending(SERVICE, "frontier"), "Zodovira spending request failed"),
        ]).then(([p, a, f]) => [readRunwayAnswer(p), { api: Array.isArray(a) ? a : [], frontier: Array.isArray(f) ? f : [] }])
      : Promise.resolve().then(() => {
          const built = localPayload(mode, buildDemoPayload(mode), demoPlans(mode, now), now);
          if (!built) throw new Error(`Unable to build ${mode} token intelligence payload.`);
          return [built, built.spending ?? { api: [], frontier: [] }];
        });
    work.then(
      ([p, s]) => {
        if (!order.current.accept(ticket)) return;
        setPayload(p);
        setSeries(s);
        setLoaded(true);
        setError("");
        setRefreshed(new Date());
      },
      (e: unknown) => {
        if (!order.current.accept(ticket)) return;
        setError(e instanceof Error && e.message ? e.message : `Unable to load ${mode} runway intelligence.`);
      },
    );
  };
  loadRef.current = load;

  useEffect(() => {
    order.current = createPollGate();
    setPayload(null);
    setLoaded(false);
    setExpanded(null);
    setEditing(null);
    setError("");
    // A hidden window asks nothing; showing it loads at once.
    return startVisiblePolling({ fetchData: () => loadRef.current(), pollMs: live ? 30_000 : 15_000 });
  }, [mode]);

  const rows = useMemo(() => (payload ? providerRows(payload, scope, (id) => display(id).name) : []), [payload, scope]);
  const active = rows.filter((r) => r.active);
  const quiet = rows.filter((r) => !r.active);
  const sources = scopeSources(scope);
  const inScope = rows.flatMap((r) => sources.map((s) => r.entry[s]).filter((e): e is SourceEstimate => !!e));
  const nearest = inScope
    .filter((e) => e.runway.likely_hours !== null && Number.isFinite(e.runway.likely_hours))
    .sort((a, b) => (a.runway.likely_hours as number) - (b.runway.likely_hours as number))[0];
  const meanScore = inScope.length ? Math.round(inScope.reduce((a, e) => a + e.confidence.score, 0) / inScope.length) : null;
  const configured = rows.filter((r) => r.entry.plan.configured).length;
  const [chip, chipColor] = MODE_CHIP[mode] ?? MODE_CHIP.live;

  const savePlan = async (id: string, draft: PlanDraft) => {
    // An emptied balance field is no balance, never $0.
    const credit = draft.credit_usd.trim() === "" ? null : Number(draft.credit_usd);
    try {
      if (mode === "sandbox") {
        const plans = readSandboxPlans(localStorage.getItem(SANDBOX_PLANS_KEY));
        plans[id] = {
          configured: true,
          credit_usd: credit,
          credit_label: draft.credit_label,
          plan_type: draft.plan_type || "pay-as-you-go",
          reset_date: draft.reset_date || null,
          source: "demo_configured",
        };
        localStorage.setItem(SANDBOX_PLANS_KEY, JSON.stringify(plans));
      } else {
        const answer = await saveProviderCredit(SERVICE, id, {
          credit_usd: credit,
          credit_label: draft.credit_label,
          plan_type: draft.plan_type || "pay-as-you-go",
          reset_date: draft.reset_date,
        });
        if (!answer.ok) throw new Error(statusText(answer, "Plan save failed"));
      }
      setEditing(null);
      load();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : "Failed to save plan.");
    }
  };

  const header = (
    <div class="ti-head">
      <div>
        <h2 class="ti-title">🧠 TOKEN INTELLIGENCE ENGINE</h2>
        <div class="ti-sub">{SUBTITLE[mode]}</div>
        <div class="ti-desc">{DESCRIPTION[mode]}</div>
      </div>
      <div class="ti-right">
        <span class="ti-chip" style={{ color: chipColor }}>
          {chip}
        </span>
        <span class="ti-hint">{refreshed ? `REFRESHED ${pad2(refreshed.getHours())}:${pad2(refreshed.getMinutes())}` : "AWAITING REFRESH"}</span>
        <button type="button" class="ti-btn" onClick={load}>
          ↻ REFRESH
        </button>
      </div>
    </div>
  );

  let body: preact.JSX.Element;
  if (!loaded) {
    body = (
      <>
        {error ? <div class="ti-error">{error}</div> : null}
        <div class="ti-hint">{`Loading ${mode} runway intelligence...`}</div>
      </>
    );
  } else if (rows.length === 0) {
    body = (
      <div class="ti-empty">
        {error ? <div class="ti-error">{error}</div> : null}
        <div class="ti-title">{EMPTY_TITLE[mode]}</div>
        <div class="ti-desc">{EMPTY_TEXT[mode]}</div>
      </div>
    );
  } else {
    body = (
      <>
        <div class="ti-row-tools">
          {(["ALL", "API ONLY", "FRONTIER ONLY"] as Scope[]).map((s) => (
            <button key={s} type="button" class={`ti-btn${scope === s ? " on" : ""}`} onClick={() => setScope(s)}>
              {s}
            </button>
          ))}
          <span class="ti-chip" style={{ color: "#94A3B8" }} title={live ? BADGE_KEY_LIVE : BADGE_KEY_DEMO}>
            ⓘ BADGE KEY
          </span>
        </div>
        {error ? <div class="ti-error">{error}</div> : null}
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
            <b>{`${configured} / ${rows.length}`}</b>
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
        {active.map((r) => {
          const d = display(r.id);
          const plan = r.entry.plan;
          const e = r.primary;
          const percent = usedPercent(plan.credit_usd, e?.remaining_usd);
          const label = runwayLabel(e, plan.configured);
          const bal = balanceLine(plan.credit_usd, e?.remaining_usd);
          const pace = paceOf(e?.pace.direction);
          const open = expanded === r.id;
          const grants = r.entry.credit_grant_summary;
          return (
            <div key={r.id} data-provider={r.id}>
              <div
                class={`ti-prow${open ? " open" : ""}`}
                role="button"
                tabIndex={0}
                aria-expanded={open}
                onClick={() => setExpanded(open ? null : r.id)}
                onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && setExpanded(open ? null : r.id)}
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
                      <span
                        title={e.source === "api" ? "This row is currently led by API telemetry." : "This row is currently led by Zodovira/browser telemetry."}
                      >
                        {e.source === "api" ? "led by API" : "led by DOM"}
                      </span>
                    ) : null}
                    {plan.configured ? (
                      <span class="ti-chip" style={{ color: provenanceOf(plan.source).color }} title={provenanceOf(plan.source).explanation}>
                        {provenanceOf(plan.source).badge}
                      </span>
                    ) : null}
                    <span>
                      {plan.reset_date
                        ? `Reset ${new Date(`${plan.reset_date}T00:00:00`).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" })}`
                        : "Reset not configured"}
                    </span>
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
                  <div class="ti-card">
                    <div class="ti-head">
                      <div>
                        <div class="ti-k">PLAN &amp; CONFIGURATION</div>
                        <div class="ti-hint">{PLAN_SUBTITLE[mode]}</div>
                      </div>
                      <button type="button" class="ti-btn" disabled={mode === "showcase"} onClick={() => setEditing({ id: r.id, plan })}>
                        {mode === "showcase" ? "SHOWCASE LOCKED" : plan.configured ? "EDIT PLAN" : "CONFIGURE PLAN"}
                      </button>
                    </div>
                    <div class="ti-fields">
                      <div>
                        <div class="ti-k">Plan Type</div>
                        {planTypeText(plan.plan_type)}
                      </div>
                      <div>
                        <div class="ti-k">Prepaid API balance</div>
                        {plan.credit_usd !== null ? moneyText(plan.credit_usd) : "Not configured"}
                      </div>
                      <div>
                        <div class="ti-k">One-off credits</div>
                        {grants && grants.active_count > 0 ? `${moneyText(grants.active_face_value_usd)} · ${grants.active_count} active` : "None recorded"}
                      </div>
                      <div>
                        <div class="ti-k">Label</div>
                        {plan.credit_label || "Not configured"}
                      </div>
                      <div>
                        <div class="ti-k">Reset</div>
                        {plan.reset_date || "Provider-defined / not set"}
                      </div>
                    </div>
                  </div>
                  <div class="ti-sources">
                    {sources.map((s) => (
                      <SourcePanel key={s} e={r.entry[s]} source={s} live={live} provider={r.id} spending={s === "api" ? series.api : series.frontier} />
                    ))}
                  </div>
                </div>
              ) : null}
            </div>
          );
        })}
        {quiet.length ? (
          <div class="ti-quiet">
            <span>QUIET PROVIDERS · NO TELEMETRY IN SCOPE · NO CONFIGURED PLAN</span>
            {quiet.map((r) => {
              const d = display(r.id);
              return (
                <button
                  key={r.id}
                  type="button"
                  class="ti-btn"
                  data-quiet={r.id}
                  disabled={mode === "showcase"}
                  title={mode === "showcase" ? "Showcase plans are read-only." : `Configure a plan for ${d.name} to enable runway forecasting.`}
                  onClick={() => setEditing({ id: r.id, plan: EMPTY_PLAN })}
                >
                  <span style={{ color: d.color }}>● </span>
                  {d.name}
                  {mode === "showcase" ? "" : " CONFIGURE"}
                </button>
              );
            })}
          </div>
        ) : null}
      </>
    );
  }

  return (
    <div class="ti-shell" data-scope={projectScope.mode} data-mode={mode}>
      <style>{TOKEN_INTELLIGENCE_CSS}</style>
      {header}
      {body}
      {editing ? (
        <PlanEditor
          provider={editing.id}
          name={display(editing.id).name}
          plan={editing.plan}
          appMode={mode}
          grants={grantClient}
          onCancel={() => setEditing(null)}
          onSave={(draft) => savePlan(editing.id, draft)}
        />
      ) : null}
    </div>
  );
}
