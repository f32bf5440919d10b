// The project limits editor ("GRANULAR PROJECT LIMITS"): a modal that edits
// the global and project ceilings of one unit and window at a time as editor
// states, saved 700 ms after the last edit; unsaved work survives a failed
// close as a stashed proposal that the next opening restores.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { assertPolicyChange, asObject, nodeAt, type JsonObject, type LimitBucket, type LimitPolicy, type LimitUnit, type ScopePath } from "../policy/index";
import {
  editorStateKey,
  rebaseDraft,
  settingsFromPolicy,
  stashProposal,
  takeStashedProposal,
  LIMIT_SLIDER_DEFAULTS,
  derivedDollarCeiling,
  type EditorState,
} from "../changes/index";
import type { ProviderState, ProviderStateStore } from "../store/index";
import type { SaveSettings } from "../save/index";
import { withEmptyPolicy, bucketView } from "./bucket-view";
import { createAutosave } from "./autosave";
import { editorIndicator, projectsSubtitle, reviewButtonLabel } from "./review-texts";
import { LimitConstraintsContext, scrollToLimit } from "./controls";
import { bucketStateKey, editorElementId, projectModelDefault, projectProviderDefault } from "./editor-cards";
import { applyAll, cents, errorText, NO_STATES, STASH_SCOPE, type Stash, type States } from "./editor-draft";
import { globalSections, projectSection, type CardEditing, type ScopeKeys, type ScopeKind, type ScopeNow } from "./limit-cards";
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

export function ProjectLimitsEditor(props: ProjectLimitsEditorProps) {
  return props.isOpen ? <OpenEditor {...props} /> : null;
}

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
  const keys: ScopeKeys = {
    project: (name: string) => editorStateKey(name, null, unit, window),
    provider: (project: string | null, provider: string) => editorStateKey(project, provider, unit, window),
    model: (project: string | null, scope: string) => editorStateKey(project, scope, unit, window),
  };
  const now: ScopeNow = {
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
  const setScope = (kind: ScopeKind, key: string, current: EditorState, path: ScopePath, change: Partial<EditorState>) => {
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
  const cards: CardEditing = { unit, scale, now, keys, setScope, maxOf, expanded, setExpanded };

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
            {globalSections(cards, appMode, shown, globalNow, setGlobal)}
            {names.length === 0 ? (
              <div class="plm-empty">
                <b>No Projects Configured</b>
                <span>Create a project in the Projects Nexus to configure limits</span>
              </div>
            ) : (
              names.map((name) => projectSection(cards, name, legacyProject(name)))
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
