// The Limits view's models tab: each enabled provider's models, their
// selection and, for a selected model, its limit and warning.
import { EffectiveCapLine, LimitInput, PROVIDER_REGISTRY, PauseSwitch, type EditorBucket, type LimitUnit, type ProviderState } from "../../shared";

const modelId = (m: { id?: string; name: string }) => m.id || m.name.toLowerCase().replace(/\s+/g, "-");

export function ModelsTab({
  state,
  unit,
  view,
  editValue,
  setEnforcement,
  onDeselect,
  onSelect,
}: {
  state: ProviderState;
  unit: LimitUnit;
  view(key: string): EditorBucket;
  editValue(key: string, f: "limit" | "warning", v: number): void;
  setEnforcement(key: string, on: boolean): void;
  onDeselect(provider: string, model: string, id: string): void;
  onSelect(provider: string, model: string): void;
}) {
  const labels = unit === "dollars" ? ["Limit: $", "Warn: $"] : unit === "tpm" ? ["TPM:", "TPM Warn:"] : ["RPM:", "RPM Warn:"];
  return (
    <section class="ld-models">
      {state.activeProviders.map((provider) => {
        const row = PROVIDER_REGISTRY[provider];
        if (!row) return null;
        const active = state.activeModels[provider] ?? [];
        return (
          <div key={provider} class="ld-card glass-panel">
            <h4>
              {`${row.name} — ${active.length} Active Models`} {!view(`provider::${provider}`).enabled && <span class="ld-badge">PROVIDER LIMIT OFF</span>}
            </h4>
            {row.models.map((m) => {
              const id = modelId(m);
              const key = `model::${id}`;
              const selected = active.includes(m.name);
              const b = view(key);
              return (
                <div key={id} id={`ld-model-${id}`} class="ld-model-row">
                  <PauseSwitch
                    active={selected}
                    label={`Select ${m.name}`}
                    size="sm"
                    onToggle={() => (selected ? onDeselect(provider, m.name, id) : onSelect(provider, m.name))}
                  />
                  <span>{m.name}</span>
                  {selected && !b.enabled && <span class="ld-badge">OFF</span>}
                  {!selected && b.enabled && <span class="ld-badge">LIMIT ACTIVE</span>}
                  {selected && b.enabled && (
                    <>
                      <EffectiveCapLine unit={unit} path={["models", id]} />
                      <label>
                        {labels[0]} <LimitInput label="Model configured ceiling" value={b.limit} unit={unit} onChange={(v) => editValue(key, "limit", v)} />
                      </label>
                      <label>
                        {labels[1]}{" "}
                        <LimitInput label="Model warning" value={b.warning} unit={unit} maxValue={b.limit} onChange={(v) => editValue(key, "warning", v)} />
                      </label>
                    </>
                  )}
                  {!selected && <span class="ld-dim">Inactive</span>}
                  {(selected || b.enabled) && (
                    <button
                      type="button"
                      title={b.enabled ? "Model ceiling is configured and enabled." : "This model is currently monitoring only."}
                      onClick={() => setEnforcement(key, !b.enabled)}
                    >
                      {b.enabled ? "CONFIGURED" : "BYPASSED (PAUSED)"}
                    </button>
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
