// The providers tab's model picker: which of a provider's models the
// operator works with, searched and toggled in a drop-down that closes on a
// press outside it.
import { useEffect, useRef, useState } from "preact/hooks";

export interface ModelSelectorProps {
  provider: { name: string; models: ReadonlyArray<{ name: string }> };
  providerKey: string;
  selectedModels: string[];
  onToggleModel(providerKey: string, model: string): void;
  color: string;
}

export function modelSelectorTrigger(selected: readonly string[]): string {
  if (selected.length === 0) return "Select models...";
  if (selected.length <= 2) return selected.join(", ");
  return `${selected.length} models selected`;
}

// The provider's models, plus selected names the catalog no longer lists
// (so they can still be cleared).
export function selectorRows(catalog: readonly string[], selected: readonly string[]): string[] {
  return [...catalog, ...selected.filter((name) => !catalog.includes(name))];
}

export function ModelSelector({ provider, providerKey, selectedModels, onToggleModel, color }: ModelSelectorProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);
  const rows = selectorRows(
    provider.models.map((m) => m.name),
    selectedModels,
  );
  const q = query.trim().toLowerCase();
  const shown = rows.filter((name) => q === "" || name.toLowerCase().includes(q));
  const toggleAll = (select: boolean) => {
    for (const name of rows) if (selectedModels.includes(name) !== select) onToggleModel(providerKey, name);
  };
  return (
    <div class="ld-model-selector" ref={root} style={{ "--lim-accent": color }}>
      <button type="button" class="ld-ms-trigger" aria-expanded={open} aria-label={`${provider.name} models`} onClick={() => setOpen(!open)}>
        <span class="ld-ms-count">{selectedModels.length}</span>
        <span>{modelSelectorTrigger(selectedModels)}</span>
        <span aria-hidden="true">{open ? "▴" : "▾"}</span>
      </button>
      {open && (
        <div class="ld-ms-menu">
          <div class="ld-ms-tools">
            <input placeholder="Search models..." value={query} onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)} />
            <button type="button" onClick={() => toggleAll(true)}>
              Select All
            </button>
            <button type="button" onClick={() => toggleAll(false)}>
              Clear
            </button>
            <span>{`${selectedModels.length}/${rows.length}`}</span>
          </div>
          {shown.length === 0 ? (
            <p class="ld-dim">{`No models match "${query}"`}</p>
          ) : (
            <div class="ld-ms-list">
              {shown.map((name) => (
                <label key={name} class="ld-ms-row">
                  <input type="checkbox" checked={selectedModels.includes(name)} onChange={() => onToggleModel(providerKey, name)} />
                  <span>{name}</span>
                </label>
              ))}
            </div>
          )}
        </div>
      )}
      {selectedModels.length > 0 && (
        <div class="ld-ms-pills">
          {selectedModels.map((name) => (
            <span key={name} class="ld-ms-pill">
              {name}
              <button type="button" aria-label={`Remove ${name}`} onClick={() => onToggleModel(providerKey, name)}>
                ×
              </button>
            </span>
          ))}
        </div>
      )}
    </div>
  );
}
