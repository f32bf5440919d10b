// The cards of the project limits editor: the global ceiling with the global
// provider, model and bucket scopes, and each project with its providers and
// their models. Each card shows the editor state of its scope in the unit and
// window shown, and hands an edit back to the editor.
import { asObject, type JsonObject, type LimitPolicy, type LimitUnit, type ScopePath } from "../policy/index";
import { sliderMinimum, type EditorState } from "../changes/index";
import { EffectiveCapLine, LimitSlider, PausedBadge, PauseSwitch } from "./controls";
import { bucketStateKey, editorElementId, globalScopeCards, modelBucketCards, TIER_COLORS } from "./editor-cards";
import { PROVIDER_REGISTRY } from "../../../runtime/catalog/index";

// Each scope's state as shown: the edited one, else what the draft holds.
export interface ScopeNow {
  project(name: string): EditorState;
  globalProvider(provider: string): EditorState;
  globalModel(model: string): EditorState;
  provider(name: string, provider: string): EditorState;
  model(name: string, provider: string, model: string): EditorState;
  bucket(path: ScopePath): EditorState;
}

// Where an edited state is kept, per unit and window.
export interface ScopeKeys {
  project(name: string): string;
  provider(project: string | null, provider: string): string;
  model(project: string | null, scope: string): string;
}

export type ScopeKind = "projects" | "providers" | "models" | "buckets";
type Change = (change: Partial<EditorState>) => void;

export interface CardEditing {
  unit: LimitUnit;
  scale: string;
  now: ScopeNow;
  keys: ScopeKeys;
  setScope(kind: ScopeKind, key: string, current: EditorState, path: ScopePath, change: Partial<EditorState>): void;
  maxOf(kind: "provider" | "model"): number;
  // The project providers whose model limits are open ("project::provider").
  expanded: string[];
  setExpanded(open: string[]): void;
}

const providerName = (key: string) => PROVIDER_REGISTRY[key]?.name ?? key;

function ceilingPair(unit: LimitUnit, current: EditorState, onChange: Change, max: number, color = "#10B981") {
  return (
    <>
      <LimitSlider label="CONFIGURED CEILING" value={current.limit} unit={unit} color={color} max={max} onChange={(v) => onChange({ limit: v })} />
      <LimitSlider label="WARNING" value={current.warning} unit={unit} color="#F59E0B" max={current.limit} onChange={(v) => onChange({ warning: v })} />
    </>
  );
}

// A global provider or model scope, or a provider-model or project-model
// bucket: a title, the switch, both sliders and (for buckets) the cap line.
function scopeCard(unit: LimitUnit, path: ScopePath, title: string, subtitle: string, current: EditorState, onChange: Change, max: number, capLine: boolean) {
  return (
    <section key={path.join("/")} id={editorElementId(path)} class="plm-card plm-scope">
      <div class="plm-card-head">
        <div>
          <h3>{title}</h3>
          {subtitle && <small>{subtitle}</small>}
        </div>
        <PauseSwitch active={!current.unlimited} label="ENABLED" onToggle={() => onChange({ unlimited: !current.unlimited })} />
      </div>
      {ceilingPair(unit, current, onChange, max)}
      {capLine && <EffectiveCapLine unit={unit} path={path} />}
    </section>
  );
}

// The global ceiling, then the global provider and model scopes and the
// buckets of the draft with the edits applied (shown).
export function globalSections(cards: CardEditing, appMode: string, shown: LimitPolicy, globalNow: EditorState, setGlobal: Change) {
  const { unit, scale, now, keys, setScope, maxOf } = cards;
  const windowText = unit === "dollars" ? scale : "per minute";
  const globalCards = globalScopeCards(shown);
  const bucketCards = modelBucketCards(shown, unit, unit === "dollars" ? (scale as "monthly") : "minute");
  return (
    <>
      <section id="plm-global-limit" class="plm-card">
        <div class="plm-card-head">
          <h3>{`GLOBAL CONFIGURED CEILING · ${appMode.toUpperCase()}`}</h3>
          <PauseSwitch active={!globalNow.unlimited} label="ENABLED" onToggle={() => setGlobal({ unlimited: !globalNow.unlimited })} />
        </div>
        <LimitSlider label="GLOBAL CONFIGURED CEILING" value={globalNow.limit} unit={unit} max={maxOf("provider")} onChange={(v) => setGlobal({ limit: v })} />
        <LimitSlider label="WARNING" value={globalNow.warning} unit={unit} color="#F59E0B" max={globalNow.limit} onChange={(v) => setGlobal({ warning: v })} />
        <EffectiveCapLine unit={unit} path={["global"]} />
        <small>
          Effective caps include applicable scope and longer-window ceilings. They are configuration bounds, not remaining quota; runtime enforcement remains
          backend truth. Sandbox settings are simulated. Initial unsaved values are examples, not verified provider allowances.
        </small>
      </section>
      {globalCards.providers.map((p) => {
        const current = now.globalProvider(p);
        const path = ["providers", p];
        return scopeCard(
          unit,
          path,
          `Global ${providerName(p)} provider`,
          `${providerName(p)} · applies across projects`,
          current,
          (c) => setScope("providers", keys.provider(null, p), current, path, c),
          sliderMinimum(current.limit, maxOf("provider")),
          false,
        );
      })}
      {globalCards.models.map((m) => {
        const current = now.globalModel(m);
        const path = ["models", m];
        return scopeCard(
          unit,
          path,
          `Global model ${m}`,
          `${m} · applies across projects`,
          current,
          (c) => setScope("models", keys.model(null, m), current, path, c),
          sliderMinimum(current.limit, maxOf("model")),
          false,
        );
      })}
      {bucketCards.map((b) => {
        const current = now.bucket(b.path);
        return scopeCard(
          unit,
          b.path,
          `${b.label} · ${windowText}`,
          "",
          current,
          (c) => setScope("buckets", bucketStateKey(b.path), current, b.path, c),
          sliderMinimum(current.limit, maxOf("model")),
          true,
        );
      })}
    </>
  );
}

// One project (its stored record p) with its providers and their models.
export function projectSection(cards: CardEditing, name: string, p: JsonObject) {
  const { unit, scale, now, keys, setScope, maxOf, expanded, setExpanded } = cards;
  const unitTag = unit === "dollars" ? "$" : unit.toUpperCase();
  const providerCard = (name: string, provider: string) => {
    const row = PROVIDER_REGISTRY[provider];
    const path = ["projects", name, "providers", provider];
    const current = now.provider(name, provider);
    const change = (c: Partial<EditorState>) => setScope("providers", keys.provider(name, provider), current, path, c);
    const open = expanded.includes(`${name}::${provider}`);
    const models = row?.models ?? [];
    return (
      <div
        key={provider}
        id={editorElementId(path)}
        class={`plm-provider${current.unlimited ? " paused" : ""}`}
        style={{ "--lim-accent": row?.color ?? "#818CF8" }}
      >
        <div class="plm-provider-head">
          <button
            type="button"
            class="plm-expand"
            aria-expanded={open}
            onClick={() => setExpanded(open ? expanded.filter((k) => k !== `${name}::${provider}`) : [...expanded, `${name}::${provider}`])}
          >
            <span>{row?.icon ?? "◉"}</span>
            <b>{providerName(provider).toUpperCase()}</b>
            <small>{`${models.length} models · ${row?.tier ?? "—"}`}</small>
          </button>
          {current.unlimited && <PausedBadge />}
          <PauseSwitch active={!current.unlimited} label="∞" color={row?.color} onToggle={() => change({ unlimited: !current.unlimited })} />
        </div>
        {open && (
          <div class="plm-provider-body">
            <EffectiveCapLine unit={unit} path={path} />
            {!current.unlimited && (
              <div class="plm-panel">
                <h4>PROVIDER CEILING</h4>
                {ceilingPair(unit, current, change, sliderMinimum(current.limit, maxOf("provider")), row?.color)}
              </div>
            )}
            <h4>MODEL-LEVEL LIMITS</h4>
            {models.map((m) => {
              const modelPath = [...path, "models", m.id];
              const model = now.model(name, provider, m.id);
              const modelChange = (c: Partial<EditorState>) => setScope("models", keys.model(name, `${provider}::${m.id}`), model, modelPath, c);
              const tier = String(m.tier ?? "");
              return (
                <div key={m.id} id={editorElementId(modelPath)} class="plm-model">
                  <div class="plm-card-head">
                    <b>{m.name}</b>
                    <span class="plm-tier" style={{ color: TIER_COLORS[tier] ?? "#9CA3AF" }}>
                      {tier.toUpperCase()}
                    </span>
                    {model.unlimited && <PausedBadge />}
                    <PauseSwitch active={!model.unlimited} label="∞" size="sm" onToggle={() => modelChange({ unlimited: !model.unlimited })} />
                  </div>
                  <EffectiveCapLine unit={unit} path={modelPath} />
                  {!model.unlimited && ceilingPair(unit, model, modelChange, sliderMinimum(model.limit, current.unlimited ? maxOf("model") : current.limit))}
                </div>
              );
            })}
          </div>
        )}
      </div>
    );
  };

  const current = now.project(name);
  const path = ["projects", name];
  const providers = Object.keys(asObject(p.providers)).filter((k) => PROVIDER_REGISTRY[k]);
  if (typeof p.provider === "string" && PROVIDER_REGISTRY[p.provider] && !providers.includes(p.provider)) providers.push(p.provider);
  const title = unit === "dollars" ? `PAUSE ${scale.toUpperCase()} PROJECT CEILING` : `PAUSE PROJECT ${unit.toUpperCase()} CEILING`;
  const who = name || "this project";
  const subtitle = `${unit === "dollars" ? `${who} ${scale} dollar limits` : `${who} ${unit.toUpperCase()} limits`}${current.unlimited ? " paused; independently enabled ancestors and children still apply" : " configured in this view"}`;
  const change = (c: Partial<EditorState>) => setScope("projects", keys.project(name), current, path, c);
  return (
    <section key={name} id={editorElementId(path)} class="plm-card">
      <h3>{`${typeof p.icon === "string" ? p.icon : "◉"} ${name}`}</h3>
      <small>{`ID: ${typeof p.id === "string" ? p.id : "—"} · ${providers.length} provider${providers.length === 1 ? "" : "s"}`}</small>
      <div class="plm-pause">
        <div>
          <b>{title}</b>
          <small>{subtitle}</small>
        </div>
        <PauseSwitch size="lg" active={!current.unlimited} label={title} onToggle={() => change({ unlimited: !current.unlimited })} />
        {current.unlimited && <PausedBadge />}
      </div>
      <LimitSlider label={`PROJECT CONFIGURED CEILING (${unitTag})`} value={current.limit} unit={unit} path={path} onChange={(v) => change({ limit: v })} />
      <LimitSlider label="WARNING" value={current.warning} unit={unit} color="#F59E0B" max={current.limit} onChange={(v) => change({ warning: v })} />
      <EffectiveCapLine unit={unit} path={path} />
      {providers.length === 0 ? <p>No providers configured for this project</p> : providers.map((provider) => providerCard(name, provider))}
    </section>
  );
}
