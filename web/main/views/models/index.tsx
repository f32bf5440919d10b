// The Models view: every model the system knows, per provider, with what can
// honestly be said about it, switched on and off for the mode, or replaced
// across providers by a mission profile.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  createPollGate,
  getProviderStats,
  isObject,
  isLiveEligible,
  lookupModel,
  modelPresentation,
  modelPricing,
  PROVIDER_REGISTRY,
  providerEntries,
  SERVICE,
  sortModels,
  startVisiblePolling,
  toCatalogView,
} from "../../../runtime/index";
import { CAPABILITIES, MODEL_SELECTION_PROFILES, TIER_BADGES } from "../../limits/index";
import { modelsForProfile } from "../../../runtime/catalog/index";
import { OptionPicker } from "../../picker/OptionPicker";
import { OPTION_PICKER_CSS } from "../../picker/styles";
import { useProviderStore } from "../../core/provider-store-context";
import {
  contextBar,
  countsLine,
  liveLimit,
  liveTelemetry,
  matchesScopeFilter,
  modelCounts,
  observedRows,
  READINESS,
  readinessOf,
  SCOPE_FILTERS,
  SCOPES,
  scopeOf,
  selectionControl,
  statusLabels,
  syntheticTelemetry,
  type ModelRow,
} from "./model-scopes";
import { MODELS_CSS } from "./styles";
import { isFiniteNumber, sameJson } from "../../../runtime/json";

const HISTORY_STATUSES = ["legacy", "alias", "deprecated", "retired", "unavailable", "suspended", "restricted"];
const TIER_ORDER = ["flagship", "pro", "standard", "economy", "legacy"];
const SORTS = [
  { value: "default", label: "Capability / Family", meta: "CURATED" },
  { value: "model", label: "Model A-Z", meta: "MODEL" },
  { value: "provider", label: "Provider A-Z", meta: "PROVIDER" },
  { value: "recency", label: "Current / Newest", meta: "RECENCY" },
  { value: "ctx", label: "Largest Context", meta: "CTX" },
  { value: "cost-asc", label: "Lowest Known Cost", meta: "COST ↑" },
  { value: "cost-desc", label: "Highest Known Cost", meta: "COST ↓" },
];

type Telemetry = Record<string, { models?: Record<string, unknown> }>;

function catalogRows(history: boolean): ModelRow[] {
  const out: ModelRow[] = [];
  for (const [key, p] of Object.entries(PROVIDER_REGISTRY)) {
    for (const entry of providerEntries(key)) {
      if ((entry as { hidden?: boolean }).hidden) continue;
      if (!history && HISTORY_STATUSES.includes(entry.status)) continue;
      const view = toCatalogView(entry);
      out.push({
        ...view,
        catalogId: entry.id,
        providerKey: key,
        providerName: p.name,
        providerColor: p.color,
        providerIcon: p.icon,
        liveEligible: isLiveEligible(entry, key),
      });
    }
  }
  return out;
}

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

export function ModelsView({ appMode }: { appMode: string }) {
  const ctx = useProviderStore();
  const live = appMode === "live";
  const [telemetry, setTelemetry] = useState<Telemetry>({});
  const [history, setHistory] = useState(false);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState("default");
  const [layout, setLayout] = useState<"grid" | "list">("grid");
  const [provider, setProvider] = useState("ALL");
  const [tier, setTier] = useState("ALL");
  const [cap, setCap] = useState("ALL");
  const [scopeFilter, setScopeFilter] = useState("all");
  const [confirm, setConfirm] = useState<(typeof MODEL_SELECTION_PROFILES)[number] | null>(null);
  const [engaged, setEngaged] = useState<(typeof MODEL_SELECTION_PROFILES)[number] | null>(null);
  const order = useRef(createPollGate());

  useEffect(() => {
    order.current = createPollGate();
    let stopped = false;
    const poll = () => {
      const ticket = order.current.begin();
      void getProviderStats(SERVICE, live).then((answer) => {
        const body = answer.ok ? answer.value : null;
        if (stopped || !isObject(body)) return;
        // An answer the same as the last one redraws nothing.
        if (order.current.accept(ticket)) setTelemetry((was) => (sameJson(was, body) ? was : (body as Telemetry)));
      });
    };
    // A hidden window asks nothing; showing it asks at once.
    const stopPolling = startVisiblePolling({ fetchData: poll, pollMs: 8000 });
    return () => {
      stopped = true;
      stopPolling();
    };
  }, [appMode]);

  const all = useMemo(() => {
    const rows = catalogRows(history);
    if (!live) return rows;
    const ids = new Set(rows.map((r) => r.id));
    for (const [key, t] of Object.entries(telemetry)) {
      const p = PROVIDER_REGISTRY[key];
      if (!p || !t || !isObject(t.models)) continue;
      const observed = observedRows(
        {
          provider: { key, name: p.name, color: p.color, icon: p.icon },
          names: Object.keys(t.models),
          resolve: (name) => {
            const m = lookupModel(key, name);
            return m ? { id: m.id, status: m.status, liveEligible: isLiveEligible(m, key) } : null;
          },
        },
        ids,
      );
      for (const r of observed) ids.add(r.id);
      rows.push(...observed);
    }
    return rows;
  }, [history, telemetry, live]);

  const state = ctx?.snapshot.state;
  const store = ctx?.store;
  const isOn = (r: ModelRow) => {
    const on = !!state && state.activeProviders.includes(r.providerKey) && (state.activeModels[r.providerKey] ?? []).includes(r.name);
    return live ? on && r.liveEligible && !r.observedLiveRaw : on;
  };

  const shown = all
    .filter((r) => {
      if (provider !== "ALL" && r.providerKey !== provider) return false;
      if (tier !== "ALL" && r.tier !== tier) return false;
      if (cap !== "ALL" && !(r.caps ?? []).includes(cap)) return false;
      if (!matchesScopeFilter(r, scopeFilter)) return false;
      const q = search.trim().toLowerCase();
      if (!q) return true;
      const pres = modelPresentation(r, { provider: r.providerKey });
      return [pres.primaryTitle, pres.secondaryLabel, r.observedLiveRawModel, r.catalogId, r.id, r.providerName].join(" ").toLowerCase().includes(q);
    })
    .sort((a, b) => sortModels(a as never, b as never, { sortBy: sort }));

  const counts = modelCounts(all);
  const tiers = TIER_ORDER.filter((t) => all.some((r) => r.tier === t));
  const caps = [...new Set(all.flatMap((r) => r.caps ?? []))];

  const engage = (profile: (typeof MODEL_SELECTION_PROFILES)[number]) => {
    const models: Record<string, string[]> = {};
    for (const key of Object.keys(PROVIDER_REGISTRY)) {
      const picked = profile.id === "broadside" ? catalogRows(true).filter((r) => r.providerKey === key) : modelsForProfile(key, profile.id);
      if (picked.length) models[key] = picked.map((m) => m.name);
    }
    store?.bulkSetModels({ ...(state?.activeModels ?? {}), ...models }, [...new Set([...(state?.activeProviders ?? []), ...Object.keys(models)])]);
    setEngaged(profile);
    setConfirm(null);
  };

  const toggle = (r: ModelRow) => {
    if (!store || !state) return;
    if (!state.activeProviders.includes(r.providerKey)) store.toggleProvider(r.providerKey);
    store.toggleModel(r.providerKey, r.name);
    setEngaged(null);
  };

  return (
    <div class="mm-shell" data-view="models">
      <style>{MODELS_CSS + OPTION_PICKER_CSS}</style>
      <div class="mm-head">
        <div>
          <h2 class="mm-title">MODEL INTELLIGENCE HUB</h2>
          <div class="mm-sub" data-subtitle>
            {`${counts.cataloged} cataloged · ${counts.live} Live-enabled · ${Object.keys(PROVIDER_REGISTRY).length} providers`}
            {engaged ? ` · ${engaged.icon} ${engaged.label}` : ""}
          </div>
          <div class="mm-sub">{countsLine(counts)}</div>
        </div>
        <div class="mm-tools">
          <label class="mm-btn" title="Include legacy, retired, restricted and UI alias records. These do not establish current API access.">
            <input type="checkbox" checked={history} onChange={() => setHistory(!history)} /> History &amp; aliases
          </label>
          <input type="search" placeholder="Search models or providers..." value={search} onInput={(e) => setSearch((e.target as HTMLInputElement).value)} />
          <OptionPicker
            value={sort}
            onChange={setSort}
            options={SORTS}
            heading="Model Sort"
            placeholder="Sort models"
            placeholderSubtext="Choose ordering"
            showSearch={false}
            compact
          />
          <button type="button" class={`mm-btn${layout === "grid" ? " on" : ""}`} onClick={() => setLayout("grid")}>
            ◫
          </button>
          <button type="button" class={`mm-btn${layout === "list" ? " on" : ""}`} onClick={() => setLayout("list")}>
            ☰
          </button>
        </div>
      </div>
      <div class="mm-profiles">
        <span class="mm-dim">MISSION PROFILES</span>
        {MODEL_SELECTION_PROFILES.map((p) => (
          <button key={p.id} type="button" class="mm-btn" style={{ borderColor: p.color }} onClick={() => setConfirm(p)}>
            {p.icon} {p.label}
          </button>
        ))}
      </div>
      <div class="mm-filters">
        <div class="mm-filter">
          <span>Provider:</span>
          {["ALL", ...Object.keys(PROVIDER_REGISTRY)].map((k) => (
            <button key={k} type="button" class={`mm-btn${provider === k ? " on" : ""}`} onClick={() => setProvider(k)}>
              {k === "ALL" ? "ALL" : `${PROVIDER_REGISTRY[k].icon} ${PROVIDER_REGISTRY[k].name}`}
            </button>
          ))}
        </div>
        <div class="mm-filter">
          <span>Tier:</span>
          {["ALL", ...tiers].map((t) => (
            <button key={t} type="button" class={`mm-btn${tier === t ? " on" : ""}`} onClick={() => setTier(t)}>
              {t === "ALL" ? "ALL" : ((TIER_BADGES as Record<string, { label: string }>)[t]?.label ?? t.toUpperCase())}
            </button>
          ))}
        </div>
        <div class="mm-filter">
          <span>Capability:</span>
          {["ALL", ...caps].map((c) => (
            <button key={c} type="button" class={`mm-btn${cap === c ? " on" : ""}`} onClick={() => setCap(c)}>
              {c === "ALL" ? "ALL" : ((CAPABILITIES as Record<string, { label: string; icon: string }>)[c]?.label ?? c)}
            </button>
          ))}
        </div>
        <div class="mm-filter">
          <span>Scope:</span>
          {SCOPE_FILTERS.map((s) => (
            <button key={s.value} type="button" class={`mm-btn${scopeFilter === s.value ? " on" : ""}`} onClick={() => setScopeFilter(s.value)}>
              {s.label.toUpperCase()}
            </button>
          ))}
        </div>
      </div>
      {shown.length === 0 ? <div class="mm-empty">No models match your filters. Try broadening your search.</div> : null}
      <div class={`mm-grid${layout === "list" ? " list" : ""}`}>
        {shown.map((r) => {
          const scope = scopeOf(r);
          const pres = modelPresentation(r, { provider: r.providerKey });
          const labels = statusLabels(r, appMode);
          const control = selectionControl(r, appMode);
          const code = readinessOf(r);
          const readiness = READINESS[code];
          const hasToggle = !r.observedLiveRaw && r.status === "current" && control.kind === "toggle";
          const on = hasToggle && isOn(r);
          const limit = liveLimit(r);
          const telemetryOf = live ? liveTelemetry(r, telemetry[r.providerKey]?.models) : syntheticTelemetry(r.providerKey, r.name);
          const bar = contextBar(r.ctx);
          const price = modelPricing(r.providerKey, r.name);
          const classes = [
            "mm-card",
            on
              ? `active ${live ? "live-enabled" : "mode-selected"}`
              : hasToggle
                ? `inactive ${live ? "live-available" : "mode-selectable"}`
                : "cataloged not-live",
          ];
          if (r.observedLiveRaw) classes.push("observed-raw");
          const tierBadge = (TIER_BADGES as Record<string, { label: string; text: string }>)[r.tier] ?? TIER_BADGES.legacy;
          return (
            <div key={r.id} class={classes.join(" ")} data-model={r.id}>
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
                <button type="button" class={`mm-toggle${on ? "" : " off"}`} title={control.tooltip} aria-pressed={on} onClick={() => toggle(r)}>
                  {control.label} {on ? "ON" : "OFF"}
                </button>
              ) : (
                <span class="mm-pill" title={control.tooltip || limit.tooltip || SCOPES[scope].description}>
                  {control.label}
                </span>
              )}
            </div>
          );
        })}
      </div>
      {confirm ? (
        <div class="mm-confirm-back" role="dialog" aria-modal="true">
          <div class="mm-confirm">
            <b>{`Engage ${confirm.label}?`}</b>
            <span>{confirm.description}</span>
            <span class="mm-dim">This will replace your current model selection across all providers.</span>
            <div class="mm-row">
              <button type="button" class="mm-btn" onClick={() => setConfirm(null)}>
                Cancel
              </button>
              <button type="button" class="mm-btn on" onClick={() => engage(confirm)}>
                ⚡ ENGAGE
              </button>
            </div>
          </div>
        </div>
      ) : null}
    </div>
  );
}
