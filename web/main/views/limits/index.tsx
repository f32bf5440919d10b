// The Limits view ("GRANULAR LIMITS ENGINE"): enforcement switches and
// ceilings for the global scope, providers, models and projects in one unit
// and window at a time, saved 700 ms after the last edit through the main
// window's settings saver, with the review panel for drafts that need parent
// increases and a summary of the Flight Rules.
import { useEffect, useMemo, useState } from "preact/hooks";
import {
  bucketView,
  dollarSliderMax,
  editedBucket,
  enforcementBucket,
  limitKeyPath,
  pauseScope,
  withEmptyPolicy,
  writeViewBucket,
  useProviderStore,
  LimitConstraintsContext,
  LimitsReviewPanel,
  EffectiveCapLine,
  LimitSlider,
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
import { FlightRulesCard } from "./FlightRulesCard";
import { ModelsTab } from "./ModelsTab";
import { ProjectsTab } from "./ProjectsTab";
import { ProvidersTab } from "./ProvidersTab";
import { LIMITS_STYLES } from "./styles";
import { UnitScaleBar } from "./UnitScaleBar";
import { RESTORED_MESSAGE, useLimitsDraft } from "./useLimitsDraft";

type Tab = "global" | "providers" | "models" | "projects";
const TABS: Array<[Tab, string, string]> = [
  ["global", "🌐", "GLOBAL"],
  ["providers", "⬡", "PROVIDERS"],
  ["models", "◆", "MODELS"],
  ["projects", "📁", "PROJECTS"],
];
const WINDOW_TAGS: Record<string, string> = { hourly: "/hr", daily: "/day", monthly: "/mo" };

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
  const { draft, dirty, status, setStatus, revision, restored, live, legacyKeys, projectNames, propose, discard, applied } = useLimitsDraft(
    appMode,
    baseline,
    settingsRevision,
    store,
    writer.saveLimitSettings,
  );
  const [tab, setTab] = useState<Tab>("global");
  const [sliderMaxText, setSliderMaxText] = useState("");
  const providers = Object.keys(PROVIDER_REGISTRY);
  useEffect(() => {
    if (state.limitTimeScale !== "monthly") store.setLimitTimeScale("monthly");
  }, []);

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
      propose(next, true);
    } catch (error) {
      setStatus({ saving: false, tone: "error", message: error instanceof Error ? error.message : "Save issue" });
    }
  };
  const editValue = (key: string, field: "limit" | "warning", value: number) => write(key, editedBucket(view(key), field, value));
  const setEnforcement = (key: string, enabled: boolean) => {
    write(key, enforcementBucket(draft, limitKeyPath(key, providers), unit, window, enabled, legacyOf(key)));
    if (enabled) writer.limitEnforcementHint.maybeExplain(true);
  };
  const setDraftPolicy = (next: LimitPolicy) => propose(next, false);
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

  const activeProviders = state.activeProviders;
  const selectedModels = Object.values(state.activeModels).reduce((n, list) => n + list.length, 0);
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
          ? restored && status.message === RESTORED_MESSAGE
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
          onApplied={applied}
        />
        <header class="ld-head">
          <h2>GRANULAR LIMITS ENGINE</h2>
          <p>{`Cascading budget boundaries · ${activeProviders.length} providers · ${selectedModels} models active`}</p>
        </header>
        <UnitScaleBar unit={unit} window={window} store={store} />
        <div class="ld-warning">
          Active enforced limits only block API traffic routed through Vexa-controlled proxy paths. They do not stop direct provider traffic that bypasses Vexa,
          and they do not hard-stop Zodovira DOM telemetry or admin polling.
        </div>
        <FlightRulesCard status={data.flightRulesStatus} onOpen={() => selection.navigate("flight_rules")} />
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
            view={view}
            enforcementRow={enforcementRow}
            ceilingControls={ceilingControls}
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
