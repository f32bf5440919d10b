// The detail panel ("MISSION DATA") of the selected project: kill switch
// and limit arming, telemetry, budget burn, the active limits, routing,
// project keys, caps, the project budget, demo usage and the save.
import { useEffect, useMemo, useState } from "preact/hooks";
import {
  LimitsReviewPanel,
  asObject,
  editorPatch,
  editorValues,
  parseLimitInput,
  withEmptyPolicy,
  type JsonObject,
  type LimitPolicy,
  type ProjectEditorValues,
  type ProjectListEntry,
} from "../../shared";
import type { BudgetDisplay } from "./budget";
import { DemoUsageSection } from "./DemoUsage";
import { Emblem } from "./Emblem";
import { errorText, type EditValues, type NexusEnv, type PanelSectionProps } from "./env";
import { inOrbit, money } from "./formats";
import { projectSystem } from "./galaxy-layout";
import { KillToggle } from "./KillToggle";
import { ProjectCaps } from "./ProjectCaps";
import { ProjectFigures } from "./ProjectFigures";
import { ProjectKeysSection } from "./ProjectKeysSection";
import { RoutingEditor } from "./RoutingEditor";
import { applyRouting, routingDraft, type RoutingDraft } from "./routing";
import {
  MSG_ARM_SAVE_FAILED,
  MSG_PROPOSAL_FAILED,
  MSG_SAVE_FAILED,
  MSG_SAVE_UNAVAILABLE,
  flipProjectArming,
  hasEnforcedProfile,
  projectSaveProposal,
} from "./save";
import type { ProjectTelemetry } from "./telemetry";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export interface DetailPanelProps {
  env: NexusEnv;
  project: ProjectListEntry;
  budget: BudgetDisplay;
  telemetry: ProjectTelemetry;
  error: string;
  setError(text: string): void;
  onClose(): void;
  onDeleted(): void;
}

interface Review {
  baseline: LimitPolicy;
  proposal: LimitPolicy;
  revenue: unknown;
  profit: unknown;
}

export function DetailPanel({ env, project, budget, telemetry, error, setError, onClose, onDeleted }: DetailPanelProps) {
  const { appMode, writer, store, state, registry } = env;
  const live = appMode === "live";
  const name = project.name;
  const stored = asObject(state.projects[name]);
  const providerKeys = Object.keys(project.providers);
  const known = providerKeys.filter((p) => p in registry);
  const system = useMemo(() => projectSystem(project, registry), [project, registry]);
  const providerModels = useMemo(
    () => Object.fromEntries(known.map((p) => [p, registry[p].models.slice(0, 3).map((m) => m.name)])),
    [known.join(","), registry],
  );

  // ---- editor values and dirty fields ------------------------------------
  const loadValues = (): ProjectEditorValues => {
    const values = editorValues(stored, { providerModels, telemetry: { revenue: telemetry.revenue, profit: telemetry.profit } });
    return budget.source === "enforced_limits_v1" ? { ...values, projectLimit: budget.limit } : values;
  };
  const [values, setValues] = useState<ProjectEditorValues>(loadValues);
  const [limitText, setLimitText] = useState(String(values.projectLimit ?? ""));
  const [dirty, setDirty] = useState<Set<string>>(new Set());
  const [review, setReview] = useState<Review | null>(null);
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    const next = loadValues();
    setValues(next);
    setLimitText(String(next.projectLimit ?? ""));
    setDirty(new Set());
    setReview(null);
  }, [name]);
  useEffect(() => {
    if (dirty.size > 0) return;
    const next = loadValues();
    setValues(next);
    setLimitText(String(next.projectLimit ?? ""));
  }, [JSON.stringify(stored), budget.limit, budget.source]);
  const edit: EditValues = (field, change) => {
    setValues((v) => change(v));
    setDirty((d) => new Set(d).add(field));
  };

  const section: PanelSectionProps = { env, project, budget, known, providerModels, values, edit };

  // ---- routing editor -------------------------------------------------------
  const [routing, setRouting] = useState<RoutingDraft | null>(null);
  useEffect(() => setRouting(null), [name]);
  const applyRoutingDraft = (draft: RoutingDraft) => {
    store.setProjectRouting(name, applyRouting(project, draft, registry, state.activeModels));
    setRouting(null);
  };

  // ---- kill switch and arming ---------------------------------------------------
  const livePolicy = live ? writer.settings.enforced_limits_v1 : state.limitProfiles;
  const enforced = hasEnforcedProfile(livePolicy, name);
  const canArm = !enforced || typeof writer.saveLimitSettings === "function";
  const toggleArm = async () => {
    setError("");
    let bypass = !budget.limitsDisabled;
    // Arming a live project that the service holds no budget for writes one.
    const limit = nonNegativeOrNull(numericOrNull(stored.limit)) ?? budget.limit;
    const create =
      live && budget.limitsDisabled
        ? { limit, warning: Math.round(Math.min(nonNegativeOrNull(numericOrNull(stored.warning)) ?? limit * 0.8, limit) * 100) / 100 }
        : null;
    const flip = flipProjectArming(livePolicy, name, create);
    if (flip) {
      let saved: unknown;
      try {
        saved = await writer.saveLimitSettings({ enforced_limits_v1: flip.profiles });
      } catch (e) {
        setError(errorText(e, MSG_SAVE_FAILED));
        return;
      }
      if (!saved) {
        setError(MSG_ARM_SAVE_FAILED);
        return;
      }
      const savedPolicy = asObject(saved).enforced_limits_v1;
      store.updateLimitProfiles(asObject(savedPolicy ?? flip.profiles));
      bypass = flip.bypass;
    }
    try {
      store.updateProject(name, { unlimited: bypass });
    } catch (e) {
      setError(errorText(e, MSG_SAVE_FAILED));
    }
  };

  // ---- save -------------------------------------------------------------------
  const save = async () => {
    setError("");
    let current: ProjectEditorValues = values;
    if (dirty.has("project.limit")) {
      const parsed = parseLimitInput(limitText, "dollars");
      if (parsed.error) {
        setError(parsed.error);
        return;
      }
      current = { ...values, projectLimit: parsed.value };
    }
    if (routing) applyRoutingDraft(routing);
    const record = asObject(store.getState().projects[name]);
    let patch: JsonObject;
    try {
      patch = editorPatch({ project: record, ...current, dirtyFields: dirty });
    } catch (e) {
      setError(errorText(e, MSG_SAVE_FAILED));
      return;
    }
    const baseline = withEmptyPolicy(live ? writer.settings.enforced_limits_v1 : store.getState().limitProfiles);
    const { proposal, violations } = projectSaveProposal(baseline, name, record, patch);
    if (violations.length > 0) {
      setReview({ baseline, proposal, revenue: patch.revenue, profit: patch.profit });
      return;
    }
    if (typeof writer.saveLimitSettings !== "function") {
      setError(MSG_SAVE_UNAVAILABLE);
      return;
    }
    setSaving(true);
    try {
      const saved = await writer.saveLimitSettings({ enforced_limits_v1: proposal });
      if (!saved) {
        setError(MSG_PROPOSAL_FAILED);
        return;
      }
      store.updateLimitProfiles(proposal);
      if (Object.keys(patch).length > 0) store.updateProject(name, patch);
      setDirty(new Set());
      setReview(null);
    } catch (e) {
      setError(errorText(e, MSG_SAVE_FAILED));
    } finally {
      setSaving(false);
    }
  };

  // ---- delete -------------------------------------------------------------------
  const [confirmDelete, setConfirmDelete] = useState(false);
  useEffect(() => setConfirmDelete(false), [name]);

  return (
    <div class="nexus-panel" data-project={name}>
      <header class="nexus-row">
        <Emblem shape={project.shape} icon={project.icon} logo={project.logo} color={project.color} size={40} />
        <div style={{ flex: 1, minWidth: 0 }}>
          <h5>MISSION DATA</h5>
          <strong>{name}</strong>
          <p>{`${project.id.slice(0, 14)} · ${inOrbit(project.createdAt, Date.now())}`}</p>
        </div>
        <button type="button" class="nexus-btn" title="Close" onClick={onClose}>
          ✕
        </button>
      </header>

      <section>
        <h5>API KILLSWITCH</h5>
        <div class="nexus-row">
          <span>{project.active ? "All endpoints routed" : "All endpoints blocked"}</span>
          <KillToggle active={project.active} onToggle={() => void env.toggleKill(name)} />
        </div>
        <div class="nexus-row">
          <div>
            <strong>{budget.limitsDisabled ? "LIMITS BYPASSED" : "LIMITS ARMED"}</strong>
            <p>
              {budget.limitsDisabled ? "Spend limits are not enforced for this project" : `Monthly budget enforced at ${money(budget.limit)}`}
              {canArm ? "" : " · settings save unavailable"}
            </p>
          </div>
          <button
            type="button"
            class={`nexus-toggle ${budget.limitsDisabled ? "off" : "on"}`}
            disabled={!canArm}
            title={canArm ? undefined : "This project uses an enforced limits profile; arm or bypass it in Live mode"}
            onClick={() => void toggleArm()}
          >
            {budget.limitsDisabled ? "BYPASSED" : "ARMED"}
          </button>
        </div>
      </section>

      <ProjectFigures {...section} telemetry={telemetry} />

      <section>
        <h5>Provider & Model Routing</h5>
        {system.planets.length === 0 ? <p>NO PROVIDERS ASSIGNED TO THIS PROJECT</p> : null}
        {system.planets.map((p) => (
          <p key={p.key}>
            <strong>{p.name}</strong> {p.moons.length > 0 ? p.moons.join(" · ") : "NO MODELS ASSIGNED"}
          </p>
        ))}
        {system.unmatchedModels.length > 0 ? <p>{`UNMATCHED RECORDS: ${system.unmatchedModels.join(", ")}`}</p> : null}
        {routing ? (
          <RoutingEditor env={env} draft={routing} setDraft={setRouting} onApply={() => applyRoutingDraft(routing)} onCancel={() => setRouting(null)} />
        ) : (
          <button type="button" class="nexus-btn" onClick={() => setRouting(routingDraft(project, registry))}>
            ⚙ MANAGE ROUTING
          </button>
        )}
      </section>

      <ProjectKeysSection appMode={appMode} name={name} providers={known} registry={registry} keys={writer.projectKeys} />

      <ProjectCaps {...section} />

      <section>
        <h5>Global Project Budget</h5>
        <div class="nexus-row">
          <span>$</span>
          <input
            type="text"
            inputMode="decimal"
            aria-label="Project monthly configured ceiling"
            value={limitText}
            onInput={(e) => {
              setLimitText((e.currentTarget as HTMLInputElement).value);
              setDirty((d) => new Set(d).add("project.limit"));
            }}
          />
          <span>/month</span>
        </div>
      </section>

      {!live ? <DemoUsageSection env={env} name={name} stored={stored} providerCount={providerKeys.length} /> : null}

      {review ? (
        <LimitsReviewPanel
          limits={review.proposal}
          baseline={review.baseline}
          appMode={appMode}
          expectedRevision={typeof writer.settings.limits_revision === "string" ? writer.settings.limits_revision : null}
          store={store}
          onSaveLimitSettings={(payload) => writer.saveLimitSettings(payload)}
          onEdit={() => store.updateProject(name, { showLimits: true })}
          onApplied={(result) => {
            const kept: JsonObject = {};
            if (review.revenue !== undefined) kept.revenue = review.revenue;
            if (review.profit !== undefined) kept.profit = review.profit;
            if (Object.keys(kept).length > 0) store.updateProject(name, kept);
            setDirty(new Set());
            if (result.status !== "saved") setError(result.message);
            if (result.status === "saved") setReview(null);
          }}
        />
      ) : null}
      {error ? (
        <p role="alert" class="nexus-error">
          {error}
        </p>
      ) : null}
      <div class="nexus-actions">
        <button type="button" class="nexus-btn" onClick={() => store.updateProject(name, { showLimits: true })}>
          ⚙️ EXPAND GRANULAR LIMITS
        </button>
        <button type="button" class="nexus-btn primary" disabled={saving} onClick={() => void save()}>
          💾 SAVE SETTINGS
        </button>
        <button type="button" class="nexus-btn" onClick={() => void env.toggleKill(name)}>
          {project.active ? "⏸ INITIATE RECALL" : "▶ RE-ENGAGE NODE"}
        </button>
        {confirmDelete ? (
          <span class="nexus-row">
            REMOVE THIS PROJECT?
            <button
              type="button"
              class="nexus-btn danger"
              onClick={() => {
                store.removeProject(name);
                onDeleted();
              }}
            >
              CONFIRM
            </button>
            <button type="button" class="nexus-btn" onClick={() => setConfirmDelete(false)}>
              CANCEL
            </button>
          </span>
        ) : (
          <button type="button" class="nexus-btn danger" onClick={() => setConfirmDelete(true)}>
            [ DELETE PROJECT ]
          </button>
        )}
      </div>
    </div>
  );
}
