// The project limits editor ("GRANULAR PROJECT LIMITS"): a modal that edits
// the global and project ceilings of one unit and window at a time as editor
// states, saved 700 ms after the last edit; unsaved work survives a failed
// close as a stashed proposal that the next opening restores.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { assertPolicyChange, asObject, nodeAt, type JsonObject, type LimitPolicy, type LimitUnit } from "../policy/index";
import {
  applyEditorStates,
  editorStateKey,
  rebaseDraft,
  settingsFromPolicy,
  stashProposal,
  takeStashedProposal,
  LIMIT_SLIDER_DEFAULTS,
  derivedDollarCeiling,
  type EditorState,
  type EditorStates,
} from "../changes/index";
import type { ProviderState, ProviderStateStore } from "../store/index";
import type { SaveSettings } from "../save/index";
import { withEmptyPolicy, bucketView } from "./bucket-view";
import { createAutosave } from "./autosave";
import { editorIndicator, projectsSubtitle, reviewButtonLabel } from "./review-texts";
import { EffectiveCapLine, LimitConstraintsContext, LimitSlider, PausedBadge, PauseSwitch } from "./controls";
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
}

const cents = (v: number) => Math.floor(v * 100 + 1e-9) / 100;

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
  const [scale, setScale] = useState("monthly");
  const [globalState, setGlobalState] = useState<EditorState | null>(restored?.global ?? null);
  const [projectStates, setProjectStates] = useState<EditorStates>(restored?.projects ?? {});
  const [base, setBase] = useState<LimitPolicy>(restored?.draft ?? stored);
  const [dirty, setDirty] = useState(restored !== null);
  const [status, setStatus] = useState({ saving: false, tone: restored ? "pending" : "idle", message: restored ? "Unsaved proposal restored" : "" });
  const [hadError, setHadError] = useState(false);
  const [reviewKey, setReviewKey] = useState("");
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

  let shown = base;
  let shownError = "";
  try {
    shown = applyEditorStates({ limits: base, projects: state.projects, globalState, projectStates, unit, scale, validate: false }).limits;
  } catch (error) {
    shownError = `${error instanceof Error ? error.message : "Save issue"} Nothing saved.`;
  }
  const live = useRef({ base, globalState, projectStates, dirty, status, revision, stored, unit, scale });
  live.current = { base, globalState, projectStates, dirty, status, revision, stored, unit, scale };

  const save = async (exiting: boolean) => {
    const c = live.current;
    const applied = applyEditorStates({
      limits: c.base,
      projects: state.projects,
      globalState: c.globalState,
      projectStates: c.projectStates,
      unit: c.unit,
      scale: c.scale,
      validate: false,
    });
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
            setBase(outcome.value);
            setGlobalState(null);
            setProjectStates({});
            setDirty(false);
            setHadError(false);
            setStatus({ saving: false, tone: "success", message: "All synced" });
          } else {
            setHadError(true);
            setStatus({ saving: false, tone: "error", message: (outcome.error instanceof Error && outcome.error.message) || "Save issue" });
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
        global: c.globalState,
        projects: c.projectStates,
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
  const stateFrom = (path: string[], legacyLimit: number) => {
    const b = bucketView(shown, path, legacyLimit, legacyLimit * 0.8, unit, window);
    return { limit: b.limit, warning: b.warning, unlimited: !b.enabled };
  };
  const globalNow = globalState ?? stateFrom(["global"], unit === "dollars" && scale === "monthly" ? Number(state.limits.global?.limit) || 500 : 0);
  const projectNow = (name: string) => {
    const own = projectStates[editorStateKey(name, null, unit, window)];
    if (own) return own;
    const p = asObject(state.projects[name]);
    return stateFrom(["projects", name], unit === "dollars" && scale === "monthly" ? Number(p.limit) || 500 : 0);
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
    setGlobalState(edit(globalNow, change, ["global"]));
    touch();
  };
  const setProject = (name: string, change: Partial<EditorState>) => {
    setProjectStates({ ...projectStates, [editorStateKey(name, null, unit, window)]: edit(projectNow(name), change, ["projects", name]) });
    touch();
  };
  const switchView = async (nextUnit: LimitUnit, nextScale: string) => {
    if (live.current.dirty) {
      try {
        setBase(await save(false));
      } catch (error) {
        setStatus({ saving: false, tone: "error", message: (error instanceof Error && error.message) || "Save issue" });
        return;
      }
    }
    setGlobalState(null);
    setProjectStates({});
    setDirty(false);
    setUnit(nextUnit);
    setScale(nextScale);
    store.setLimitDisplayMode(nextUnit);
    store.setLimitTimeScale(nextScale);
  };
  const close = async () => {
    if (status.saving) return;
    if (live.current.dirty) {
      autosave.cancel();
      try {
        setBase(await save(true));
        setDirty(false);
        live.current.dirty = false;
      } catch (error) {
        setStatus({ saving: false, tone: "error", message: (error instanceof Error && error.message) || "Save issue" });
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
            <button key={u} type="button" aria-pressed={unit === u} onClick={() => void switchView(u, scale)}>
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
        <LimitConstraintsContext.Provider value={{ limits: shown, baseline: stored, unit, window, dirty }}>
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
                onApplied={(result, policy) => {
                  autosave.cancel();
                  setBase(policy);
                  setGlobalState(null);
                  setProjectStates({});
                  setDirty(false);
                  setStatus({ saving: false, tone: result.status === "saved" ? "success" : "warning", message: result.message });
                }}
              />
            </div>
            <section id="plm-global-limit" class="plm-card">
              <h3>{`GLOBAL CONFIGURED CEILING · ${appMode.toUpperCase()}`}</h3>
              <PauseSwitch active={!globalNow.unlimited} label="ENABLED" onToggle={() => setGlobal({ unlimited: !globalNow.unlimited })} />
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
            {names.length === 0 ? (
              <div class="plm-empty">
                <b>No Projects Configured</b>
                <span>Create a project in the Projects Nexus to configure limits</span>
              </div>
            ) : (
              names.map((name) => {
                const p = asObject(state.projects[name]);
                const now = projectNow(name);
                const providers = Object.keys(asObject(p.providers));
                const title = unit === "dollars" ? `PAUSE ${scale.toUpperCase()} PROJECT CEILING` : `PAUSE PROJECT ${unit.toUpperCase()} CEILING`;
                const who = name || "this project";
                const subtitle = `${unit === "dollars" ? `${who} ${scale} dollar limits` : `${who} ${unit.toUpperCase()} limits`}${now.unlimited ? " paused; independently enabled ancestors and children still apply" : " configured in this view"}`;
                return (
                  <section key={name} id={`plm-project-${name}`} class="plm-card">
                    <h3>{`${typeof p.icon === "string" ? p.icon : "◉"} ${name}`}</h3>
                    <small>{`ID: ${typeof p.id === "string" ? p.id : "—"} · ${providers.length} provider${providers.length === 1 ? "" : "s"}`}</small>
                    <div class="plm-pause">
                      <div>
                        <b>{title}</b>
                        <small>{subtitle}</small>
                      </div>
                      <PauseSwitch size="lg" active={!now.unlimited} label={title} onToggle={() => setProject(name, { unlimited: !now.unlimited })} />
                      {now.unlimited && <PausedBadge />}
                    </div>
                    <LimitSlider
                      label={`PROJECT CONFIGURED CEILING (${unitTag})`}
                      value={now.limit}
                      unit={unit}
                      path={["projects", name]}
                      onChange={(v) => setProject(name, { limit: v })}
                    />
                    <LimitSlider
                      label="WARNING"
                      value={now.warning}
                      unit={unit}
                      color="#F59E0B"
                      max={now.limit}
                      onChange={(v) => setProject(name, { warning: v })}
                    />
                    <EffectiveCapLine unit={unit} path={["projects", name]} />
                    {providers.length === 0 && <p>No providers configured for this project</p>}
                  </section>
                );
              })
            )}
          </div>
        </LimitConstraintsContext.Provider>
        <footer class="plm-save-bar" role="status">
          <span>{indicator}</span>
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
                setGlobalState(null);
                setProjectStates({});
                setBase(stored);
                setDirty(false);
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
