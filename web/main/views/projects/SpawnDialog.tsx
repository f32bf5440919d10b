// The two-step creation dialog: identity (name, shape, icon, colour,
// mission patch, budget), then providers and their models.
import { useState } from "preact/hooks";
import { PROJECT_COLORS } from "../../shared";
import { Emblem } from "./Emblem";
import type { NexusEnv } from "./env";
import { PickList } from "./PickList";
import { readMissionPatch } from "./patch-image";
import { SHAPES } from "./shapes";
import { SPAWN_ICONS, emptySpawnForm, spawnPreview, spawnRecord, spawnRefusal, type SpawnForm } from "./spawn";

export function SpawnDialog({ env, onClose, onSpawned }: { env: NexusEnv; onClose(): void; onSpawned(name: string): void }) {
  const [form, setForm] = useState<SpawnForm>(emptySpawnForm);
  const [step, setStep] = useState<1 | 2>(1);
  const [error, setError] = useState("");
  const set = (patch: Partial<SpawnForm>) => setForm((f) => ({ ...f, ...patch }));
  const preview = spawnPreview(form);
  const refusal = spawnRefusal(form, env.state.projects);

  const upload = async (file: File | undefined) => {
    if (!file) return;
    const result = await readMissionPatch(file);
    if (result.ok) {
      set({ logo: result.dataUrl });
      setError("");
    } else setError(result.error);
  };
  const toggleProvider = (key: string) => {
    if (form.providers.includes(key)) {
      const owned = new Set(env.registry[key].models.map((m) => m.name));
      set({ providers: form.providers.filter((p) => p !== key), models: form.models.filter((m) => !owned.has(m)) });
    } else set({ providers: [...form.providers, key] });
  };
  const deploy = () => {
    if (refusal) {
      setError(refusal);
      return;
    }
    const { name, data } = spawnRecord(form);
    env.store.addProject(name, data);
    onSpawned(name);
  };

  return (
    <div
      class="nexus-backdrop"
      role="presentation"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") onClose();
      }}
    >
      <div class="nexus-dialog" role="dialog" aria-modal="true">
        <div class="nexus-row">
          <Emblem shape={form.shape} icon={form.icon} logo={form.logo} color={form.color} size={44} />
          <div style={{ flex: 1 }}>
            <strong>{preview.name}</strong>
            <p>{preview.line}</p>
          </div>
        </div>
        {step === 1 ? (
          <>
            <h3>FORGE IDENTITY</h3>
            <small>ENGINEERING DEEP SPACE NODE</small>
            <label>
              CODENAME
              <input type="text" placeholder="EX: NEURAL VOID" value={form.name} onInput={(e) => set({ name: (e.currentTarget as HTMLInputElement).value })} />
            </label>
            <div class="nexus-field">
              GEOMETRY
              <div class="nexus-picks">
                {SHAPES.map((s) => (
                  <button type="button" key={s.id} title={s.label} aria-pressed={form.shape === s.id ? "true" : "false"} onClick={() => set({ shape: s.id })}>
                    {s.glyph}
                  </button>
                ))}
              </div>
            </div>
            <div class="nexus-field">
              ICON
              <div class="nexus-picks">
                {SPAWN_ICONS.map((icon) => (
                  <button type="button" key={icon} aria-pressed={form.icon === icon ? "true" : "false"} onClick={() => set({ icon })}>
                    {icon}
                  </button>
                ))}
              </div>
            </div>
            <div class="nexus-field">
              NEON SIGNATURE
              <div class="nexus-picks">
                {PROJECT_COLORS.map((color) => (
                  <button
                    type="button"
                    key={color}
                    aria-label={color}
                    aria-pressed={form.color === color ? "true" : "false"}
                    style={{ background: color, width: "26px", height: "26px" }}
                    onClick={() => set({ color })}
                  />
                ))}
              </div>
            </div>
            <label>
              MISSION PATCH — OPTIONAL IMAGE
              <div class="nexus-row">
                <span class="nexus-btn" style={{ position: "relative" }}>
                  {form.logo ? "⬆ REPLACE IMAGE" : "⬆ UPLOAD IMAGE"}
                  <input
                    type="file"
                    accept="image/*"
                    aria-label="Mission patch image"
                    style={{ position: "absolute", inset: 0, opacity: 0, cursor: "pointer" }}
                    onChange={(e) => void upload((e.currentTarget as HTMLInputElement).files?.[0])}
                  />
                </span>
                {form.logo ? (
                  <button type="button" class="nexus-btn" onClick={() => set({ logo: null })}>
                    ✕ REMOVE
                  </button>
                ) : null}
              </div>
              <small>{form.logo ? "Image replaces the icon inside your shape." : "Without an image, the selected icon fills the shape."}</small>
            </label>
            <label>
              BUDGET (USD / MONTH)
              <input type="number" min={0} step={1} value={form.budget} onInput={(e) => set({ budget: Number((e.currentTarget as HTMLInputElement).value) })} />
            </label>
            <button type="button" class="nexus-btn primary" disabled={form.name.trim() === ""} onClick={() => setStep(2)}>
              CONTINUE → ASSIGN PROVIDERS
            </button>
          </>
        ) : (
          <>
            <h3>ASSIGN PROVIDERS</h3>
            <small>SCOPING API KEY ROUTING</small>
            <p>
              Select providers scoped to this project, then assign models from each provider's registry. Only explicit picks persist — skipping models leaves
              this node truthfully unassigned.
            </p>
            {Object.entries(env.registry).map(([key, row]) => {
              const picked = form.providers.includes(key);
              const enabled = new Set((env.state.activeModels[key] ?? []).map((m) => m.toLowerCase()));
              const models = row.models.filter((m) => enabled.has(m.name.toLowerCase()));
              return (
                <div class="nexus-provider-pick" key={key}>
                  <label class="nexus-row">
                    <span>
                      <input type="checkbox" checked={picked} onChange={() => toggleProvider(key)} /> {row.name}
                    </span>
                    <span class="nexus-badge">{row.tier}</span>
                  </label>
                  {picked ? (
                    models.length === 0 ? (
                      <p>NO MODELS ENABLED FOR THIS PROVIDER — ENABLE THEM ON THE MODELS PAGE</p>
                    ) : (
                      <div>
                        <small>ASSIGN MODELS — OPTIONAL</small>
                        <PickList
                          names={models.map((m) => m.name)}
                          picked={form.models}
                          onToggle={(name) => set({ models: form.models.includes(name) ? form.models.filter((x) => x !== name) : [...form.models, name] })}
                        />
                      </div>
                    )
                  ) : null}
                </div>
              );
            })}
            <div class="nexus-actions">
              <button type="button" class="nexus-btn" onClick={() => setStep(1)}>
                ← BACK
              </button>
              <button type="button" class="nexus-btn primary" disabled={form.providers.length === 0} onClick={deploy}>
                ◈ DEPLOY NODE
              </button>
            </div>
          </>
        )}
        {error || (step === 2 && refusal) ? (
          <p role="alert" class="nexus-error">
            {error || refusal}
          </p>
        ) : null}
      </div>
    </div>
  );
}
