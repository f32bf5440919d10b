// The Models view: every model the system knows, per provider, with what can
// honestly be said about it, switched on and off for the mode, or replaced
// across providers by a mission profile.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  createPollGate,
  getProviderStats,
  isObject,
  isLiveEligible,
  lookupModel,
  modelPresentation,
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
import { countsLine, matchesScopeFilter, modelCounts, observedRows, SCOPE_FILTERS, type ModelRow } from "./model-scopes";
import { ModelCard } from "./ModelCard";
import { MODELS_CSS } from "./styles";
import { sameJson } from "../../../runtime/json";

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

  // The cards shown and the filters' choices follow the rows and the filters
  // alone, not every redraw of the view.
  const shown = useMemo(() => {
    const q = search.trim().toLowerCase();
    return all
      .filter((r) => {
        if (provider !== "ALL" && r.providerKey !== provider) return false;
        if (tier !== "ALL" && r.tier !== tier) return false;
        if (cap !== "ALL" && !(r.caps ?? []).includes(cap)) return false;
        if (!matchesScopeFilter(r, scopeFilter)) return false;
        if (!q) return true;
        const pres = modelPresentation(r, { provider: r.providerKey });
        return [pres.primaryTitle, pres.secondaryLabel, r.observedLiveRawModel, r.catalogId, r.id, r.providerName].join(" ").toLowerCase().includes(q);
      })
      .sort((a, b) => sortModels(a as never, b as never, { sortBy: sort }));
  }, [all, provider, tier, cap, scopeFilter, search, sort]);

  const { counts, tiers, caps } = useMemo(
    () => ({
      counts: modelCounts(all),
      tiers: TIER_ORDER.filter((t) => all.some((r) => r.tier === t)),
      caps: [...new Set(all.flatMap((r) => r.caps ?? []))],
    }),
    [all],
  );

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
  // One callback for every card across redraws, calling the latest toggle.
  const latestToggle = useRef(toggle);
  latestToggle.current = toggle;
  const onToggle = useCallback((r: ModelRow) => latestToggle.current(r), []);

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
        {shown.map((r) => (
          <ModelCard
            key={r.id}
            row={r}
            appMode={appMode}
            selected={isOn(r)}
            observed={live ? telemetry[r.providerKey]?.models : undefined}
            onToggle={onToggle}
          />
        ))}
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
