// The Sandbox Lab: controls over the sandbox's scenario and its budget
// settings, held as drafts and written back by the main window's sandbox
// writers shortly after the last edit.
import { type JsonObject as Row, objectOrNull } from "../../runtime/json";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  FRONTIER_ACTIVITY,
  FRONTIER_FOCUS,
  LIMIT_HOURS,
  LIMIT_STATES,
  MODEL_BREADTH,
  MODEL_MIX,
  PRIMARY_PROVIDERS,
  PROVIDER_BREADTH,
  PROVIDER_GROUPS,
  SHOWCASE_BASELINE_STATE,
  SMOKE_SHORTCUTS,
  SPEND_PROFILES,
  STARTING_PRESETS,
  STATUS_COLOURS,
  applyLabEdit,
  applySmoke,
  collapsedSummary,
  labelOf,
  normalizeLabSettings,
  normalizeLabState,
  type LabOption,
  type LabStatus,
} from "./lab-model";
import { createLabSaver } from "./lab-saver";
import { LAB_STYLES } from "./styles";
import { memo } from "preact/compat";

const COLLAPSED_KEY = "vexa_sandbox_panel_collapsed_v1";

export interface SandboxLabProps {
  visible: boolean;
  state: unknown;
  settings: unknown;
  busy: boolean;
  error: string;
  onApplyState(state: Row): Promise<unknown>;
  onResetPreset(preset: "showcase_baseline" | "empty"): Promise<unknown>;
  onSaveSettings(settings: Row): Promise<unknown>;
}

interface SettingsDraft {
  budget_limit: unknown;
  warning_limit: unknown;
  budget_enforcement_enabled: boolean;
  kill_switch_active: boolean;
}

const incomingState = (state: unknown): Row => objectOrNull(state) ?? SHOWCASE_BASELINE_STATE;
const settingsDraftOf = (settings: unknown): SettingsDraft => ({ ...normalizeLabSettings(settings) });

function readCollapsed(): boolean {
  try {
    return localStorage.getItem(COLLAPSED_KEY) === "true";
  } catch {
    return false;
  }
}

function LabSelect({ label, options, value, onChange }: { label: string; options: LabOption[]; value: unknown; onChange(id: string): void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);
  const chosen = options.find((o) => o.id === value);
  return (
    <div class="lab-field" ref={box}>
      <span class="lab-label">{label}</span>
      <button type="button" class="lab-select" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>
          <strong>{chosen?.label ?? String(value ?? "")}</strong>
          {chosen?.hint ? <small>{chosen.hint}</small> : null}
        </span>
        <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <ul class="lab-options" aria-label={label}>
          {options.map((o) => (
            <li key={o.id}>
              <button
                type="button"
                aria-pressed={o.id === value}
                onClick={() => {
                  setOpen(false);
                  onChange(o.id);
                }}
              >
                <strong>{o.label}</strong>
                {o.hint ? <small>{o.hint}</small> : null}
                {o.id === value ? <em>SELECTED</em> : null}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function LabNumber({
  label,
  value,
  step,
  min,
  max,
  onInput,
}: {
  label: string;
  value: unknown;
  step: number;
  min?: number;
  max?: number;
  onInput(text: string): void;
}) {
  return (
    <label class="lab-field">
      <span class="lab-label">{label}</span>
      <input
        type="number"
        class="lab-input"
        value={String(value ?? "")}
        step={step}
        min={min}
        max={max}
        onInput={(e) => onInput((e.target as HTMLInputElement).value)}
      />
    </label>
  );
}

// Memoised: it shows no clock, so the root's timed redraws pass it by.
export const SandboxLab = memo(function SandboxLab(props: SandboxLabProps) {
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const [draftState, setDraftState] = useState<Row | null>(null);
  const [draftSettings, setDraftSettings] = useState<SettingsDraft | null>(null);
  const [status, setStatus] = useState<LabStatus>("SAVED");
  // A write seen in flight since the drafts were copied: the next records
  // from the sandbox are its answer and are copied again.
  const wroteSinceCopy = useRef(false);
  const propsRef = useRef(props);
  propsRef.current = props;
  const saver = useMemo(
    () =>
      createLabSaver({
        saveSettings: (s) => propsRef.current.onSaveSettings({ ...s }),
        applyState: (s) => propsRef.current.onApplyState(s),
        setStatus,
      }),
    [],
  );
  useEffect(() => () => saver.cancel(), [saver]);

  const incomingKey = JSON.stringify([props.state ?? null, normalizeLabSettings(props.settings)]);
  const copied = draftState !== null && draftSettings !== null;

  useEffect(() => {
    if (!props.visible) {
      // Hidden: forget the drafts' origin so the next showing copies afresh.
      setDraftState(null);
      setDraftSettings(null);
      saver.cancel();
      return;
    }
    if (!copied || (wroteSinceCopy.current && !props.busy)) {
      wroteSinceCopy.current = false;
      setDraftState({ ...incomingState(props.state) });
      setDraftSettings(settingsDraftOf(props.settings));
    }
  }, [props.visible, incomingKey]);

  useEffect(() => {
    if (props.busy) wroteSinceCopy.current = true;
  }, [props.busy]);

  const draftKey = JSON.stringify([draftState, draftSettings]);
  useEffect(() => {
    if (!props.visible || !draftState || !draftSettings) return;
    saver.consider(
      { state: draftState, settings: draftSettings },
      { state: incomingState(props.state), settings: props.settings },
      props.busy || wroteSinceCopy.current,
    );
  }, [draftKey, incomingKey, props.busy, props.visible]);

  if (!props.visible || !draftState || !draftSettings) return null;

  const edit = (field: string, value: unknown) => {
    wroteSinceCopy.current = false;
    saver.edited();
    setDraftState((s) => applyLabEdit(s ?? {}, { field, value }));
  };
  const editSetting = (field: keyof SettingsDraft, value: unknown) => {
    wroteSinceCopy.current = false;
    saver.edited();
    setDraftSettings((s) => ({ ...(s as SettingsDraft), [field]: value }));
  };
  const smoke = (id: string) => {
    const next = applySmoke(draftState, normalizeLabSettings(draftSettings), id);
    if (!next) return;
    wroteSinceCopy.current = false;
    saver.edited();
    setDraftState(next.state);
    setDraftSettings(next.settings);
    setStatus("EDITING");
  };
  const toggleCollapsed = () => {
    const next = !collapsed;
    setCollapsed(next);
    try {
      localStorage.setItem(COLLAPSED_KEY, String(next));
    } catch {
      // storage unavailable: the choice lasts for this page only
    }
  };
  const reset = (preset: "showcase_baseline" | "empty") => {
    void props.onResetPreset(preset).catch(() => {
      // the error text comes back through props.error
    });
  };

  const shown: LabStatus = props.error ? "SAVE ISSUE" : status;
  const chip = props.busy ? "APPLYING..." : shown;
  const s = draftState;
  const n = normalizeLabState(s);
  const settings = draftSettings;

  return (
    <section class="sandbox-lab" data-testid="sandbox-lab" aria-label="Sandbox Lab">
      <style>{LAB_STYLES}</style>
      <header class="lab-head">
        <div>
          <h2>
            SANDBOX LAB <em>DEMO ONLY</em>
          </h2>
          <p>Manipulate isolated Sandbox posture without touching Live or Showcase.</p>
          <p>API telemetry controls and Zodovira telemetry controls stay separated. Resets and edits write only into the Sandbox store.</p>
        </div>
        <div class="lab-actions">
          <button type="button" onClick={toggleCollapsed}>
            {collapsed ? "SHOW CONTROLS" : "HIDE CONTROLS"}
          </button>
          <button type="button" onClick={() => reset("showcase_baseline")}>
            RESET TO SHOWCASE
          </button>
          <button type="button" onClick={() => reset("empty")}>
            RESET TO EMPTY
          </button>
          <span
            class="lab-status"
            data-testid="sandbox-lab-status"
            style={{
              color: props.busy ? STATUS_COLOURS.SAVING : STATUS_COLOURS[shown],
              borderColor: props.busy ? STATUS_COLOURS.SAVING : STATUS_COLOURS[shown],
            }}
          >
            {chip}
          </span>
        </div>
      </header>
      <small class="lab-caption">SANDBOX POSTURE SURFACE</small>

      {collapsed ? (
        <div class="lab-summary">
          {collapsedSummary(s).map((part) => (
            <span key={part}>{part}</span>
          ))}
          <button type="button" onClick={toggleCollapsed}>
            SHOW CONTROLS
          </button>
          {props.error ? <p class="lab-error">{props.error}</p> : null}
        </div>
      ) : (
        <div class="lab-controls" data-testid="lab-controls">
          <div class="lab-panels">
            <section class="lab-panel">
              <h3>
                CORE POSTURE · API TELEMETRY <small>authoritative demo controls</small>
              </h3>
              <p>Shape the Sandbox API posture with compact live-edit inputs that mirror the main product posture without touching Live.</p>
              <div class="lab-grid">
                <LabSelect label="STARTING PRESET" options={STARTING_PRESETS} value={n.preset} onChange={(v) => edit("preset", v)} />
                <LabSelect label="API SPEND PROFILE" options={SPEND_PROFILES} value={n.spend_profile} onChange={(v) => edit("spend_profile", v)} />
                <LabSelect
                  label="PROVIDER BREADTH"
                  options={PROVIDER_BREADTH}
                  value={n.provider_selection_mode}
                  onChange={(v) => edit("provider_selection_mode", v)}
                />
                <LabSelect label="PROVIDER GROUP" options={PROVIDER_GROUPS} value={n.provider_group} onChange={(v) => edit("provider_group", v)} />
                <LabNumber label="MONTHLY SPEND" value={s.spend_monthly} step={0.1} min={0} onInput={(v) => edit("spend_monthly", v)} />
                <LabNumber label="TOTAL TPM" value={s.total_tpm} step={100} min={0} onInput={(v) => edit("total_tpm", v)} />
                <LabSelect
                  label="PRIMARY API PROVIDER"
                  options={PRIMARY_PROVIDERS}
                  value={n.primary_api_provider}
                  onChange={(v) => edit("primary_api_provider", v)}
                />
                <LabSelect label="MODEL BREADTH" options={MODEL_BREADTH} value={n.model_selection_mode} onChange={(v) => edit("model_selection_mode", v)} />
                <LabSelect label="MODEL MIX" options={MODEL_MIX} value={n.model_mix} onChange={(v) => edit("model_mix", v)} />
                <LabNumber label="BUDGET LIMIT" value={settings.budget_limit} step={1} min={0} onInput={(v) => editSetting("budget_limit", v)} />
                <LabNumber label="WARNING LIMIT" value={settings.warning_limit} step={1} min={0} onInput={(v) => editSetting("warning_limit", v)} />
              </div>
              <div class="lab-smoke">
                <span class="lab-label">PRISM PULSE SMOKE</span>
                <p>Sandbox-only shortcuts for rail idle, cue, active, and resolved behavior.</p>
                <div class="lab-smoke-buttons">
                  {SMOKE_SHORTCUTS.map((sc) => (
                    <button
                      type="button"
                      key={sc.id}
                      title={`Sandbox only: ${sc.hint}`}
                      aria-pressed={n.prism_pulse_smoke_state === sc.id}
                      onClick={() => smoke(sc.id)}
                    >
                      {sc.label}
                    </button>
                  ))}
                </div>
              </div>
            </section>
            <section class="lab-panel">
              <h3>
                CORE POSTURE · FRONTIER / DOM <small>browser-derived demo controls</small>
              </h3>
              <p>Tune the browser-derived posture separately so Sandbox stays truthful about Zodovira being estimated, not API-verified.</p>
              <div class="lab-grid">
                <LabSelect label="FRONTIER ACTIVITY" options={FRONTIER_ACTIVITY} value={n.frontier_activity} onChange={(v) => edit("frontier_activity", v)} />
                <LabSelect label="FRONTIER FOCUS" options={FRONTIER_FOCUS} value={n.frontier_provider} onChange={(v) => edit("frontier_provider", v)} />
                <LabSelect label="ACTIVE LIMIT STATE" options={LIMIT_STATES} value={n.limit_provider} onChange={(v) => edit("limit_provider", v)} />
                <LabSelect label="LIMIT REFRESH HOURS" options={LIMIT_HOURS} value={String(n.limit_hours)} onChange={(v) => edit("limit_hours", Number(v))} />
              </div>
            </section>
          </div>
          <section class="lab-panel lab-advanced">
            <h3>
              ADVANCED TUNING <small>secondary controls for pressure and enforcement posture</small>
            </h3>
            <div class="lab-grid">
              <label class="lab-field">
                <span class="lab-label">DEFCON</span>
                <input
                  type="range"
                  min={1}
                  max={5}
                  step={1}
                  value={Number(n.defcon)}
                  onInput={(e) => edit("defcon", Number((e.target as HTMLInputElement).value))}
                />
                <small>
                  DEFCON {String(n.defcon)} ·{" "}
                  {FRONTIER_ACTIVITY.find((o) => o.id === n.frontier_activity)?.hint ?? labelOf(FRONTIER_ACTIVITY, n.frontier_activity, "Quiet")}
                </small>
              </label>
              <label class="lab-field">
                <span class="lab-label">INTENSITY</span>
                <input
                  type="range"
                  min={0}
                  max={100}
                  value={Number(n.intensity)}
                  onInput={(e) => edit("intensity", Number((e.target as HTMLInputElement).value))}
                />
                <small>{String(n.intensity)}</small>
              </label>
              <label class="lab-field">
                <span class="lab-label">BURST</span>
                <input
                  type="range"
                  min={0}
                  max={100}
                  value={Number(n.burstiness)}
                  onInput={(e) => edit("burstiness", Number((e.target as HTMLInputElement).value))}
                />
                <small>{String(n.burstiness)}</small>
              </label>
              <button
                type="button"
                class="lab-toggle"
                aria-pressed={settings.budget_enforcement_enabled}
                onClick={() => editSetting("budget_enforcement_enabled", !settings.budget_enforcement_enabled)}
              >
                {settings.budget_enforcement_enabled ? "BUDGET ENFORCEMENT ON" : "BUDGET ENFORCEMENT OFF"}
              </button>
              <button
                type="button"
                class="lab-toggle"
                aria-pressed={settings.kill_switch_active}
                onClick={() => editSetting("kill_switch_active", !settings.kill_switch_active)}
              >
                {settings.kill_switch_active ? "KILL SWITCH ACTIVE" : "KILL SWITCH STANDBY"}
              </button>
            </div>
          </section>
          {props.error ? <p class="lab-error">{props.error}</p> : null}
        </div>
      )}
    </section>
  );
});
