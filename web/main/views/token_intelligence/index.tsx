// Token Intelligence, inside the Burn Rate view: per provider and source the
// runway of the configured balance with its confidence, the plan editor and
// the one-off credits. Live reads the service's forecasts; the demonstration
// modes build the same record from their own payload.
import { memo } from "preact/compat";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { useCockpitProjectScope } from "../../../modules/useCockpitProjectScope/index";
import { startVisiblePolling } from "../../../runtime/index";
import { createPollGate, type ViewSlices } from "../../shared";
import { demoRunway, saveSandboxPlan } from "./demo-runway";
import { PlanEditor, type PlanDraft } from "./PlanEditor";
import { display } from "./provider-display";
import { QuietProviders } from "./QuietProviders";
import { EMPTY_PLAN, type ProviderPlan, type RunwayPayload } from "./runway-local";
import { fetchLiveRunway, grantClient, saveLivePlan, type SpendingSeries } from "./runway-service";
import { runwaySummary } from "./runway-summary";
import { providerRows, scopeSources, type Scope } from "./runway-texts";
import { RunwayHeader } from "./RunwayHeader";
import { RunwayRow } from "./RunwayRow";
import { TOKEN_INTELLIGENCE_CSS } from "./styles";
import { SummaryCards } from "./SummaryCards";
import { BADGE_KEY_DEMO, BADGE_KEY_LIVE, EMPTY_TEXT, EMPTY_TITLE } from "./view-texts";

type TokenIntelligenceProps = Partial<Pick<ViewSlices, "data">> & { appMode?: string };

const modeOf = (props: TokenIntelligenceProps): string => props.appMode ?? props.data?.appMode ?? "live";

// Memoised on the mode: it reads nothing else of the main window's records
// and keeps its own answers, so the window's demo ticks and clock redraws
// leave it alone; its project scope and its own state still redraw it.
export default memo(TokenIntelligence, (before, after) => modeOf(before) === modeOf(after));

function TokenIntelligence(props: TokenIntelligenceProps) {
  const { scope: projectScope } = useCockpitProjectScope();
  const mode = modeOf(props);
  const live = mode === "live";
  const [payload, setPayload] = useState<RunwayPayload | null>(null);
  const [series, setSeries] = useState<SpendingSeries>({ api: [], frontier: [] });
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
    const work: Promise<[RunwayPayload, SpendingSeries]> = live ? fetchLiveRunway() : Promise.resolve().then(() => demoRunway(mode, now));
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

  const savePlan = async (id: string, draft: PlanDraft) => {
    // An emptied balance field is no balance, never $0.
    const credit = draft.credit_usd.trim() === "" ? null : Number(draft.credit_usd);
    try {
      if (mode === "sandbox") saveSandboxPlan(id, draft, credit);
      else await saveLivePlan(id, draft, credit);
      setEditing(null);
      load();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : "Failed to save plan.");
    }
  };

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
        <SummaryCards summary={runwaySummary(rows, scope)} providers={rows.length} mode={mode} live={live} />
        {active.map((r) => {
          const open = expanded === r.id;
          return (
            <RunwayRow
              key={r.id}
              r={r}
              open={open}
              mode={mode}
              live={live}
              sources={sources}
              series={series}
              onToggle={() => setExpanded(open ? null : r.id)}
              onEdit={(plan) => setEditing({ id: r.id, plan })}
            />
          );
        })}
        {quiet.length ? <QuietProviders quiet={quiet} mode={mode} onConfigure={(id) => setEditing({ id, plan: EMPTY_PLAN })} /> : null}
      </>
    );
  }

  return (
    <div class="ti-shell" data-scope={projectScope.mode} data-mode={mode}>
      <style>{TOKEN_INTELLIGENCE_CSS}</style>
      <RunwayHeader mode={mode} refreshed={refreshed} onRefresh={load} />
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
