// The routing editor of the detail panel: explicit provider and model picks,
// and which unmatched records to keep.
import type { NexusEnv } from "./env";
import { PickList } from "./PickList";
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
                <PickList
                  names={models.map((m) => m.name)}
                  picked={draft.models}
                  label={(name) => (models.find((m) => m.name === name)?.disabled ? `${name} DISABLED` : name)}
                  onToggle={(name) => setDraft(toggleRoutingModel(draft, name))}
                />
              )
            ) : null}
          </div>
        );
      })}
      {draft.unmatched.length > 0 ? (
        <div>
          <p>UNMATCHED RECORDS — KEEP OR REMOVE</p>
          <PickList names={draft.unmatched} picked={draft.keptUnmatched} onToggle={(name) => setDraft(toggleUnmatched(draft, name))} />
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
