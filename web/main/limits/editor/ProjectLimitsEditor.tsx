// The project limits editor ("GRANULAR PROJECT LIMITS"): a modal that edits
// the global and project ceilings of one unit and window at a time as editor
// states, saved 700 ms after the last edit; unsaved work survives a failed
// close as a stashed proposal that the next opening restores.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { assertPolicyChange, asObject, nodeAt, type JsonObject, type LimitBucket, type LimitPolicy, type LimitUnit, type ScopePath } from "../policy/index";
import {
  applyEditorStates,
  editorStateKey,
  rebaseDraft,
  settingsFromPolicy,
  stashProposal,
  takeStashedProposal,
  LIMIT_SLIDER_DEFAULTS,
  derivedDollarCeiling,
  sliderMinimum,
  type EditorState,
  type EditorStates,
} from "../changes/index";
import type { ProviderState, ProviderStateStore } from "../store/index";
import type { SaveSettings } from "../save/index";
import { withEmptyPolicy, bucketView } from "./bucket-view";
import { createAutosave } from "./autosave";
import { editorIndicator, projectsSubtitle, reviewButtonLabel } from "./review-texts";
import { EffectiveCapLine, LimitConstraintsContext, LimitSlider, PausedBadge, PauseSwitch, scrollToLimit } from "./controls";
import {
  applyBucketStates,
  bucketStateKey,
  editorElementId,
  globalScopeCards,
  modelBucketCards,
  projectModelDefault,
  projectProviderDefault,
  TIER_COLORS,
  type BucketStates,
} from "./editor-cards";
import { PROVIDER_REGISTRY } from "../../../runtime/catalog/index";
import { LimitsReviewPanel } from "./ReviewPanel";

export interface ProjectLimitsEditorProps {
  isOpen: boolean;
  onClose(): void;
  focusProject?: string | null;
  appMode?: string;
  settings: unknown;
  onSaveLimitSettings: SaveSettings | null;
  store: ProviderStateStore;
  state: ProviderState;
}

const STASH_SCOPE = "project-limits";
interface Stash {
  draft: LimitPolicy;
  baseline: LimitPolicy;
  revision: string | null;
  unit: LimitUnit;
  scale: string;
  global: EditorState | null;
  projects: EditorStates;
  providers: EditorStates;
  models: EditorStates;
  buckets: BucketStates;
}

const cents = (v: number) => Math.floor(v * 100 + 1e-9) / 100;

export function ProjectLimitsEditor(props: ProjectLimitsEditorProps) {
  return props.isOpen ? <OpenEditor {...props} /> : null;
}

interface States {
  global: EditorState | null;
  projects: EditorStates;
  providers: EditorStates;
  models: EditorStates;
  buckets: BucketStates;
}
const NO_STATES: States = { global: null, projects: {}, providers: {}, models: {}, buckets: {} };

function applyAll(base: LimitPolicy, states: States, projects: Record<string, unknown>, unit: LimitUnit, scale: string) {
  const applied = applyEditorStates({
    limits: base,
    projects,
    globalState: states.global,
    projectStates: states.projects,
    providerStates: states.providers,
    modelStates: states.models,
    unit,
    scale,
    validate: false,
  });
  return { ...applied, limits: applyBucketStates(applied.limits, states.buckets, unit, unit === "dollars" ? scale : "minute") };
}

const errorText = (error: unknown) => (error instanceof Error && error.message) || "Save issue";

function OpenEditor({ onClose, focusProject = null, appMode = "live", settings, onSaveLimitSettings, store, state }: ProjectLimitsEditorProps) {
  const record = asObject(settings);
  const stored = useMemo(
    () => withEmptyPolicy(appMode === "live" ? record.enforced_limits_v1 : (state.limitProfiles ?? record.enforced_limits_v1)),
    [appMode, record.enforced_limits_v1, state.limitProfiles],
  );
  const restored = useMemo(() => {
    const stash = takeStashedProposal<Stash>(appMode, STASH_SCOPE);
    return stash ? { ...stash, draft: rebaseDraft(stash.baseline, stash.draft, stored) } : null;
  }, []);
  const [unit, setUnit] = useState<LimitUnit>(
    restored?.unit ?? ((["dollars", "tpm", "rpm"].includes(state.limitDisplayMode) ? state.limitDisplayMode : "dollars") as LimitUnit),
  );
  const [scale, setScale] = useState(restored?.scale ?? "monthly");
  const [states, setStates] = useState<States>(
    restored
      ? {
          global: restored.global,
          projects: restored.projects,
          providers: restored.providers ?? {},
          models: restored.models ?? {},
          buckets: restored.buckets ?? {},
        }
      : NO_STATES,
  );
  const [base, setBase] = useState<LimitPolicy>(restored?.draft ?? stored);
  const [dirty, setDirty] = useState(restored !== null);
  const [status, setStatus] = useState({ saving: false, tone: restored ? "pending" : "idle", message: restored ? "Unsaved proposal restored" : "" });
  const [hadError, setHadError] = useState(false);
  const [reviewKey, setReviewKey] = useState("");
  const [expanded, setExpanded] = useState<string[]>([]);
  const [revision, setRevision] = useState<string | null>(restored?.revision ?? (typeof record.limits_revision === "string" ? record.limits_revision : null));
  const window = unit === "dollars" ? scale : "minute";
  useEffect(() => {
    store.setLimitTimeScale("monthly");
  }, []);
  useEffect(() => {
    if (!dirty) {
      setBase(stored);
      if (typeof record.limits_revision === "string") setRevision(record.limits_revision);
    }
  }, [stored, record.limits_revision]);
  useEffect(() => {
    const onError = (e: Event) => setStatus({ saving: false, tone: "error", message: String((e as CustomEvent).detail ?? "Save issue") });
    globalThis.addEventListener("vexa:limits-save-error", onError);
    return () => globalThis.removeEventListener("vexa:limits-save-error", onError);
  }, []);

  // Kept while nothing it is made of changes: the review panel drops its
  // recalculation whenever the draft it is given is a new one.
  const { shown, shownError } = useMemo(() => {
    try {
      return { shown: applyAll(base, states, state.projects, unit, scale).limits, shownError: "" };
    } catch (error) {
      return { shown: base, shownError: `${errorText(error)} Nothing saved.` };
    }
  }, [base, states, state.projects, unit, scale]);
  const live = useRef({ base, states, dirty, status, revision, stored, unit, scale, shown });
  live.current = { base, states, dirty, status, revision, stored, unit, scale, shown };

  const save = async (exiting: boolean) => {
    const c = live.current;
    const applied = applyAll(c.base, c.states, state.projects, c.unit, c.scale);
    assertPolicyChange(c.stored, applied.limits);
    if (onSaveLimitSettings && (appMode === "live" || !exiting)) {
      const payload: JsonObject = settingsFromPolicy(applied.limits);
      if (appMode === "live") payload.expected_limits_revision = c.revision;
      const answer = await onSaveLimitSettings(payload);
      if (!answer) throw new Error("Settings save failed");
      const next = asObject(answer).limits_revision;
      if (typeof next === "string") setRevision(next);
    } else if (appMode === "live") throw new Error("Settings save unavailable");
    store.updateLimitProfiles(applied.limits);
    for (const [name, project] of Object.entries(applied.projects)) {
      const p = asObject(project);
      store.updateProject(name, {
        budget: p.budget,
        rateLimits: p.rateLimits,
        limit: p.limit,
        warning: p.warning,
        rpmCap: p.rpmCap,
        rpmEnabled: p.rpmEnabled,
        tpmCap: p.tpmCap,
        tpmEnabled: p.tpmEnabled,
        providers: p.providers,
      });
    }
    return applied.limits;
  };
  const settle = (policy: LimitPolicy) => {
    setBase(policy);
    setStates(NO_STATES);
    setDirty(false);
    live.current.dirty = false;
  };
  const autosave = useMemo(
    () =>
      createAutosave(
        700,
        async () => {
          const c = live.current;
          if (!c.dirty || c.status.saving || c.status.tone === "error") return null;
          setStatus({ saving: true, tone: "pending", message: "Saving…" });
          return save(false);
        },
        (outcome) => {
          if (outcome.ok) {
            if (!outcome.value) return;
            settle(outcome.value);
            setHadError(false);
            setStatus({ saving: false, tone: "success", message: "All synced" });
          } else {
            setHadError(true);
            setStatus({ saving: false, tone: "error", message: errorText(outcome.error) });
          }
        },
      ),
    [],
  );
  useEffect(
    () => () => {
      autosave.cancel();
      const c = live.current;
      if (!c.dirty) return;
      const kept: Stash = {
        draft: c.base,
        baseline: c.stored,
        revision: c.revision,
        unit: c.unit,
        scale: c.scale,
        global: c.states.global,
        projects: c.states.projects,
        providers: c.states.providers,
        models: c.states.models,
        buckets: c.states.buckets,
      };
      save(true).catch(() => stashProposal(appMode, STASH_SCOPE, kept));
    },
    [],
  );

  const touch = () => {
    setDirty(true);
    live.current.dirty = true;
    setStatus({ saving: false, tone: "pending", message: "Unsaved proposal" });
    live.current.status = { saving: false, tone: "pending", message: "Unsaved proposal" };
    autosave.schedule();
  };
  const stateFrom = (path: string[], legacyLimit: number): EditorState => {
    const b = bucketView(shown, path, legacyLimit, legacyLimit * 0.8, unit, window);
    return { limit: b.limit, warning: b.warning, unlimited: !b.enabled };
  };
  const monthlyDollars = unit === "dollars" && scale === "monthly";
  const legacyGlobal = (key: string, fallback: number) => (monthlyDollars ? Number(state.limits[key]?.limit) || fallback : 0);
  const globalNow = states.global ?? stateFrom(["global"], legacyGlobal("global", 500));
  const legacyProject = (name: string) => asObject(state.projects[name]);
  const legacyProvider = (name: string, provider: string) => asObject(legacyProject(name).providers)[provider];
  const keys = {
    project: (name: string) => editorStateKey(name, null, unit, window),
    provider: (project: string | null, provider: string) => editorStateKey(project, provider, unit, window),
    model: (project: string | null, scope: string) => editorStateKey(project, scope, unit, window),
  };
  const now = {
    project: (name: string) =>
      states.projects[keys.project(name)] ?? stateFrom(["projects", name], monthlyDollars ? Number(legacyProject(name).limit) || 500 : 0),
    globalProvider: (p: string) => states.providers[keys.provider(null, p)] ?? stateFrom(["providers", p], legacyGlobal(p, 0)),
    globalModel: (m: string) => states.models[keys.model(null, m)] ?? stateFrom(["models", m], legacyGlobal(m, 0)),
    provider: (name: string, p: string) =>
      states.providers[keys.provider(name, p)] ?? projectProviderDefault(shown, name, legacyProvider(name, p), p, unit, window),
    model: (name: string, p: string, m: string) =>
      states.models[keys.model(name, `${p}::${m}`)] ?? projectModelDefault(shown, name, legacyProvider(name, p), p, m, unit, window),
    bucket: (path: ScopePath) => states.buckets[bucketStateKey(path)] ?? stateFrom(path, 0),
  };
  const edit = (current: EditorState, change: Partial<EditorState>, path: string[]): EditorState => {
    let next = { ...current, ...change };
    if (change.limit !== undefined) next.warning = Math.min(next.warning, change.limit);
    if (change.warning !== undefined) next.warning = Math.min(change.warning, next.limit);
    if (change.unlimited === false && unit === "dollars" && next.limit === 0) {
      const limit = derivedDollarCeiling(nodeAt(shown, path), window);
      next = { ...next, limit, warning: Math.min(cents(limit * 0.8), limit) };
    }
    return next;
  };
  const setGlobal = (change: Partial<EditorState>) => {
    setStates({ ...states, global: edit(globalNow, change, ["global"]) });
    touch();
  };
  type Kind = "projects" | "providers" | "models" | "buckets";
  const setScope = (kind: Kind, key: string, current: EditorState, path: ScopePath, change: Partial<EditorState>) => {
    setStates({ ...states, [kind]: { ...states[kind], [key]: edit(current, change, path) } });
    touch();
  };
  const reset = (policy: LimitPolicy) => {
    setBase(policy);
    setStates(NO_STATES);
  };
  const switchView = async (nextUnit: LimitUnit, nextScale: string) => {
    if (live.current.dirty) {
      try {
        reset(await save(false));
      } catch (error) {
        setStatus({ saving: false, tone: "error", message: errorText(error) });
        return;
      }
    }
    setStates(NO_STATES);
    setDirty(false);
    live.current.dirty = false;
    setUnit(nextUnit);
    setScale(nextScale);
    store.setLimitDisplayMode(nextUnit);
    store.setLimitTimeScale(nextScale);
  };
  // A jump keeps the pending proposal as the draft (the states fold into
  // it), moves to the bucket's unit and window and scrolls to its card.
  const jumpTo = (bucket: LimitBucket) => {
    const c = live.current;
    autosave.cancel();
    reset(c.shown);
    const nextScale = bucket.window === "minute" ? "monthly" : bucket.window;
    setUnit(bucket.unit);
    setScale(nextScale);
    store.setLimitDisplayMode(bucket.unit);
    store.setLimitTimeScale(nextScale);
    if (c.dirty) setStatus({ saving: false, tone: "warning", message: "Unsaved proposal retained" });
    const path = bucket.path;
    if (path[0] === "projects" && path[2] === "providers" && path[3]) setExpanded((open) => [...open, `${path[1]}::${path[3]}`]);
    globalThis.setTimeout(() => scrollToLimit(editorElementId(path)), 50);
  };
  const close = async () => {
    if (status.saving) return;
    if (live.current.dirty) {
      autosave.cancel();
      try {
        settle(await save(true));
      } catch (error) {
        setStatus({ saving: false, tone: "error", message: errorText(error) });
        return;
      }
    }
    onClose();
  };
  useEffect(() => {
    const key = (e: KeyboardEvent) => e.key === "Escape" && void close();
    document.addEventListener("keydown", key);
    return () => document.removeEventListener("keydown", key);
  });

  const names = Object.keys(state.projects).filter((n) => focusProject === null || n === focusProject);
  const indicator = editorIndicator({
    dirty,
    restored: restored !== null && status.message === "Unsaved proposal restored",
    reviewKey,
    tone: status.tone,
    message: shownError || status.message,
    saving: status.saving,
    hadError,
  });
  const reviewLabel = dirty ? reviewButtonLabel(reviewKey) : null;
  const maxOf = (kind: "provider" | "model") => LIMIT_SLIDER_DEFAULTS[unit][kind];
  const unitTag = unit === "dollars" ? "$" : unit.toUpperCase();
  const windowText = unit === "dollars" ? scale : "per minute";
  const globalCards = globalScopeCards(shown);
  const bucketCards = modelBucketCards(shown, unit, unit === "dollars" ? (scale as "monthly") : "minute");
  const providerName = (key: string) => PROVIDER_REGISTRY[key]?.name ?? key;

  const ceilingPair = (current: EditorState, onChange: (change: Partial<EditorState>) => void, max: number, color = "#10B981") => (
    <>
      <LimitSlider label="CONFIGURED CEILING" value={current.limit} unit={unit} color={color} max={max} onChange={(v) => onChange({ limit: v })} />
      <LimitSlider label="WARNING" value={current.warning} unit={unit} color="#F59E0B" max={current.limit} onChange={(v) => onChange({ warning: v })} />
    </>
  );
  // A global provider or model scope, or a provider-model or project-model
  // bucket: a title, the switch, both sliders and (for buckets) the cap line.
  const scopeCard = (
    path: ScopePath,
    title: string,
    subtitle: string,
    current: EditorState,
    onChange: (change: Partial<EditorState>) => void,
    max: number,
    capLine: boolean,
  ) => (
    <section key={path.join("/")} id={editorElementId(path)} class="plm-card plm-scope">
      <div class="plm-card-head">
        <div>
          <h3>{title}</h3>
          {subtitle && <small>{subtitle}</small>}
        </div>
        <PauseSwitch active={!current.unlimited} label="ENABLED" onToggle={() => onChange({ unlimited: !current.unlimited })} />
      </div>
      {ceilingPair(current, onChange, max)}
      {capLine && <EffectiveCapLine unit={unit} path={path} />}
    </section>
  );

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
                {ceilingPair(current, change, sliderMinimum(current.limit, maxOf("provider")), row?.color)}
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
                  {!model.unlimited && ceilingPair(model, modelChange, sliderMinimum(model.limit, current.unlimited ? maxOf("model") : current.limit))}
                </div>
              );
            })}
          </div>
        )}
      </div>
    );
  };

  return (
    <div class="plm-backdrop" onClick={(e) => e.target === e.currentTarget && void close()}>
      <div class="plm-modal glass-panel" role="dialog" aria-modal="true" aria-label="GRANULAR PROJECT LIMITS">
        <header class="plm-head">
          <span>⚙</span>
          <h2>GRANULAR PROJECT LIMITS</h2>
          <p>{projectsSubtitle(names.length, state.activeProviders.length)}</p>
          <button type="button" aria-label="Close" onClick={() => void close()}>
            ✕
          </button>
        </header>
        <div class="plm-controls" inert={status.saving}>
          <span>UNIT</span>
          {(["dollars", "tpm", "rpm"] as const).map((u) => (
            <button key={u} type="button" class={`plm-unit-${u}`} aria-pressed={unit === u} onClick={() => void switchView(u, scale)}>
              {u === "dollars" ? "$" : u.toUpperCase()}
            </button>
          ))}
          {unit === "dollars" ? (
            <>
              <span>SCALE</span>
              {["hourly", "daily", "monthly"].map((s) => (
                <button key={s} type="button" aria-pressed={scale === s} onClick={() => void switchView(unit, s)}>
                  {s.toUpperCase()}
                </button>
              ))}
            </>
          ) : (
            <span>Rate limits are always per-minute</span>
          )}
        </div>
        <LimitConstraintsContext.Provider value={{ limits: shown, baseline: stored, unit, window, dirty, onEdit: jumpTo }}>
          <div class="plm-body" inert={status.saving}>
            <div id="plm-review">
              <LimitsReviewPanel
                limits={shown}
                baseline={stored}
                appMode={appMode}
                expectedRevision={revision}
                store={store}
                onSaveLimitSettings={onSaveLimitSettings}
                onStatus={setReviewKey}
                onEdit={jumpTo}
                onApplied={(result, policy) => {
                  autosave.cancel();
                  settle(policy);
                  if (result.status === "saved") setHadError(false);
                  const next = asObject(result.settings).limits_revision;
                  if (typeof next === "string") setRevision(next);
                  setStatus({ saving: false, tone: result.status === "saved" ? "success" : "warning", message: result.message });
                }}
              />
            </div>
            <section id="plm-global-limit" class="plm-card">
              <div class="plm-card-head">
                <h3>{`GLOBAL CONFIGURED CEILING · ${appMode.toUpperCase()}`}</h3>
                <PauseSwitch active={!globalNow.unlimited} label="ENABLED" onToggle={() => setGlobal({ unlimited: !globalNow.unlimited })} />
              </div>
              <LimitSlider
                label="GLOBAL CONFIGURED CEILING"
                value={globalNow.limit}
                unit={unit}
                max={maxOf("provider")}
                onChange={(v) => setGlobal({ limit: v })}
              />
              <LimitSlider
                label="WARNING"
                value={globalNow.warning}
                unit={unit}
                color="#F59E0B"
                max={globalNow.limit}
                onChange={(v) => setGlobal({ warning: v })}
              />
              <EffectiveCapLine unit={unit} path={["global"]} />
              <small>
                Effective caps include applicable scope and longer-window ceilings. They are configuration bounds, not remaining quota; runtime enforcement
                remains backend truth. Sandbox settings are simulated. Initial unsaved values are examples, not verified provider allowances.
              </small>
            </section>
            {globalCards.providers.map((p) => {
              const current = now.globalProvider(p);
              const path = ["providers", p];
              return scopeCard(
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
                b.path,
                `${b.label} · ${windowText}`,
                "",
                current,
                (c) => setScope("buckets", bucketStateKey(b.path), current, b.path, c),
                sliderMinimum(current.limit, maxOf("model")),
                true,
              );
            })}
            {names.length === 0 ? (
              <div class="plm-empty">
                <b>No Projects Configured</b>
                <span>Create a project in the Projects Nexus to configure limits</span>
              </div>
            ) : (
              names.map((name) => {
                const p = legacyProject(name);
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
                    <LimitSlider
                      label={`PROJECT CONFIGURED CEILING (${unitTag})`}
                      value={current.limit}
                      unit={unit}
                      path={path}
                      onChange={(v) => change({ limit: v })}
                    />
                    <LimitSlider
                      label="WARNING"
                      value={current.warning}
                      unit={unit}
                      color="#F59E0B"
                      max={current.limit}
                      onChange={(v) => change({ warning: v })}
                    />
                    <EffectiveCapLine unit={unit} path={path} />
                    {providers.length === 0 ? <p>No providers configured for this project</p> : providers.map((provider) => providerCard(name, provider))}
                  </section>
                );
              })
            )}
          </div>
        </LimitConstraintsContext.Provider>
        <footer class="plm-save-bar" role="status">
          <span class={`plm-save-${status.tone}`}>{indicator}</span>
          {reviewLabel && (
            <button
              type="button"
              onClick={() => {
                const panel = document.getElementById("plm-review");
                panel?.scrollIntoView({ block: "center" });
                panel?.querySelector<HTMLButtonElement>("button.lim-review-apply:not([disabled])")?.focus();
              }}
            >
              {reviewLabel}
            </button>
          )}
          {dirty && (
            <button
              type="button"
              onClick={() => {
                autosave.cancel();
                settle(stored);
                setStatus({ saving: false, tone: "idle", message: "" });
              }}
            >
              DISCARD
            </button>
          )}
        </footer>
      </div>
    </div>
  );
}
