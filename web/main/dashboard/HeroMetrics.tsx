// The Dashboard's hero block: the "API COCKPIT" gauges of verified API
// telemetry and the "FRONTIER COCKPIT" of browser-observed usage, with the
// user's choices of gauges, cards, slots, scope and plans kept in local
// storage. The detached hero mirror shows the API gauges alone.
import { useEffect, useMemo, useState } from "preact/hooks";
import { PROVIDER_REGISTRY, providerDisplay } from "../../runtime/index";
import {
  API_GAUGES,
  DEFAULT_API_METRICS,
  DEFAULT_FRONTIER_METRICS,
  FRONTIER_CARDS,
  HERO_KEYS,
  activeProjects,
  apiScopeBadge,
  drillScope,
  apiSourceLine,
  nextToAdd,
  normalizeIdList,
  normalizeSlots,
  normalizeSpotlight,
  type GaugeDef,
  type GaugeId,
} from "./hero-metrics";
import { buildFrontierRunwayModel, type FrontierRunwayModel, type MetricId } from "./runway";
import { readPlanStore, writePlanStore, type FrontierPlanConfig, type PlanStore } from "./plans";
import { Gauge } from "./Gauge";
import { FrontierCockpit, type FrontierIdentity } from "./FrontierCockpit";
import { PlanEditor } from "./PlanEditor";
import { readStoredJson, useStoredChoice, writeStoredJson } from "./useStored";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";
import { memo } from "preact/compat";

export interface HeroScope {
  dashboardScope: string;
  setDashboardScope(scope: string): void;
  scopeMode: string;
  setScopeMode(mode: string): void;
  selectedProviderIds: string[];
  setSelectedProviderIds(ids: string[]): void;
  providerLock: boolean;
  setProviderLock(locked: boolean): void;
}

export interface HeroMetricsProps {
  appMode: string;
  liveRPM: number | null;
  liveTPM: number | null;
  liveLatency: number | null;
  liveThreat: number;
  totalRequests: number | null;
  totalSpend: number | null;
  totalSpendPartial?: boolean;
  dailySpend: number | null;
  dailySpendPartial?: boolean;
  monthSpend: number | null;
  monthSpendPartial?: boolean;
  budgetLimit?: unknown;
  liveTelemetryMeta?: unknown;
  frontierLimits?: unknown;
  frontierStats?: unknown;
  currentFrontierIdentity?: FrontierIdentity | null;
  projects?: Record<string, unknown> | null;
  onDrillIn?(target: Json): void;
  scope?: HeroScope;
  detached?: boolean;
  motion?: boolean;
  // A pending request for the plan editor from elsewhere in the window.
  frontierPlansRequested?: boolean;
  onFrontierPlansTaken?(): void;
}

const GAUGE_IDS = API_GAUGES.map((g) => g.id);
const CARD_IDS = FRONTIER_CARDS.map((c) => c.id);
const lastModelKey = (mode: string) => `vexa-frontier-last-models-${mode}`;

function normalizeWindowScope(stored: unknown): Record<string, string> {
  return Object.fromEntries(Object.entries(obj(stored)).filter(([, v]) => typeof v === "string")) as Record<string, string>;
}

// Memoised: its figures move with the records and the choices kept here,
// not with the root's timed redraws.
export const HeroMetrics = memo(function HeroMetrics(props: HeroMetricsProps) {
  const { appMode } = props;
  const live = appMode === "live";
  const showcase = appMode === "showcase";
  const [apiIds, setApiIds] = useStoredChoice<GaugeId[]>(HERO_KEYS.apiMetrics, (s) => normalizeIdList(s, GAUGE_IDS, DEFAULT_API_METRICS));
  const [apiSlots, setApiSlots] = useStoredChoice(HERO_KEYS.apiSlots, normalizeSlots);
  const [cardIds, setCardIds] = useStoredChoice<MetricId[]>(HERO_KEYS.frontierMetrics, (s) => normalizeIdList(s, CARD_IDS, DEFAULT_FRONTIER_METRICS));
  const [cardSlots, setCardSlots] = useStoredChoice(HERO_KEYS.frontierSlots, normalizeSlots);
  const [ping, setPing] = useStoredChoice(HERO_KEYS.ping, (s) => s !== false);
  const [spotlight, setSpotlight] = useStoredChoice(HERO_KEYS.spotlight, normalizeSpotlight);
  const [windowScope, setWindowScope] = useStoredChoice(HERO_KEYS.windowScope, normalizeWindowScope);
  const [plans, setPlans] = useState<PlanStore>(() => readPlanStore(appMode, localStorage));
  const [editor, setEditor] = useState<{ provider: string | null } | null>(null);
  const [focus, setFocus] = useState<string | null>(null);
  const [target, setTarget] = useState<string | null>(null);
  const [lastModels, setLastModels] = useState<Record<string, { id: string; at: string }>>(
    () => obj(readStoredJson(lastModelKey(appMode))) as Record<string, { id: string; at: string }>,
  );

  useEffect(() => setPlans(readPlanStore(appMode, localStorage)), [appMode]);

  // Another part of the main window asks for the plan editor.
  useEffect(() => {
    if (props.detached) return undefined;
    const open = () => {
      if (appMode !== "showcase") setEditor({ provider: null });
    };
    window.addEventListener("open-frontier-plans", open);
    return () => window.removeEventListener("open-frontier-plans", open);
  }, [appMode, props.detached]);
  const plansRequested = props.frontierPlansRequested === true && !props.detached;
  useEffect(() => {
    if (!plansRequested) return;
    if (appMode !== "showcase") setEditor({ provider: null });
    props.onFrontierPlansTaken?.();
  }, [plansRequested]);

  // An exact model in use in the browser is remembered for its provider and mode.
  const identity = props.currentFrontierIdentity ?? null;
  useEffect(() => {
    if (!identity || identity.status !== "active" || identity.source !== "frontier" || !identity.model || !identity.provider) return;
    const next = { ...lastModels, [identity.provider]: { id: identity.model, at: new Date().toISOString() } };
    setLastModels(next);
    writeStoredJson(lastModelKey(appMode), next);
  }, [identity?.status, identity?.model, identity?.provider]);

  const scope = props.scope;
  const projects = activeProjects(props.projects);
  const scopedProject = scope && scope.dashboardScope !== "global" ? (projects.find(([name]) => name === scope.dashboardScope) ?? null) : null;
  const selected = scope?.selectedProviderIds ?? ["ALL"];

  const frontierStats = props.frontierStats;
  const now = new Date();
  const modelFor = (providers: readonly string[] | null, preferred: string | null): FrontierRunwayModel =>
    buildFrontierRunwayModel({ limits: props.frontierLimits, stats: frontierStats, scope: providers ?? ["ALL"], plans, preferredWindow: preferred, now });
  const cardsProvider = focus ?? target ?? editor?.provider ?? null;
  const statsKey = JSON.stringify([frontierStats, props.frontierLimits, plans, windowScope, cardsProvider, spotlight]);
  const models = useMemo(() => {
    const cache = new Map<string, FrontierRunwayModel>();
    const forProvider = (p: string) => {
      if (!cache.has(p)) cache.set(p, modelFor([p], windowScope[p] ?? null));
      return cache.get(p) as FrontierRunwayModel;
    };
    const spot = spotlight.filter((p): p is string => !!p);
    const cards = cardsProvider ? modelFor([cardsProvider], windowScope[cardsProvider] ?? null) : modelFor(spot.length > 0 ? spot : ["ALL"], null);
    return { cards, forProvider };
  }, [statsKey]);

  const drill = (t: Json) => {
    if (!props.onDrillIn) return;
    props.onDrillIn({
      ...t,
      ...drillScope(scope?.dashboardScope ?? "global", scopedProject),
      ...(t.type === "frontier" ? { frontierModel: models.cards } : {}),
    });
  };

  const values: Record<GaugeId, [number | null, boolean]> = {
    daily_spend: [props.dailySpend, props.dailySpendPartial === true],
    monthly_spend: [props.monthSpend, props.monthSpendPartial === true],
    api_calls: [props.totalRequests, false],
    tpm: [props.liveTPM, false],
    threat: [props.liveThreat, false],
    rpm: [props.liveRPM, false],
    latency: [props.liveLatency, false],
  };
  const shownGauges = apiIds.slice(0, apiSlots);
  const gaugeSize = shownGauges.length > 4 ? 130 : 150;
  const addableGauge = nextToAdd(shownGauges, GAUGE_IDS, apiSlots);
  const source = apiSourceLine(appMode, props.liveTelemetryMeta);
  const gauges = (
    <div class="hero-gauges">
      {shownGauges.map((id) => {
        const def = API_GAUGES.find((g) => g.id === id) as GaugeDef;
        const [value, partial] = values[id];
        return (
          <Gauge
            key={id}
            def={def}
            value={value}
            partial={partial}
            size={gaugeSize}
            onClick={() => drill({ type: "api", metric: id, def, value })}
            onRemove={!props.detached && shownGauges.length > 3 ? () => setApiIds(apiIds.filter((g) => g !== id)) : undefined}
          />
        );
      })}
    </div>
  );
  if (props.detached) return <div class="hero-metrics detached">{gauges}</div>;

  const chooseProvider = (id: string) => {
    if (!scope) return;
    scope.setScopeMode("providers");
    scope.setDashboardScope("global");
    scope.setProviderLock(false);
    scope.setSelectedProviderIds([id]);
  };
  const chooseProject = (name: string | null) => {
    if (!scope) return;
    scope.setScopeMode("projects");
    scope.setProviderLock(true);
    if (name === null) {
      scope.setDashboardScope("global");
      scope.setSelectedProviderIds([...new Set(projects.flatMap(([, providers]) => providers))]);
    } else {
      const project = projects.find(([n]) => n === name);
      scope.setDashboardScope(name);
      scope.setSelectedProviderIds(project ? project[1] : []);
    }
  };
  const lockedProviders = scope?.providerLock ? selected : [];

  return (
    <div class="hero-metrics">
      <section class="hero-panel api-cockpit" data-testid="api-cockpit">
        <header class="hero-head">
          <h3>API COCKPIT</h3>
          <span class="hero-badge">
            {apiScopeBadge({ live, scopedProjectActive: scopedProject !== null, scopeMode: scope?.scopeMode ?? "providers", selectedProviderIds: selected })}
          </span>
          <span class="hero-slots">
            {[3, 4, 5].map((n) => (
              <button
                key={n}
                type="button"
                class={n === apiSlots ? "active" : ""}
                onClick={() => {
                  setApiSlots(n);
                  if (apiIds.length > n) setApiIds(apiIds.slice(0, n));
                }}
              >
                {n}
              </button>
            ))}
            {addableGauge ? (
              <button type="button" onClick={() => setApiIds([...shownGauges, addableGauge])}>
                + ADD
              </button>
            ) : null}
          </span>
        </header>
        <div class="hero-scope" role="group" aria-label="Provider scope">
          <button
            type="button"
            data-scope="ALL"
            class={scope?.scopeMode === "providers" && selected.includes("ALL") ? "active" : ""}
            onClick={() => chooseProvider("ALL")}
          >
            ◉ ALL
          </button>
          {Object.keys(PROVIDER_REGISTRY).map((key) => {
            const d = providerDisplay(key);
            const on = selected.includes(key);
            const locked = lockedProviders.includes(key);
            return (
              <button
                key={key}
                type="button"
                data-scope={key}
                class={`${on && scope?.scopeMode === "providers" ? "active" : ""}${locked ? " locked" : ""}${scope?.providerLock && !locked ? " faded" : ""}`}
                style={{ borderColor: on || locked ? d.color : undefined, borderStyle: locked ? "dashed" : undefined }}
                onClick={() => chooseProvider(key)}
              >
                {d.name}
              </button>
            );
          })}
        </div>
        {projects.length > 0 ? (
          <div class="hero-scope" role="group" aria-label="Project scope">
            <button
              type="button"
              class={scope?.scopeMode === "projects" && scope.dashboardScope === "global" ? "active" : ""}
              onClick={() => chooseProject(null)}
            >
              ⊕ ALL
            </button>
            {projects.map(([name, , color]) => (
              <button
                key={name}
                type="button"
                class={scope?.dashboardScope === name ? "active" : ""}
                style={{ borderColor: color ?? undefined }}
                onClick={() => chooseProject(name)}
              >
                {name}
              </button>
            ))}
          </div>
        ) : null}
        {gauges}
        <div class="hero-source" data-testid="api-source" title={source.detail}>
          <span>{source.prefix}</span>
          <b>{source.label}</b>
          <small>{source.detail}</small>
        </div>
      </section>
      {(scope?.scopeMode ?? "providers") === "providers" ? (
        <FrontierCockpit
          appMode={appMode}
          stats={frontierStats}
          plans={plans}
          models={models}
          metricIds={cardIds}
          setMetricIds={setCardIds}
          slots={cardSlots}
          setSlots={setCardSlots}
          ping={ping}
          setPing={setPing}
          spotlight={spotlight}
          setSpotlight={setSpotlight}
          setPreferredWindow={(p, key) => setWindowScope({ ...windowScope, [p]: key })}
          focus={focus}
          setFocus={setFocus}
          target={target}
          setTarget={setTarget}
          identity={identity}
          lastModels={lastModels}
          scopeActivity={scopeActivity(frontierStats, scopedProject ? scopedProject[1] : null)}
          motion={props.motion !== false}
          onOpenPlan={(p) => {
            if (!showcase) setEditor({ provider: p });
          }}
          onDrillIn={drill}
        />
      ) : null}
      {editor && !showcase ? (
        <PlanEditor
          currentConfig={editor.provider ? (plans[editor.provider] ?? null) : null}
          allPlanConfigs={plans}
          preSelectedProvider={editor.provider}
          onClose={() => setEditor(null)}
          onSave={(config: FrontierPlanConfig) => {
            const next = { ...plans, [config.provider]: config };
            setPlans(next);
            writePlanStore(appMode, next, localStorage);
            setEditor(null);
          }}
        />
      ) : null}
    </div>
  );
});

// The latest Zodovira activity of the scope: the statistics' own, or the
// latest of a project's providers.
function scopeActivity(stats: unknown, providers: string[] | null): string {
  const s = obj(stats);
  if (!providers) return typeof s.last_activity === "string" ? s.last_activity : "";
  return (
    providers
      .map((p) => obj(obj(s.providers)[p]).last_activity)
      .filter((v): v is string => typeof v === "string")
      .sort()
      .pop() ?? ""
  );
}
