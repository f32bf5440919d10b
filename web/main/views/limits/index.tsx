// The Limits view ("GRANULAR LIMITS ENGINE"): enforcement switches and
// ceilings for the global scope, providers, models and projects in one unit
// and window at a time, saved 700 ms after the last edit through the main
// window's settings saver, with the review panel for drafts that need parent
// increases and a summary of the Flight Rules.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  bucketView,
  createAutosave,
  dollarSliderMax,
  editedBucket,
  enforcementBucket,
  flightRulesSummary,
  limitKeyPath,
  pauseScope,
  readFlightRulesStatus,
  stashProposal,
  takeStashedProposal,
  rebaseDraft,
  withEmptyPolicy,
  writeViewBucket,
  useProviderStore,
  LimitConstraintsContext,
  LimitsReviewPanel,
  EffectiveCapLine,
  LimitSlider,
  LimitInput,
  PauseSwitch,
  UNIT_LABELS,
  LIMIT_SLIDER_DEFAULTS,
  RATE_SLIDER_RANGES,
  ProjectLimitsEditor,
  PROVIDER_REGISTRY,
  scrollToLimit,
  policyEqual,
  type EditorBucket,
  type JsonObject,
  type LimitBucket,
  type LimitPolicy,
  type LimitUnit,
  type ScopePath,
} from "../../shared";
import type { ViewSlices } from "../../shared";
import { useAssistantProjectScope } from "../../../modules/assistant-project-scope/index";
import { saveLimitsDraft } from "./save";
import { ProjectsTab } from "./ProjectsTab";
import { ModelSelector } from "./ModelSelector";
import { LIMITS_STYLES } from "./styles";

type Tab = "global" | "providers" | "models" | "projects";
const TABS: Array<[Tab, string, string]> = [
  ["global", "🌐", "GLOBAL"],
  ["providers", "⬡", "PROVIDERS"],
  ["models", "◆", "MODELS"],
  ["projects", "📁", "PROJECTS"],
];
const WINDOW_TAGS: Record<string, string> = { hourly: "/hr", daily: "/day", monthly: "/mo" };

interface Status {
  saving: boolean;
  tone: "idle" | "pending" | "success" | "warning" | "error";
  message: string;
}
const IDLE: Status = { saving: false, tone: "idle", message: "" };
const STASH_SCOPE = "limits-dashboard";

interface Stash {
  draft: LimitPolicy;
  baseline: LimitPolicy;
  revision: string | null;
  legacyKeys: string[];
  projectNames: string[];
}

const amountText = (value: number, unit: LimitUnit) =>
  unit === "dollars" ? `$${value.toFixed(2)}` : `${Math.round(value).toLocaleString("en-US")} ${UNIT_LABELS[unit]}`;

type LimitsSlices = Pick<ViewSlices, "data" | "writer" | "selection">;

export default function LimitsDashboard(slices: LimitsSlices) {
  const project = useAssistantProjectScope();
  const providerStore = useProviderStore();
  if (!providerStore)
    return (
      <div class="glass-panel" data-project={project ?? ""}>
        LOADING LIMITS
      </div>
    );
  return <LimitsView {...slices} providerStore={providerStore} />;
}

function LimitsView({ data, writer, selection, providerStore }: LimitsSlices & { providerStore: NonNullable<ReturnType<typeof useProviderStore>> }) {
  const { appMode } = data;
  const { settings } = writer;
  const { store, snapshot } = providerStore;
  const state = snapshot.state;
  const unit = (["dollars", "tpm", "rpm"].includes(state.limitDisplayMode) ? state.limitDisplayMode : "dollars") as LimitUnit;
  const window = unit === "dollars" ? state.limitTimeScale || "monthly" : "minute";
  const settingsRecord = settings as unknown as JsonObject;
  const baseline = useMemo(
    () => withEmptyPolicy(appMode === "live" ? settingsRecord.enforced_limits_v1 : (state.limitProfiles ?? settingsRecord.enforced_limits_v1)),
    [appMode, settingsRecord.enforced_limits_v1, state.limitProfiles],
  );
  const settingsRevision = typeof settingsRecord.limits_revision === "string" ? settingsRecord.limits_revision : null;
  const restored = useMemo(() => {
    const stash = takeStashedProposal<Stash>(appMode, STASH_SCOPE);
    return stash ? { ...stash, draft: rebaseDraft(stash.baseline, stash.draft, baseline) } : null;
  }, []);
  const [tab, setTab] = useState<Tab>("global");
  const [draft, setDraft] = useState<LimitPolicy>(restored?.draft ?? baseline);
  const [dirty, setDirty] = useState(restored !== null);
  const [status, setStatus] = useState<Status>(restored ? { saving: false, tone: "pending", message: "Unsaved proposal restored" } : IDLE);
  const [revision, setRevision] = useState<string | null>(restored?.revision ?? settingsRevision);
  const [sliderMaxText, setSliderMaxText] = useState("");
  const legacyKeys = useRef(new Set<string>(restored?.legacyKeys ?? []));
  const projectNames = useRef(new Set<string>(restored?.projectNames ?? []));
  const live = useRef({ draft, dirty, status, revision, baseline });
  live.current = { draft, dirty, status, revision, baseline };
  const providers = Object.keys(PROVIDER_REGISTRY);

  useEffect(() => {
    if (!dirty) {
      setDraft(baseline);
      setRevision(settingsRevision);
    }
  }, [baseline, settingsRevision]);
  useEffect(() => {
    if (state.limitTimeScale !== "monthly") store.setLimitTimeScale("monthly");
  }, []);
  useEffect(() => {
    const onError = (e: Event) => setStatus({ saving: false, tone: "error", message: String((e as CustomEvent).detail ?? "Save issue") });
    globalThis.addEventListener("vexa:limits-save-error", onError);
    return () => globalThis.removeEventListener("vexa:limits-save-error", onError);
  }, []);

  const runSave = (exiting: boolean) =>
    saveLimitsDraft({
      appMode,
      stored: live.current.baseline,
      draft: live.current.draft,
      revision: live.current.revision,
      exiting,
      legacyKeys: [...legacyKeys.current],
      projectNames: [...projectNames.current],
      store,
      onSaveLimitSettings: writer.saveLimitSettings,
    });

  const autosave = useMemo(
    () =>
      createAutosave(
        700,
        async () => {
          const { dirty: isDirty, status: s } = live.current;
          if (!isDirty || s.saving || s.tone === "error") return null;
          setStatus({ saving: true, tone: "pending", message: "Saving…" });
          return runSave(false);
        },
        (outcome) => {
          if (outcome.ok) {
            if (!outcome.value) return;
            legacyKeys.current.clear();
            projectNames.current.clear();
            setDraft(outcome.value.policy);
            setRevision(outcome.value.revision);
            setDirty(false);
            const { mirrorError } = outcome.value;
            setStatus(mirrorError ? { saving: false, tone: "error", message: mirrorError } : { saving: false, tone: "success", message: "All synced" });
          } else {
            const message = outcome.error instanceof Error && outcome.error.message ? outcome.error.message : "Save issue";
            setStatus({ saving: false, tone: "error", message });
          }
        },
      ),
    [appMode, store, writer.saveLimitSettings],
  );

  // Leaving the view with pending edits saves them once more; a failure
  // keeps the proposal for the next opening.
  useEffect(
    () => () => {
      autosave.cancel();
      if (!live.current.dirty) return;
      const kept: Stash = {
        draft: live.current.draft,
        baseline: live.current.baseline,
        revision: live.current.revision,
        legacyKeys: [...legacyKeys.current],
        projectNames: [...projectNames.current],
      };
      runSave(true).catch(() => stashProposal(appMode, STASH_SCOPE, kept));
    },
    [],
  );

  const legacyOf = (key: string) => {
    if (key.startsWith("project::")) {
      const p = (state.projects as Record<string, JsonObject>)[key.slice(9)] ?? {};
      return { limit: Number(p.limit) || 0, warning: Number(p.warning) || 0 };
    }
    const entry = state.limits[key] ?? { limit: 10, warning: 8 };
    return { limit: Number(entry.limit) || 0, warning: Number(entry.warning) || 0 };
  };
  const view = (key: string): EditorBucket => {
    const legacy = legacyOf(key);
    return bucketView(draft, limitKeyPath(key, providers), legacy.limit, legacy.warning, unit, window);
  };
  const write = (key: string, bucket: EditorBucket) => {
    try {
      const next = writeViewBucket(live.current.draft, limitKeyPath(key, providers), unit, window, bucket);
      if (unit === "dollars" && window === "monthly") key.startsWith("project::") ? projectNames.current.add(key.slice(9)) : legacyKeys.current.add(key);
      setDraft(next);
      live.current.draft = next;
      setDirty(true);
      live.current.dirty = true;
      setStatus({ saving: false, tone: "pending", message: "Saving…" });
      live.current.status = { saving: false, tone: "pending", message: "Saving…" };
      autosave.schedule();
    } catch (error) {
      setStatus({ saving: false, tone: "error", message: error instanceof Error ? error.message : "Save issue" });
    }
  };
  const editValue = (key: string, field: "limit" | "warning", value: number) => write(key, editedBucket(view(key), field, value));
  const setEnforcement = (key: string, enabled: boolean) => {
    write(key, enforcementBucket(draft, limitKeyPath(key, providers), unit, window, enabled, legacyOf(key)));
    if (enabled) writer.limitEnforcementHint.maybeExplain(true);
  };
  const setDraftPolicy = (next: LimitPolicy) => {
    setDraft(next);
    live.current.draft = next;
    setDirty(true);
    live.current.dirty = true;
    autosave.schedule();
  };
  const discard = () => {
    autosave.cancel();
    legacyKeys.current.clear();
    projectNames.current.clear();
    setDraft(baseline);
    setDirty(false);
    setStatus(IDLE);
  };
  const elementOf = (path: ScopePath) =>
    path[0] === "global"
      ? "ld-global"
      : path[0] === "providers"
        ? `ld-provider-${path[1]}`
        : path[0] === "models"
          ? `ld-model-${path[1]}`
          : `project::${path[1]}`;
  const jump = (bucket: LimitBucket) => {
    store.setLimitDisplayMode(bucket.unit);
    if (bucket.window !== "minute") store.setLimitTimeScale(bucket.window);
    if (bucket.path[0] === "projects" && bucket.path.length > 2) {
      store.updateProject(bucket.path[1], { showLimits: true });
      return;
    }
    setTab(bucket.path[0] as Tab);
    globalThis.setTimeout(() => scrollToLimit(elementOf(bucket.path)), 50);
  };

  const summary = flightRulesSummary(readFlightRulesStatus(data.flightRulesStatus), Date.now());
  const activeProviders = state.activeProviders;
  const selectedModels = Object.values(state.activeModels).reduce((n, list) => n + list.length, 0);
  const switchUnit = (next: string) => store.setLimitDisplayMode(next);
  const switchScale = (next: string) => store.setLimitTimeScale(next);
  const globalView = view("global");
  const fallbackMax = Number(sliderMaxText) > 0 ? Number(sliderMaxText) : LIMIT_SLIDER_DEFAULTS.dollars.provider;
  const rateMax = unit === "dollars" ? 0 : RATE_SLIDER_RANGES[unit];
  const sliderMax = (key: string, fallback: number) =>
    unit === "dollars" ? dollarSliderMax(draft, limitKeyPath(key, providers), legacyOf(key).limit, legacyOf(key).warning, window, fallback) : rateMax;
  const unitTag = unit === "dollars" ? `($${WINDOW_TAGS[window] ?? ""})` : `(${UNIT_LABELS[unit]})`;
  const indicator =
    status.tone === "error"
      ? status.message
      : status.saving
        ? "Saving…"
        : dirty
          ? restored && status.message === "Unsaved proposal restored"
            ? "Unsaved proposal restored"
            : "Unsaved proposal"
          : status.tone === "success"
            ? status.message || "All synced"
            : "All synced";

  const ceilingControls = (key: string, path: ScopePath, color: string, fallback: number, labels = ["Configured ceiling", "Warning Threshold"]) => {
    const b = view(key);
    return (
      <>
        <EffectiveCapLine unit={unit} path={path} />
        <LimitSlider
          label={`${labels[0]} ${unitTag}`}
          value={b.limit}
          unit={unit}
          color={color}
          path={path}
          onChange={(v) => editValue(key, "limit", v)}
          max={unit === "dollars" && key !== "global" ? undefined : sliderMax(key, fallback)}
        />
        <LimitSlider
          label={`${labels[1]} ${unitTag}`}
          value={b.warning}
          unit={unit}
          color="#F59E0B"
          max={b.limit}
          onChange={(v) => editValue(key, "warning", v)}
        />
      </>
    );
  };
  const enforcementRow = (label: string, key: string, helperOn: string, helperOff: string) => {
    const on = view(key).enabled;
    return (
      <div class="ld-enforcement-row">
        <div>
          <b>{label}</b>
          <small>{on ? helperOn : helperOff}</small>
        </div>
        <button type="button" role="switch" aria-checked={on} aria-label={label} class={`ld-toggle${on ? " on" : ""}`} onClick={() => setEnforcement(key, !on)}>
          {on ? "CONFIGURED" : "BYPASSED (PAUSED)"}
        </button>
      </div>
    );
  };

  return (
    <LimitConstraintsContext.Provider value={{ limits: draft, baseline, unit, window, dirty, onEdit: jump }}>
      <div class="ld-shell">
        <style>{LIMITS_STYLES}</style>
        <LimitsReviewPanel
          limits={draft}
          baseline={baseline}
          appMode={appMode}
          expectedRevision={revision}
          store={store}
          onSaveLimitSettings={writer.saveLimitSettings}
          onEdit={jump}
          onApplied={(result, policy) => {
            autosave.cancel();
            legacyKeys.current.clear();
            projectNames.current.clear();
            setDraft(policy);
            setDirty(false);
            const next = (result.settings as JsonObject | undefined)?.limits_revision;
            if (typeof next === "string") setRevision(next);
            setStatus(
              result.status === "saved" ? { saving: false, tone: "success", message: "All synced" } : { saving: false, tone: "error", message: result.message },
            );
          }}
        />
        <header class="ld-head">
          <h2>GRANULAR LIMITS ENGINE</h2>
          <p>{`Cascading budget boundaries · ${activeProviders.length} providers · ${selectedModels} models active`}</p>
        </header>
        <div class="ld-units">
          <span>UNIT:</span>
          {(
            [
              ["dollars", "💲 BUDGET"],
              ["tpm", "⚡ TOKENS PER MINUTE (TPM)"],
              ["rpm", "🔄 REQUESTS PER MINUTE (RPM)"],
            ] as const
          ).map(([id, label]) => (
            <button key={id} type="button" aria-pressed={unit === id} onClick={() => switchUnit(id)}>
              {label}
            </button>
          ))}
        </div>
        {unit === "dollars" ? (
          <div class="ld-scales">
            <span>SCALE:</span>
            {["hourly", "daily", "monthly"].map((s) => (
              <button key={s} type="button" aria-pressed={window === s} onClick={() => switchScale(s)}>
                {s.toUpperCase()}
              </button>
            ))}
            <small>Daily and hourly budget suggestions can derive from broader windows, but they stay OFF until you explicitly enable them.</small>
          </div>
        ) : (
          <div class="ld-scales">⚡ Rates are always per-minute</div>
        )}
        <div class="ld-warning">
          Active enforced limits only block API traffic routed through Vexa-controlled proxy paths. They do not stop direct provider traffic that bypasses Vexa,
          and they do not hard-stop Zodovira DOM telemetry or admin polling.
        </div>
        <section class="ld-flight glass-panel" aria-label="Flight Rules">
          <div>
            <h3>Flight Rules</h3>
            <p>
              Dedicated routing and policy surface. Check the live summary here, then open the full Flight Rules page for mode changes, fallback targets,
              observability, and guided testing.
            </p>
            <button type="button" onClick={() => selection.navigate("flight_rules")}>
              OPEN FLIGHT RULES →
            </button>
          </div>
          <div class="ld-flight-stats">
            {(
              [
                ["Live Mode", summary.mode],
                ["Observed", summary.observed],
                ["Reroute", summary.reroute],
                ["Last Action", summary.lastAction],
              ] as const
            ).map(([label, stat]) => (
              <div key={label} class="ld-flight-stat" title={stat.tooltip}>
                <span>{label}</span>
                <b>{stat.value}</b>
                <small>{stat.note}</small>
              </div>
            ))}
          </div>
        </section>
        <div class="ld-tabs" role="tablist">
          {TABS.map(([id, icon, label]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}>{`${icon} ${label}`}</button>
          ))}
        </div>
        {writer.limitEnforcementHint.show && (
          <div class="ld-hint" role="note">
            <b>Enforcement is opt-in.</b>
            <span>Turning a limit on changes Vexa from passive monitoring to active enforcement.</span>
            <button type="button" onClick={writer.limitEnforcementHint.dismiss}>
              DISMISS
            </button>
          </div>
        )}
        {tab === "global" && (
          <section id="ld-global" class="ld-card glass-panel">
            <h3>MASTER BUDGET / LIMIT</h3>
            {enforcementRow(
              unit === "dollars" ? `Global ${window} budget enforcement` : `Global ${UNIT_LABELS[unit]} enforcement`,
              "global",
              "Vexa will actively cap Vexa-controlled proxy traffic at this threshold.",
              "Monitoring only until you explicitly turn this limit on.",
            )}
            <EffectiveCapLine unit={unit} path={["global"]} />
            <div class="ld-meter">
              <div class="ld-meter-marker" style={{ left: `${Math.min(100, globalView.limit > 0 ? (globalView.warning / globalView.limit) * 100 : 0)}%` }} />
              <div class="ld-meter-labels">
                <span>{unit === "dollars" ? "$0" : `0 ${UNIT_LABELS[unit]}`}</span>
                <span>{`⚠ ${amountText(globalView.warning, unit)}`}</span>
                <span>{`⛔ ${amountText(globalView.limit, unit)}`}</span>
              </div>
            </div>
            {globalView.enabled ? (
              <>
                <LimitSlider
                  label={`Configured ceiling ${unitTag}`}
                  value={globalView.limit}
                  unit={unit}
                  path={["global"]}
                  max={sliderMax("global", fallbackMax)}
                  onChange={(v) => editValue("global", "limit", v)}
                />
                <LimitSlider
                  label={`Warning Threshold ${unitTag}`}
                  value={globalView.warning}
                  unit={unit}
                  color="#F59E0B"
                  max={globalView.limit}
                  onChange={(v) => editValue("global", "warning", v)}
                />
              </>
            ) : (
              <p class="ld-dim">
                {unit === "dollars"
                  ? `Global ${window} budget is monitoring only until you enable it.`
                  : `Global ${UNIT_LABELS[unit]} is monitoring only until you enable it.`}
              </p>
            )}
            {unit === "dollars" && (
              <label class="ld-slider-max">
                SLIDER MAX ($):{" "}
                <input type="number" min={1} value={sliderMaxText} onInput={(e) => setSliderMaxText((e.currentTarget as HTMLInputElement).value)} />
              </label>
            )}
          </section>
        )}
        {tab === "providers" && (
          <ProvidersTab
            state={state}
            store={store}
            unit={unit}
            view={view}
            enforcementRow={enforcementRow}
            ceilingControls={ceilingControls}
            globalOn={globalView.enabled}
          />
        )}
        {tab === "models" && (
          <ModelsTab
            state={state}
            unit={unit}
            view={view}
            editValue={editValue}
            setEnforcement={setEnforcement}
            onSelect={(provider, model) => store.toggleModel(provider, model)}
            onDeselect={(provider, model, id) => {
              store.toggleModel(provider, model);
              setDraftPolicy(pauseScope(live.current.draft, ["models", id]));
            }}
          />
        )}
        {tab === "projects" && (
          <ProjectsTab
            state={state}
            store={store}
            unit={unit}
            view={view}
            enforcementRow={enforcementRow}
            ceilingControls={ceilingControls}
            appMode={appMode}
            settings={settingsRecord}
            onSaveLimitSettings={writer.saveLimitSettings}
            onRemoved={(name: string) => {
              projectNames.current.delete(name);
              const next = { ...live.current.draft, projects: { ...(live.current.draft.projects as JsonObject) } };
              delete (next.projects as JsonObject)[name];
              if (!policyEqual(next, live.current.draft)) setDraftPolicy(next);
            }}
          />
        )}
        {Object.entries(state.projects)
          .filter(([, p]) => (p as JsonObject).showLimits === true)
          .map(([name]) => (
            <ProjectLimitsEditor
              key={name}
              isOpen
              focusProject={name}
              appMode={appMode}
              settings={settingsRecord}
              onSaveLimitSettings={writer.saveLimitSettings}
              store={store}
              state={state}
              onClose={() => store.updateProject(name, { showLimits: false })}
            />
          ))}
        <div class="ld-save-bar" role="status">
          <span class={`ld-save-${status.tone}`}>{indicator}</span>
          {dirty && (
            <button type="button" disabled={status.saving} onClick={discard}>
              DISCARD
            </button>
          )}
        </div>
      </div>
    </LimitConstraintsContext.Provider>
  );
}

type ViewFn = (key: string) => EditorBucket;
type RowFn = (label: string, key: string, helperOn: string, helperOff: string) => preact.JSX.Element;
type CeilingFn = (key: string, path: ScopePath, color: string, fallback: number, labels?: string[]) => preact.JSX.Element;
type State = NonNullable<ReturnType<typeof useProviderStore>>["snapshot"]["state"];
type Store = NonNullable<ReturnType<typeof useProviderStore>>["store"];

function ProvidersTab({
  state,
  store,
  unit,
  view,
  enforcementRow,
  ceilingControls,
  globalOn,
}: {
  state: State;
  store: Store;
  unit: LimitUnit;
  view: ViewFn;
  enforcementRow: RowFn;
  ceilingControls: CeilingFn;
  globalOn: boolean;
}) {
  const [query, setQuery] = useState("");
  const q = query.trim().toLowerCase();
  const rows = Object.values(PROVIDER_REGISTRY).filter(
    (p) => q === "" || [p.name, p.key, p.tier, ...p.models.map((m) => m.name)].some((t) => String(t).toLowerCase().includes(q)),
  );
  const tiers = [...new Set(rows.map((p) => p.tier))];
  return (
    <section class="ld-providers">
      <div class="ld-search">
        <input placeholder="Search providers or models..." value={query} onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)} />
        <span>{`${state.activeProviders.length} enabled`}</span>
      </div>
      {tiers.map((tier) => {
        const group = rows.filter((p) => p.tier === tier);
        return (
          <div key={tier} class="ld-tier">
            <h4>
              <span class="ld-badge">{String(tier).toUpperCase()}</span> {`${group.length} providers`}
            </h4>
            {group.map((p) => {
              const key = `provider::${p.key}`;
              const enabled = state.activeProviders.includes(p.key);
              const selected = (state.activeModels[p.key] ?? []).length;
              return (
                <div key={p.key} id={`ld-provider-${p.key}`} class="ld-card glass-panel" style={{ borderTop: `2px solid ${p.color}` }}>
                  <div class="ld-card-head">
                    <span>{p.icon}</span>
                    <b>{p.name.toUpperCase()}</b>
                    <small>{`${p.models.length} models · ${selected} selected`}</small>
                    <PauseSwitch active={enabled} label={`Enable ${p.name}`} color={p.color} onToggle={() => store.toggleProvider(p.key)} />
                  </div>
                  {enabled && (
                    <>
                      {enforcementRow(
                        "Provider limit",
                        key,
                        "Provider ceiling is configured and enabled.",
                        "Provider monitoring only until you turn this limit on.",
                      )}
                      <ModelSelector
                        provider={p}
                        providerKey={p.key}
                        selectedModels={state.activeModels[p.key] ?? []}
                        onToggleModel={(provider, model) => store.toggleModel(provider, model)}
                        color={p.color}
                      />
                      {view(key).enabled ? (
                        <>
                          {ceilingControls(key, ["providers", p.key], p.color, state.sliderMaxes[key] || view("global").limit || 100)}
                          {unit === "dollars" && globalOn && <small>Slider range grows with the configured value.</small>}
                        </>
                      ) : (
                        <p class="ld-dim">Provider limit is OFF. Model selection stays active, but Vexa is only monitoring this provider.</p>
                      )}
                    </>
                  )}
                </div>
              );
            })}
          </div>
        );
      })}
    </section>
  );
}

const modelId = (m: { id?: string; name: string }) => m.id || m.name.toLowerCase().replace(/\s+/g, "-");

function ModelsTab({
  state,
  unit,
  view,
  editValue,
  setEnforcement,
  onDeselect,
  onSelect,
}: {
  state: State;
  unit: LimitUnit;
  view: ViewFn;
  editValue(key: string, f: "limit" | "warning", v: number): void;
  setEnforcement(key: string, on: boolean): void;
  onDeselect(provider: string, model: string, id: string): void;
  onSelect(provider: string, model: string): void;
}) {
  const labels = unit === "dollars" ? ["Limit: $", "Warn: $"] : unit === "tpm" ? ["TPM:", "TPM Warn:"] : ["RPM:", "RPM Warn:"];
  return (
    <section class="ld-models">
      {state.activeProviders.map((provider) => {
        const row = PROVIDER_REGISTRY[provider];
        if (!row) return null;
        const active = state.activeModels[provider] ?? [];
        return (
          <div key={provider} class="ld-card glass-panel">
            <h4>
              {`${row.name} — ${active.length} Active Models`} {!view(`provider::${provider}`).enabled && <span class="ld-badge">PROVIDER LIMIT OFF</span>}
            </h4>
            {row.models.map((m) => {
              const id = modelId(m);
              const key = `model::${id}`;
              const selected = active.includes(m.name);
              const b = view(key);
              return (
                <div key={id} id={`ld-model-${id}`} class="ld-model-row">
                  <PauseSwitch
                    active={selected}
                    label={`Select ${m.name}`}
                    size="sm"
                    onToggle={() => (selected ? onDeselect(provider, m.name, id) : onSelect(provider, m.name))}
                  />
                  <span>{m.name}</span>
                  {selected && !b.enabled && <span class="ld-badge">OFF</span>}
                  {!selected && b.enabled && <span class="ld-badge">LIMIT ACTIVE</span>}
                  {selected && b.enabled && (
                    <>
                      <EffectiveCapLine unit={unit} path={["models", id]} />
                      <label>
                        {labels[0]} <LimitInput label="Model configured ceiling" value={b.limit} unit={unit} onChange={(v) => editValue(key, "limit", v)} />
                      </label>
                      <label>
                        {labels[1]}{" "}
                        <LimitInput label="Model warning" value={b.warning} unit={unit} maxValue={b.limit} onChange={(v) => editValue(key, "warning", v)} />
                      </label>
                    </>
                  )}
                  {!selected && <span class="ld-dim">Inactive</span>}
                  {(selected || b.enabled) && (
                    <button
                      type="button"
                      title={b.enabled ? "Model ceiling is configured and enabled." : "This model is currently monitoring only."}
                      onClick={() => setEnforcement(key, !b.enabled)}
                    >
                      {b.enabled ? "CONFIGURED" : "BYPASSED (PAUSED)"}
                    </button>
                  )}
                </div>
              );
            })}
          </div>
        );
      })}
    </section>
  );
}
