// The Projects detail panel's per-project provider keys: one row per known
// provider with its override or global key mask, a field for a new key (live
// only) and the outcome of the last save or clear.
import { useEffect, useState } from "preact/hooks";
import type { ViewSettingsWriter } from "../../shared";
import type { Registry } from "./galaxy-layout";
import { canSaveProjectKey, keyOutcome, projectKeyRow, type KeyOutcome } from "./keys";

export interface ProjectKeysSectionProps {
  appMode: string;
  name: string;
  // The project's providers the registry knows, in the panel's order.
  providers: readonly string[];
  registry: Registry;
  keys: ViewSettingsWriter["projectKeys"];
}

export function ProjectKeysSection({ appMode, name, providers, registry, keys }: ProjectKeysSectionProps) {
  const live = appMode === "live";
  const [keyDrafts, setKeyDrafts] = useState<Record<string, string>>({});
  const [keyResults, setKeyResults] = useState<Record<string, KeyOutcome>>({});
  useEffect(() => {
    setKeyDrafts({});
    setKeyResults({});
  }, [name]);
  const saveKey = async (provider: string) => {
    const text = (keyDrafts[provider] ?? "").trim();
    if (!canSaveProjectKey(appMode, text)) return;
    const ok = await keys.save(name, provider, text);
    setKeyResults((r) => ({ ...r, [provider]: keyOutcome(registry[provider]?.name ?? provider, "save", ok) }));
    if (ok) setKeyDrafts((d) => ({ ...d, [provider]: "" }));
  };
  const clearKey = async (provider: string) => {
    const ok = await keys.remove(name, provider);
    setKeyResults((r) => ({ ...r, [provider]: keyOutcome(registry[provider]?.name ?? provider, "delete", ok) }));
  };
  return (
    <section>
      <h5>Project API Keys</h5>
      {!live ? <p>Live mode only: project-scoped provider overrides are stored in the backend vault and do not persist from demo modes.</p> : null}
      {providers.map((p) => {
        const row = projectKeyRow({ override: keys.projectMasked[name]?.[p], globalMask: keys.globalMasked[p], globalSource: keys.globalSources[p] });
        const text = keyDrafts[p] ?? "";
        const result = keyResults[p];
        return (
          <div class="nexus-key" key={p} data-provider={p}>
            <div class="nexus-row">
              <strong>{registry[p].name}</strong>
              <span class="nexus-badge">{row.badge}</span>
            </div>
            <p>{row.line}</p>
            <p class="nexus-mask">{row.mask}</p>
            <div class="nexus-row">
              <input
                type="password"
                aria-label={`${registry[p].name} project key`}
                placeholder={row.placeholder}
                disabled={!live}
                value={text}
                autocomplete="off"
                onInput={(e) => setKeyDrafts((d) => ({ ...d, [p]: (e.currentTarget as HTMLInputElement).value }))}
                onKeyDown={(e) => {
                  if (e.key === "Enter") void saveKey(p);
                }}
              />
              <button type="button" class="nexus-btn" disabled={!canSaveProjectKey(appMode, text)} onClick={() => void saveKey(p)}>
                {row.button}
              </button>
              {row.hasOverride && live ? (
                <button type="button" class="nexus-btn danger" onClick={() => void clearKey(p)}>
                  CLEAR OVERRIDE
                </button>
              ) : null}
            </div>
            {result ? (
              <p class={result.ok ? "nexus-ok" : "nexus-bad"} data-key-result={p}>
                <strong>{result.title}</strong> {result.detail}
              </p>
            ) : null}
          </div>
        );
      })}
    </section>
  );
}
