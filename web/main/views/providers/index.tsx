// The Providers view: every registry provider grouped by tier, with its
// activation, models, budget and warning, the key save and the collector
// actions. Changes go to the provider-state store every page shares.
import { useRef, useState } from "preact/hooks";
import { API_BASE, PROVIDER_REGISTRY, PROXY_CAPTURE, liveModels } from "../../../runtime/index";
import { registryTiers } from "../../limits/index";
import type { ProviderStateStore, ProviderStoreSnapshot } from "../../limits/index";
import type { SettingsRecord } from "../../settings/settings-record";
import { ApiKeyPanel, proxySnippet } from "../../setup/index";
import type { CollectorReadout } from "./collector-readout";
import { INTEGRATION_ORDER, INTEGRATION_LABELS, nextProviderLimits, providerIntegrationStatus, providerSelectableInMode } from "./integration-status";
import { providerAuthStatus } from "./provider-auth";
import { asObject, numberOr, type JsonObject as Row } from "../../../runtime/json";
import { PROVIDER_STYLES } from "./styles";
import type { VaultState } from "./useVault";

export interface ProvidersViewProps {
  appMode: string;
  settings: SettingsRecord;
  providerStats: Row;
  backgroundStatus: unknown;
  vault: VaultState;
  store: ProviderStateStore | null;
  snapshot: ProviderStoreSnapshot | null;
  navigate(view: string): void;
  saveLimitSettings(changes: unknown): Promise<SettingsRecord | null>;
  selectForAnalysis(provider: string): void;
  selectForBurn(provider: string): void;
}

function diagnosticOf(readout: CollectorReadout) {
  return { busy: readout.busy, message: readout.message, detail: readout.detail, ...(readout.delta ?? {}) };
}

function shortTime(iso: unknown): string {
  if (typeof iso !== "string") return "";
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

export function ProvidersView(props: ProvidersViewProps) {
  const { appMode, vault, store, snapshot } = props;
  const live = appMode === "live";
  const [expanded, setExpanded] = useState<string | null>(null);
  // The last limits asked for per provider: an edit made while the previous
  // one is still being saved builds on it, not on the store's older copy.
  const asked = useRef<Record<string, { limit: number; warning: number }>>({});
  // Limit saves go one after another: two at once would name the same
  // limits revision and the second would be refused as a conflict.
  const saving = useRef<Promise<unknown>>(Promise.resolve());
  // The newest settings record: a queued save builds its policy on what the
  // save before it stored, not on the record of the render that queued it.
  const settingsRef = useRef(props.settings);
  settingsRef.current = props.settings;
  const state = snapshot?.state;
  const api = asObject(asObject(props.backgroundStatus).api);
  const proxy = asObject(asObject(props.backgroundStatus).proxy);
  const settingsMasked = asObject(props.settings.api_keys_masked) as Record<string, string>;
  const masked = live ? settingsMasked : vault.maskedKeys;
  const providers = Object.keys(PROVIDER_REGISTRY);

  const statusOf = (p: string) => {
    const collector = asObject(asObject(api.providers)[p]);
    const proxyRecord = asObject(asObject(proxy.providers)[p]);
    const configured = Boolean(masked[p]) || (live && String(collector.key_source ?? "").toUpperCase() === "ENV");
    const deviceAuth = live && providerAuthStatus(p, props.backgroundStatus)?.isGoogleVertexActive === true;
    const rows = live ? numberOr(collector.stored_rows, 0) || numberOr(proxyRecord.observed_rows, 0) : 0;
    const last = shortTime(proxyRecord.last_proxy_at) || shortTime(collector.last_ingest_at);
    return providerIntegrationStatus(p, appMode, state?.activeProviders.includes(p) ?? false, configured, deviceAuth, rows, last);
  };

  const counts = new Map<string, number>();
  for (const p of providers) counts.set(statusOf(p).state, (counts.get(statusOf(p).state) ?? 0) + 1);
  let subtitle = `${state?.activeProviders.length ?? 0} ACTIVE`;
  for (const s of INTEGRATION_ORDER) if (counts.get(s)) subtitle += ` · ${counts.get(s)} ${INTEGRATION_LABELS[s][0]}`;
  if (!live) subtitle += ` · ${appMode.toUpperCase()} DEMO STORE`;
  subtitle += " · CHANGES SYNC ACROSS ALL PAGES";

  const syncLimit = async (p: string, limits: { limit: number; warning: number }) => {
    if (!live || p === "global") return;
    const base = settingsRef.current;
    const policy = asObject(base.enforced_limits_v1);
    const providerNodes = asObject(policy.providers);
    const previous = asObject(asObject(asObject(providerNodes[p]).budget).monthly);
    const monthly = {
      ...previous,
      enabled: previous.enabled === true,
      limit: Math.max(0, limits.limit),
      warning: Math.max(0, Math.min(limits.warning, limits.limit)),
    };
    const node = asObject(providerNodes[p]);
    // The revision of the record the policy was built on: a newer one
    // stored meanwhile is a conflict, never silently overwritten.
    const saved = await props.saveLimitSettings({
      enforced_limits_v1: { ...policy, providers: { ...providerNodes, [p]: { ...node, budget: { ...asObject(node.budget), monthly } } } },
      ...(base.limits_revision === undefined ? {} : { expected_limits_revision: base.limits_revision }),
    });
    if (saved) settingsRef.current = saved;
  };

  const changeLimit = async (p: string, field: "limit" | "warning", value: number) => {
    const stored = asObject(state?.limits[p]);
    const current = asked.current[p] ?? { limit: numberOr(stored.limit, 0), warning: numberOr(stored.warning, 0) };
    const next = nextProviderLimits(current, field, value);
    asked.current[p] = next;
    const run = saving.current.then(() => syncLimit(p, next));
    saving.current = run.catch(() => undefined);
    try {
      await run;
    } catch {
      // The service refused the limits: the store keeps what it had.
      if (asked.current[p] === next) delete asked.current[p];
      return;
    }
    store?.updateLimit(p, { limit: next.limit, warning: next.warning });
    if (asked.current[p] === next) delete asked.current[p];
  };

  // Where a saved key came from: the service's key source in live, else the
  // vault; in the demo modes the mode's own store.
  const keySource = (p: string): string => {
    if (!masked[p] && !(live && typeof asObject(asObject(api.providers)[p]).key_source === "string")) return "";
    if (!live) return "local";
    const source = asObject(asObject(api.providers)[p]).key_source;
    return typeof source === "string" && source ? source.toLowerCase() : "vault";
  };

  // A refused save leaves the store untouched; the panel keeps the draft.
  // A draft this short is no key: sent as it is, an empty one would remove
  // the saved key while the page reports success.
  const saveKey = async (p: string, key: string): Promise<boolean> => {
    const trimmed = key.trim();
    if (trimmed.length <= 5) return false;
    const ok = await vault.persistProviderKey(p, trimmed);
    if (ok) store?.recordSavedKey(p, trimmed);
    return ok;
  };

  return (
    <div class="providers-view">
      <style>{PROVIDER_STYLES}</style>
      <header class="view-header">
        <h2>PROVIDER REGISTRY</h2>
        <p class="providers-subtitle">{subtitle}</p>
        <div class="providers-nav">
          <button type="button" onClick={() => props.navigate("dashboard")}>
            → DASHBOARD
          </button>
          <button type="button" onClick={() => props.navigate("analysis")}>
            → ANALYSIS
          </button>
          <button type="button" onClick={() => props.navigate("limits")}>
            → LIMITS
          </button>
        </div>
      </header>
      {registryTiers().map((tier) => (
        <section class="providers-tier" key={tier}>
          <h3>{`${tier.toUpperCase()} MODELS`}</h3>
          <div class="providers-grid">
            {providers
              .filter((p) => PROVIDER_REGISTRY[p].tier === tier)
              .map((p) => {
                const meta = PROVIDER_REGISTRY[p];
                const selectable = providerSelectableInMode(appMode, p);
                const active = state?.activeProviders.includes(p) ?? false;
                const status = statusOf(p);
                const activeModels = state?.activeModels[p] ?? [];
                const stats = asObject(props.providerStats[p]);
                const cost = numberOr(stats.cost, 0);
                const open = expanded === p;
                const limits = asObject(state?.limits[p]);
                const eligible = live ? liveModels(p).map((m) => m.name) : null;
                const collector = asObject(asObject(api.providers)[p]);
                const readout = vault.readouts[p];
                const capability = PROXY_CAPTURE[p];
                const tile = active ? meta.color : status.supported ? `${meta.color}66` : "#475569";
                return (
                  <article class="provider-card" data-provider={p} key={p} style={{ borderColor: active ? meta.color : undefined }}>
                    <div class="provider-card-head">
                      <span class="provider-icon" style={{ background: tile }}>
                        {meta.icon}
                      </span>
                      <div>
                        <strong>{meta.name}</strong>
                        <div class="provider-meta">
                          {`${tier}  ·  ${meta.models.length} models`}
                          {active ? ` · ${activeModels.length} selected` : ""}
                          {selectable ? (
                            <span style={{ color: status.color }} title={status.detail}>
                              {`  ·  ${status.label}`}
                            </span>
                          ) : null}
                        </div>
                        {active && cost > 0 ? (
                          <div class="provider-spend">{`$${cost.toFixed(4)} spent  ·  ${Math.round(numberOr(stats.tokens, 0) / 1000)}k tokens`}</div>
                        ) : null}
                      </div>
                      <button
                        type="button"
                        class="provider-caret"
                        aria-label={`${open ? "Collapse" : "Expand"} ${meta.name}`}
                        onClick={() => setExpanded(open ? null : p)}
                      >
                        {open ? "▴" : "▾"}
                      </button>
                      {selectable ? (
                        <button type="button" class="provider-toggle" data-active={active ? "true" : "false"} onClick={() => store?.toggleProvider(p)}>
                          {active ? "ACTIVE" : "ADD"}
                        </button>
                      ) : (
                        <span class="provider-pill" style={{ color: status.color }} title={status.detail}>
                          {status.label}
                        </span>
                      )}
                    </div>
                    {open ? (
                      <div class="provider-body">
                        <p class="provider-models-title">{selectable ? "MODELS — click to toggle" : "MODELS — CURRENT CATALOG"}</p>
                        <div class="provider-models">
                          {meta.models.map((m) => {
                            const enabled = selectable && (!eligible || eligible.includes(m.name));
                            return (
                              <button
                                type="button"
                                key={m.name}
                                disabled={!enabled}
                                data-active={activeModels.includes(m.name) ? "true" : "false"}
                                title={enabled ? m.name : `${m.name} — not an eligible official API target`}
                                onClick={() => store?.toggleModel(p, m.name)}
                              >
                                {m.name}
                              </button>
                            );
                          })}
                        </div>
                        <div class="provider-limits">
                          <label>
                            BUDGET LIMIT ($)
                            <input
                              type="number"
                              min={0}
                              aria-label={`${meta.name} budget limit in dollars`}
                              value={numberOr(limits.limit, 0)}
                              onChange={(e) => void changeLimit(p, "limit", Number(e.currentTarget.value) || 0)}
                            />
                          </label>
                          <label>
                            WARNING ($)
                            <input
                              type="number"
                              min={0}
                              max={numberOr(limits.limit, 0)}
                              aria-label={`${meta.name} warning in dollars`}
                              value={numberOr(limits.warning, 0)}
                              onChange={(e) => void changeLimit(p, "warning", Number(e.currentTarget.value) || 0)}
                            />
                          </label>
                        </div>
                        {!selectable ? (
                          <p class="provider-detail">
                            {status.detail}
                            {status.supported && !status.configured ? (
                              <button type="button" onClick={() => props.navigate("control")}>
                                → API VAULT
                              </button>
                            ) : null}
                          </p>
                        ) : null}
                      </div>
                    ) : null}
                    {active ? (
                      <div class="provider-key-editor">
                        <ApiKeyPanel
                          providerId={p}
                          providerName={meta.name}
                          providerColor={meta.color}
                          savedMask={masked[p] ?? ""}
                          savedSource={keySource(p)}
                          syncStatus={live ? collector : undefined}
                          proxyStatus={live ? asObject(asObject(proxy.providers)[p]) : undefined}
                          proxyCapability={capability}
                          proxyBaseUrl={live && capability?.proxyCapture ? `${API_BASE}${capability.proxyBasePath}` : undefined}
                          proxySnippet={live && capability?.proxyCapture ? proxySnippet(API_BASE, p) : undefined}
                          onSave={saveKey}
                          onValidate={live ? (id) => void vault.runCollectorAction(id, "validate") : undefined}
                          onRunSync={live ? (id) => void vault.runCollectorAction(id, "sync") : undefined}
                          onClearReadout={live ? (id) => vault.clearReadout(id) : undefined}
                          diagnosticReadout={live && readout ? diagnosticOf(readout) : null}
                          storageHint={
                            live
                              ? "Live-mode keys are saved to the backend vault so supported API collectors can keep running when the dashboard is closed."
                              : "Demo-mode keys stay inside this mode only and never touch live background collectors."
                          }
                        />
                        <div class="provider-links">
                          <button type="button" onClick={() => props.navigate("dashboard")}>
                            → DASHBOARD
                          </button>
                          <button type="button" onClick={() => props.selectForAnalysis(p)}>
                            → ANALYSIS
                          </button>
                          <button type="button" onClick={() => props.navigate("limits")}>
                            → LIMITS
                          </button>
                          <button type="button" onClick={() => props.selectForBurn(p)}>
                            → BURN RATE
                          </button>
                        </div>
                      </div>
                    ) : null}
                  </article>
                );
              })}
          </div>
        </section>
      ))}
    </div>
  );
}
