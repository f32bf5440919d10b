// The routing editor of the detail panel: explicit provider and model picks,
// and which unmatched records to keep.
import type { NexusEnv } from "./env";
import { eligibleModels, toggleRoutingModel, toggleRoutingProvider, toggleUnmatched, type RoutingDraft } from "./routing";

export function RoutingEditor({
  env,
  draft,
  setDraft,
  onApply,
  onCancel,
}: {
  env: NexusEnv;
  draft: RoutingDraft;
  setDraft(d: RoutingDraft): void;
  onApply(): void;
  onCancel(): void;
}) {
  const { registry, state } = env;
  return (
    <div class="nexus-routing">
      <p>Explicit picks only. Removing a provider removes only the models it owns.</p>
      {Object.entries(registry).map(([key, row]) => {
        const picked = draft.providers.includes(key);
        const models = eligibleModels(key, registry, state.activeModels[key] ?? [], draft.assigned);
        return (
          <div key={key} class="nexus-provider-pick">
            <label class="nexus-row">
              <span>
                <input type="checkbox" checked={picked} onChange={() => setDraft(toggleRoutingProvider(draft, key, registry))} /> {row.name}
              </span>
            </label>
            {picked ? (
              models.length === 0 ? (
                <p>NO MODELS ENABLED — ENABLE THEM ON THE MODELS PAGE</p>
              ) : (
                <div class="nexus-picks">
                  {models.map((m) => (
                    <button
                      type="button"
                      key={m.name}
                      aria-pressed={draft.models.includes(m.name) ? "true" : "false"}
                      onClick={() => setDraft(toggleRoutingModel(draft, m.name))}
                    >
                      {m.name}
                      {m.disabled ? " DISABLED" : ""}
                    </button>
                  ))}
                </div>
              )
            ) : null}
          </div>
        );
      })}
      {draft.unmatched.length > 0 ? (
        <div>
          <p>UNMATCHED RECORDS — KEEP OR REMOVE</p>
          <div class="nexus-picks">
            {draft.unmatched.map((m) => (
              <button
                type="button"
                key={m}
                aria-pressed={draft.keptUnmatched.includes(m) ? "true" : "false"}
                onClick={() => setDraft(toggleUnmatched(draft, m))}
              >
                {m}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <div class="nexus-actions">
        <button type="button" class="nexus-btn primary" onClick={onApply}>
          ◈ APPLY ROUTING
        </button>
        <button type="button" class="nexus-btn" onClick={onCancel}>
          ✕ CANCEL
        </button>
      </div>
    </div>
  );
}
