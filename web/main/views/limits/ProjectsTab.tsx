// The Limits view's projects tab: creating and removing projects, each
// project's own limit, and the project limits editor for one project.
import { useState } from "preact/hooks";
import {
  PROVIDER_REGISTRY,
  duplicateProjectText,
  type EditorBucket,
  type JsonObject,
  type ProviderState,
  type ProviderStateStore,
  type ScopePath,
} from "../../shared";

function newProjectId(): string {
  let id = "";
  while (id.length < 7) id += Math.random().toString(36).slice(2);
  return `proj_${id.slice(0, 7)}`;
}

// The monthly ceiling lives in limit, warning and unlimited: the older
// project fields keep `budget` for per-window buckets (an object), and the
// store refuses a project whose budget is a bare number.
export function newProjectRecord(name: string, provider: string, models: string[], today: Date): JsonObject {
  const row = PROVIDER_REGISTRY[provider];
  return {
    limit: 10,
    warning: 8,
    provider,
    models: models.length > 0 ? models : row?.models[0] ? [row.models[0].name] : [],
    id: newProjectId(),
    name,
    icon: "◉",
    color: row?.color ?? "#818CF8",
    spent: 0,
    tpm: 0,
    active: true,
    unlimited: true,
    createdAt: today.toISOString().slice(0, 10),
    providers: { [provider]: { active: true, tpm: 0 } },
  };
}

export interface ProjectsTabProps {
  state: ProviderState;
  store: ProviderStateStore;
  view(key: string): EditorBucket;
  enforcementRow(label: string, key: string, on: string, off: string): preact.JSX.Element;
  ceilingControls(key: string, path: ScopePath, color: string, fallback: number, labels?: string[]): preact.JSX.Element;
  onRemoved(name: string): void;
}

export function ProjectsTab({ state, store, view, enforcementRow, ceilingControls, onRemoved }: ProjectsTabProps) {
  const [name, setName] = useState("");
  const [provider, setProvider] = useState(state.activeProviders.includes("openai") ? "openai" : (state.activeProviders[0] ?? "openai"));
  const [models, setModels] = useState<string[]>([]);
  const [error, setError] = useState("");
  const [confirm, setConfirm] = useState<string | null>(null);
  const add = () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    // The store's add would overwrite the existing record of that name.
    if (Object.prototype.hasOwnProperty.call(state.projects, trimmed)) {
      setError(duplicateProjectText(trimmed));
      return;
    }
    store.addProject(trimmed, newProjectRecord(trimmed, provider, models, new Date()));
    setName("");
    setModels([]);
    setError("");
  };
  const projects = Object.entries(state.projects);
  const global = view("global").limit || 100;
  return (
    <section class="ld-projects">
      <div class="ld-card glass-panel">
        <h3>CREATE NEW PROJECT</h3>
        <input
          placeholder="Project name..."
          value={name}
          onInput={(e) => setName((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <select
          aria-label="Project provider"
          value={provider}
          onChange={(e) => {
            setProvider((e.currentTarget as HTMLSelectElement).value);
            setModels([]);
          }}
        >
          {state.activeProviders.map((p) => (
            <option key={p} value={p}>
              {PROVIDER_REGISTRY[p]?.name ?? p}
            </option>
          ))}
        </select>
        <button type="button" onClick={add}>
          + ADD PROJECT
        </button>
        <div class="ld-chips">
          {(PROVIDER_REGISTRY[provider]?.models ?? []).slice(0, 10).map((m) => (
            <button
              key={m.name}
              type="button"
              aria-pressed={models.includes(m.name)}
              onClick={() => setModels(models.includes(m.name) ? models.filter((x) => x !== m.name) : [...models, m.name])}
            >
              {m.name}
            </button>
          ))}
        </div>
        {error && (
          <p role="alert" class="ld-error">
            {error}
          </p>
        )}
      </div>
      {projects.map(([projectName, raw]) => {
        const p = raw as JsonObject;
        const key = `project::${projectName}`;
        const on = view(key).enabled;
        const color = PROVIDER_REGISTRY[String(p.provider)]?.color ?? "#818CF8";
        return (
          <div key={projectName} id={key} class={`ld-card glass-panel${on ? "" : " dim"}`} style={{ borderTop: `2px solid ${color}` }}>
            <div class="ld-card-head">
              <b>{projectName}</b>
              {!on && <span class="ld-badge">OFF</span>}
              <button type="button" onClick={() => store.updateProject(projectName, { showLimits: true })}>
                CONFIGURE CAPS
              </button>
              {confirm === projectName ? (
                <>
                  <button
                    type="button"
                    onClick={() => {
                      store.removeProject(projectName);
                      onRemoved(projectName);
                      setConfirm(null);
                    }}
                  >
                    CONFIRM
                  </button>
                  <button type="button" onClick={() => setConfirm(null)}>
                    CANCEL
                  </button>
                </>
              ) : (
                <button type="button" title="Remove Project" aria-label="Remove Project" onClick={() => setConfirm(projectName)}>
                  ✕
                </button>
              )}
            </div>
            {enforcementRow("Project limit", key, "Project ceiling is configured and enabled.", "Project monitoring only until you turn this limit on.")}
            {on ? (
              ceilingControls(key, ["projects", projectName], color, global, ["Project configured ceiling", "Warning"])
            ) : (
              <p class="ld-dim">Project limit is OFF. Vexa is monitoring this project, but it will not cap proxy traffic until you enable enforcement.</p>
            )}
          </div>
        );
      })}
    </section>
  );
}
