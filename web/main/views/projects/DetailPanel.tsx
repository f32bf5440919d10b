// The detail panel ("MISSION DATA") of the selected project: kill switch
// and limit arming, telemetry, budget burn, the active limits, routing,
// project keys, caps, the project budget, demo usage and the save.
import { useEffect, useMemo, useState } from "preact/hooks";
import {
  LimitSlider,
  LimitsReviewPanel,
  asObject,
  demoDraft,
  demoPatch,
  demoReset,
  draftsEqual,
  editorPatch,
  editorValues,
  getSliderMax,
  isUnlimited,
  modelFlagKey,
  parseLimitInput,
  projectNumber,
  rpmSliderMaximum,
  tpmSliderMaximum,
  withEmptyPolicy,
  type DemoUsageDraft,
  type JsonObject,
  type LimitPolicy,
  type ProjectEditorValues,
  type ProjectListEntry,
} from "../../shared";
import type { BudgetDisplay } from "./budget";
import { Emblem } from "./Emblem";
import { errorText, type NexusEnv } from "./env";
import { callCost, count, inOrbit, money, UNKNOWN } from "./formats";
import { projectSystem } from "./galaxy-layout";
import { ProjectKeysSection } from "./ProjectKeysSection";
import { applyRouting, eligibleModels, routingDraft, toggleRoutingModel, toggleRoutingProvider, toggleUnmatched, type RoutingDraft } from "./routing";
import {
  MSG_ARM_SAVE_FAILED,
  MSG_PROPOSAL_FAILED,
  MSG_SAVE_FAILED,
  MSG_SAVE_UNAVAILABLE,
  flipProjectArming,
  hasEnforcedProfile,
  projectSaveProposal,
} from "./save";
import { TRAFFIC_RANGES, sparkline, type ProjectTelemetry, type TrafficRange } from "./telemetry";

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

const pct = (value: number | null, cap: number | null) => (value !== null && cap !== null && cap > 0 ? Math.min(100, (value / cap) * 100) : 0);

function Bar({ percent, hot }: { percent: number; hot?: boolean }) {
  return (
    <div class="nexus-bar">
      <i class={hot ? "hot" : ""} style={{ width: `${percent}%` }} />
    </div>
  );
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
  const edit = (field: string, change: (v: ProjectEditorValues) => ProjectEditorValues) => {
    setValues((v) => change(v));
    setDirty((d) => new Set(d).add(field));
  };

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
    const limit = projectNumber(stored.limit) ?? budget.limit;
    const create =
      live && budget.limitsDisabled ? { limit, warning: Math.round(Math.min(projectNumber(stored.warning) ?? limit * 0.8, limit) * 100) / 100 } : null;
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

  // ---- demo usage ------------------------------------------------------------------
  const [draft, setDraft] = useState<DemoUsageDraft>(() => demoDraft(stored));
  const [draftEdited, setDraftEdited] = useState(false);
  const [applied, setApplied] = useState(false);
  useEffect(() => {
    setDraft(demoDraft(stored));
    setDraftEdited(false);
  }, [name, appMode]);
  useEffect(() => {
    if (!draftEdited && !draftsEqual(draft, demoDraft(stored))) setDraft(demoDraft(stored));
  }, [JSON.stringify(stored)]);
  const applyDemo = () => {
    const patch = demoPatch({ project: stored, draft, appMode, nowIso: new Date().toISOString() });
    if (!patch) return;
    store.updateProject(name, patch);
    setDraftEdited(false);
    setApplied(true);
    setTimeout(() => setApplied(false), 900);
  };
  const resetDemo = () => {
    const patch = demoReset({ project: stored, appMode, nowIso: new Date().toISOString() });
    if (!patch) return;
    store.updateProject(name, patch);
    setDraftEdited(false);
  };

  // ---- delete -------------------------------------------------------------------
  const [confirmDelete, setConfirmDelete] = useState(false);
  useEffect(() => setConfirmDelete(false), [name]);

  const [range, setRange] = useState<TrafficRange>("24h");
  const points = sparkline(telemetry.traffic[range], 280, 60);
  const hot = !budget.limitsDisabled && telemetry.budgetPercent >= 95;
  const rate = (v: number | null, digits = 0) => (project.active && v !== null ? v.toFixed(digits) : UNKNOWN);

  const capChips = known.flatMap((p) => {
    const entry = project.providers[p];
    const limit = projectNumber(entry.limit);
    const tpmCap = projectNumber(entry.tpmCap);
    if (entry.unlimited === true) return [`${registry[p].name.toUpperCase()} ∞`];
    if ((limit ?? 0) > 0 || (tpmCap ?? 0) > 0) return [`${registry[p].name.toUpperCase()} ${money(limit)} · ${count(tpmCap)} TPM`];
    return [];
  });
  const modelCaps = known.flatMap((p) =>
    Object.entries(asObject(project.providers[p].modelCaps)).map(
      ([model, rpm]) => `${registry[p].name.toUpperCase()} ${model.toUpperCase()} · ${count(projectNumber(rpm))} RPM`,
    ),
  );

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

      <section>
        <h5>Performance HUD</h5>
        <div class="nexus-kv">
          <div>
            <span>TPS</span>
            <b>{rate(telemetry.tps)}</b>
          </div>
          <div>
            <span>Avg Lat</span>
            <b>{project.active && telemetry.avgLatencyMs !== null ? `${Math.round(telemetry.avgLatencyMs)}ms` : UNKNOWN}</b>
          </div>
          <div>
            <span>P99 Lat</span>
            <b>{project.active && telemetry.p99LatencyMs !== null ? `${Math.round(telemetry.p99LatencyMs)}ms` : UNKNOWN}</b>
          </div>
          <div>
            <span>Err %</span>
            <b class={(telemetry.errorRate ?? 0) > 1.5 ? "nexus-bad" : ""}>{rate(telemetry.errorRate, 2)}</b>
          </div>
        </div>
        {live ? <p>Live per-project telemetry is not aggregated here yet.</p> : null}
      </section>

      <section>
        <h5>Financial Telemetry</h5>
        <div class="nexus-kv">
          {(
            [
              ["Annual", telemetry.annual],
              ["Monthly", telemetry.monthly],
              ["Daily", telemetry.daily],
              ["Hourly", telemetry.hourly],
            ] as const
          ).map(([label, v]) => (
            <div key={label}>
              <span>{label}</span>
              <b>{money(v)}</b>
            </div>
          ))}
        </div>
        {!live ? <DemoWindows project={project} /> : null}
        <div class="nexus-row">
          <label>
            REVENUE{" "}
            <input
              type="number"
              aria-label="REVENUE"
              value={values.revenue ?? ""}
              onInput={(e) => edit("project.revenue", (v) => ({ ...v, revenue: projectNumber((e.currentTarget as HTMLInputElement).value) }))}
            />
          </label>
          <label>
            PROFIT{" "}
            <input
              type="number"
              aria-label="PROFIT"
              value={values.profit ?? ""}
              onInput={(e) => edit("project.profit", (v) => ({ ...v, profit: projectNumber((e.currentTarget as HTMLInputElement).value) }))}
            />
          </label>
          <span class={`nexus-badge ${Number(telemetry.roi) > 0 ? "nexus-ok" : ""}`}>{`ROI ${telemetry.roi}%`}</span>
        </div>
      </section>

      <section>
        <h5>Budget Burn</h5>
        {budget.limitsDisabled ? (
          <p>∞ LIMITS DISABLED</p>
        ) : (
          <>
            <p>{`${money(project.spent)} / ${money(budget.limit)}`}</p>
            <Bar percent={telemetry.budgetPercent} hot={hot} />
            <div class="nexus-row">
              <span>{`BURN VELOCITY ${telemetry.burnVelocity === null ? UNKNOWN : `${money(telemetry.burnVelocity)}/day`}`}</span>
              <span class={Number(telemetry.daysRemaining) < 7 ? "nexus-bad" : ""}>{`${telemetry.daysRemaining} days left`}</span>
            </div>
          </>
        )}
      </section>

      <section>
        <h5>Active Limits</h5>
        <p>CURRENT ENFORCEMENT SURFACE</p>
        <p>{budget.limitsDisabled ? "PROJECT ∞ DISABLED" : `PROJECT ${money(budget.limit)} · WARN ${money(budget.warning)}`}</p>
        <div>
          {capChips.length > 0 ? (
            capChips.map((c) => (
              <span class="nexus-chip" key={c}>
                {c}
              </span>
            ))
          ) : (
            <p>PROVIDERS INHERITING PROJECT POSTURE</p>
          )}
        </div>
        {modelCaps.length > 0 ? (
          <div>
            {modelCaps.slice(0, 4).map((c) => (
              <span class="nexus-chip" key={c}>
                {c}
              </span>
            ))}
            {modelCaps.length > 4 ? <span class="nexus-chip">{`+${modelCaps.length - 4} more model caps`}</span> : null}
          </div>
        ) : (
          <p>No explicit model caps armed on this project.</p>
        )}
      </section>

      <section>
        <h5>Traffic Snapshot</h5>
        <div class="nexus-tabs" role="tablist">
          {TRAFFIC_RANGES.map((r) => (
            <button type="button" role="tab" key={r} aria-selected={r === range ? "true" : "false"} onClick={() => setRange(r)}>
              {r}
            </button>
          ))}
        </div>
        {telemetry.traffic[range].length === 0 ? (
          <p>No verified Live project traffic telemetry.</p>
        ) : points === null ? (
          <p>NO TRAFFIC DATA</p>
        ) : (
          <svg viewBox="0 0 280 60" width="100%" height="60" role="img" aria-label="Traffic sparkline">
            <polyline points={points} fill="none" stroke={project.color} stroke-width="2" />
          </svg>
        )}
      </section>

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

      <section>
        <h5>Provider Keys & TPM Caps</h5>
        {known.map((p) => {
          const entry = project.providers[p];
          const tpm = projectNumber(entry.tpm);
          const tpmCap = values.providerTpmCaps[p] ?? 0;
          const budgetCap = values.providerBudgetCaps[p] ?? 0;
          const unlimited = isUnlimited(state, `provider::${p}`);
          return (
            <div class="nexus-key" key={p}>
              <div class="nexus-row">
                <strong>{registry[p].name}</strong>
                <span>{unlimited ? "∞ UNLIMITED" : `${count(tpm)} TPM`}</span>
              </div>
              <p>TPM LOAD</p>
              <Bar percent={pct(tpm, tpmCap)} hot={pct(tpm, tpmCap) > 90} />
              <p>BUDGET LOAD</p>
              <Bar percent={pct(projectNumber(entry.cost) ?? projectNumber(entry.spent), budgetCap)} />
              <LimitSlider
                label="EST. BUDGET CAP"
                unit="dollars"
                value={budgetCap}
                max={Math.max(budget.limit, budgetCap)}
                onChange={(v) => edit(`provider.${p}.budget`, (s) => ({ ...s, providerBudgetCaps: { ...s.providerBudgetCaps, [p]: v } }))}
              />
              <LimitSlider
                label="TRAFFIC TPM CAP"
                unit="tpm"
                value={tpmCap}
                max={tpmSliderMaximum({ sliderMax: getSliderMax(state, `tpm::${p}`, 0), providerLimit: entry.limit, currentTpm: tpm, currentCap: tpmCap })}
                onChange={(v) => edit(`provider.${p}.tpm`, (s) => ({ ...s, providerTpmCaps: { ...s.providerTpmCaps, [p]: Math.round(v) } }))}
              />
            </div>
          );
        })}
      </section>

      <section>
        <h5>Model RPM Caps</h5>
        {known.flatMap((p) =>
          providerModels[p].map((model) => {
            const key = `${p}::${model}`;
            if (isUnlimited(state, modelFlagKey(model))) {
              return <p key={key}>{model} ∞ UNLIMITED</p>;
            }
            const rpm = values.modelRpms[key] ?? 500;
            return (
              <LimitSlider
                key={key}
                label={`${model} configured RPM`}
                unit="rpm"
                value={rpm}
                max={rpmSliderMaximum({ providerTpmCap: values.providerTpmCaps[p], currentRpm: project.providers[p].rpm, currentCap: rpm })}
                onChange={(v) => edit(`model.${p}.${model}.rpm`, (s) => ({ ...s, modelRpms: { ...s.modelRpms, [key]: Math.round(v) } }))}
              />
            );
          }),
        )}
      </section>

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

      {!live ? (
        <section>
          <h5>
            {`Demo Usage (${appMode === "sandbox" ? "Sandbox" : "Showcase"})`} <span class="nexus-badge">MODE-SCOPED</span>
          </h5>
          {(
            [
              ["spend", "Total Spend"],
              ["monthly", "Monthly Tokens"],
              ["daily", "Daily Tokens"],
              ["hourly", "Hourly Tokens"],
              ["tpm", "Combined TPM"],
              ["rpm", "Combined RPM"],
            ] as const
          ).map(([field, label]) => (
            <label key={field} class="nexus-row">
              {label}
              <input
                type="number"
                step={field === "spend" ? 0.01 : 1}
                aria-label={label}
                value={draft[field]}
                onInput={(e) => {
                  setDraft((d) => ({ ...d, [field]: (e.currentTarget as HTMLInputElement).value }));
                  setDraftEdited(true);
                }}
              />
            </label>
          ))}
          <div class="nexus-actions">
            <button type="button" class="nexus-btn primary" onClick={applyDemo}>
              {applied ? "✓ Applied" : "▸ Apply Demo Usage"}
            </button>
            <button type="button" class="nexus-btn" title="Zero this project's demo usage" onClick={resetDemo}>
              Reset
            </button>
          </div>
          <p>{`Writes to ${appMode} only. TPM/RPM/cost split evenly across ${Math.max(1, providerKeys.length)} provider${Math.max(1, providerKeys.length) === 1 ? "" : "s"}. Cannot leak to Live.`}</p>
        </section>
      ) : null}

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

export function KillToggle({ active, onToggle }: { active: boolean; onToggle(): void }) {
  return (
    <button
      type="button"
      class={`nexus-toggle ${active ? "on" : "off"}`}
      aria-pressed={active ? "false" : "true"}
      aria-label="Project kill switch"
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
    >
      {active ? "LIVE" : "KILLED"}
    </button>
  );
}

function DemoWindows({ project }: { project: ProjectListEntry }) {
  const windows = asObject(project.demoWindows);
  const monthly = projectNumber(windows.monthlyTokens);
  const daily = projectNumber(windows.dailyTokens);
  const hourly = projectNumber(windows.hourlyTokens);
  const lastCost = projectNumber(project.demoLastCallCost);
  const calls = projectNumber(project.demoRequestCount);
  const model =
    typeof project.demoLastModel === "string" ? project.demoLastModel : typeof project.demoLastProvider === "string" ? project.demoLastProvider : "";
  return (
    <>
      {(monthly ?? 0) > 0 || (daily ?? 0) > 0 || (hourly ?? 0) > 0 ? (
        <div>
          <p>Usage Windows (tokens)</p>
          <div class="nexus-kv">
            <div>
              <span>Monthly</span>
              <b>{count(monthly)}</b>
            </div>
            <div>
              <span>Daily</span>
              <b>{count(daily)}</b>
            </div>
            <div>
              <span>Hourly</span>
              <b>{count(hourly)}</b>
            </div>
          </div>
        </div>
      ) : null}
      {lastCost !== null && lastCost > 0 ? (
        <p>
          Last API Call {callCost(lastCost)} {model} {calls !== null ? `${calls} CALLS` : ""}
        </p>
      ) : null}
    </>
  );
}

function RoutingEditor({
  env,
  draft,
  setDraft,
  onApply,
  onCancel,
}: {
  env: NexusEnv;
  draft: RoutingDraft;
  setDraft(d: RoutingDraft): void;
  onApply(): void;
  onCancel(): void;
}) {
  const { registry, state } = env;
  return (
    <div class="nexus-routing">
      <p>Explicit picks only. Removing a provider removes only the models it owns.</p>
      {Object.entries(registry).map(([key, row]) => {
        const picked = draft.providers.includes(key);
        const models = eligibleModels(key, registry, state.activeModels[key] ?? [], draft.assigned);
        return (
          <div key={key} class="nexus-provider-pick">
            <label class="nexus-row">
              <span>
                <input type="checkbox" checked={picked} onChange={() => setDraft(toggleRoutingProvider(draft, key, registry))} /> {row.name}
              </span>
            </label>
            {picked ? (
              models.length === 0 ? (
                <p>NO MODELS ENABLED — ENABLE THEM ON THE MODELS PAGE</p>
              ) : (
                <div class="nexus-picks">
                  {models.map((m) => (
                    <button
                      type="button"
                      key={m.name}
                      aria-pressed={draft.models.includes(m.name) ? "true" : "false"}
                      onClick={() => setDraft(toggleRoutingModel(draft, m.name))}
                    >
                      {m.name}
                      {m.disabled ? " DISABLED" : ""}
                    </button>
                  ))}
                </div>
              )
            ) : null}
          </div>
        );
      })}
      {draft.unmatched.length > 0 ? (
        <div>
          <p>UNMATCHED RECORDS — KEEP OR REMOVE</p>
          <div class="nexus-picks">
            {draft.unmatched.map((m) => (
              <button
                type="button"
                key={m}
                aria-pressed={draft.keptUnmatched.includes(m) ? "true" : "false"}
                onClick={() => setDraft(toggleUnmatched(draft, m))}
              >
                {m}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <div class="nexus-actions">
        <button type="button" class="nexus-btn primary" onClick={onApply}>
          ◈ APPLY ROUTING
        </button>
        <button type="button" class="nexus-btn" onClick={onCancel}>
          ✕ CANCEL
        </button>
      </div>
    </div>
  );
}
