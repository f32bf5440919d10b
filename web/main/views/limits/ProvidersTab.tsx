// The Limits view's providers tab: providers by tier, searchable, each with
// its switch, its model selection and, once enabled, its limit.
import { useState } from "preact/hooks";
import { PROVIDER_REGISTRY, PauseSwitch, type EditorBucket, type LimitUnit, type ProviderState, type ProviderStateStore, type ScopePath } from "../../shared";
import { ModelSelector } from "./ModelSelector";

type RowFn = (label: string, key: string, helperOn: string, helperOff: string) => preact.JSX.Element;
type CeilingFn = (key: string, path: ScopePath, color: string, fallback: number, labels?: string[]) => preact.JSX.Element;

export function ProvidersTab({
  state,
  store,
  unit,
  view,
  enforcementRow,
  ceilingControls,
  globalOn,
}: {
  state: ProviderState;
  store: ProviderStateStore;
  unit: LimitUnit;
  view(key: string): EditorBucket;
  enforcementRow: RowFn;
  ceilingControls: CeilingFn;
  globalOn: boolean;
}) {
  const [query, setQuery] = useState("");
  const q = query.trim().toLowerCase();
  const rows = Object.values(PROVIDER_REGISTRY).filter(
    (p) => q === "" || [p.name, p.key, p.tier, ...p.models.map((m) => m.name)].some((t) => String(t).toLowerCase().includes(q)),
  );
  const tiers = [...new Set(rows.map((p) => p.tier))];
  return (
    <section class="ld-providers">
      <div class="ld-search">
        <input placeholder="Search providers or models..." value={query} onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)} />
        <span>{`${state.activeProviders.length} enabled`}</span>
      </div>
      {tiers.map((tier) => {
        const group = rows.filter((p) => p.tier === tier);
        return (
          <div key={tier} class="ld-tier">
            <h4>
              <span class="ld-badge">{String(tier).toUpperCase()}</span> {`${group.length} providers`}
            </h4>
            {group.map((p) => {
              const key = `provider::${p.key}`;
              const enabled = state.activeProviders.includes(p.key);
              const selected = (state.activeModels[p.key] ?? []).length;
              return (
                <div key={p.key} id={`ld-provider-${p.key}`} class="ld-card glass-panel" style={{ borderTop: `2px solid ${p.color}` }}>
                  <div class="ld-card-head">
                    <span>{p.icon}</span>
                    <b>{p.name.toUpperCase()}</b>
                    <small>{`${p.models.length} models · ${selected} selected`}</small>
                    <PauseSwitch active={enabled} label={`Enable ${p.name}`} color={p.color} onToggle={() => store.toggleProvider(p.key)} />
                  </div>
                  {enabled && (
                    <>
                      {enforcementRow(
                        "Provider limit",
                        key,
                        "Provider ceiling is configured and enabled.",
                        "Provider monitoring only until you turn this limit on.",
                      )}
                      <ModelSelector
                        provider={p}
                        providerKey={p.key}
                        selectedModels={state.activeModels[p.key] ?? []}
                        onToggleModel={(provider, model) => store.toggleModel(provider, model)}
                        color={p.color}
                      />
                      {view(key).enabled ? (
                        <>
                          {ceilingControls(key, ["providers", p.key], p.color, state.sliderMaxes[key] || view("global").limit || 100)}
                          {unit === "dollars" && globalOn && <small>Slider range grows with the configured value.</small>}
                        </>
                      ) : (
                        <p class="ld-dim">Provider limit is OFF. Model selection stays active, but Vexa is only monitoring this provider.</p>
                      )}
                    </>
                  )}
                </div>
              );
            })}
          </div>
        );
      })}
    </section>
  );
}
