// The View Presets tab: named layouts applied in one save, the
// Project-Focused project-view flow and the sandbox reset seeds.
import { COCKPIT_SURFACES, SURFACE_NAMES } from "../../../modules/cockpit-surface-capabilities/index";
import { resolveProjectScopeView, type CockpitDisplayPrefs, type CockpitSurface, type ProjectScopeView } from "../../../modules/useCockpitProjectScope/index";
import { modeEntry } from "../../core/nav";
import { ProjectScopePicker } from "./ProjectScopePicker";
import type { ToggleMessage } from "./display-composer";
import {
  SINGLE_PROJECT_READY,
  VIEW_PRESETS,
  presetAppliedMessage,
  presetBadge,
  presetById,
  presetCardBadge,
  presetFootnote,
  presetPatch,
  projectFlowRecord,
  projectViewOf,
  type PresetMessage,
  type ProjectView,
  type ViewPreset,
} from "./view-presets";

export interface SandboxSeeds {
  state: unknown;
  busy: boolean;
  error: string;
  reset(preset: string): Promise<unknown>;
}

export interface PresetsTabProps {
  appMode: string;
  prefs: CockpitDisplayPrefs;
  updatePrefs(patch: Record<string, unknown>): void;
  scope: ProjectScopeView;
  projects: unknown;
  updateScope(scope: { mode: string; projectName: string }): void;
  active: ViewPreset | null;
  setEdited(surface: CockpitSurface): void;
  presetMessage: PresetMessage | null;
  setPresetMessage(message: PresetMessage | null): void;
  setToggleMessage(message: ToggleMessage | null): void;
  sandbox: SandboxSeeds;
}

const FLOW_BUTTONS: readonly [ProjectView, string][] = [
  ["global", "GLOBAL"],
  ["all", "ALL PROJECTS"],
  ["project", "SINGLE PROJECT"],
];

export function PresetsTab(props: PresetsTabProps) {
  const { appMode, prefs, scope, active } = props;
  const view = projectViewOf(scope);
  const focused = presetById("project_focused") as ViewPreset;
  const flow = projectFlowRecord(active?.id === "project_focused", scope);

  const apply = (preset: ViewPreset, target?: { mode: string; projectName: string }) => {
    const scopeView = target ? resolveProjectScopeView(props.projects, { ...target, appMode }, appMode) : scope;
    props.updatePrefs(presetPatch(preset, prefs, projectViewOf(scopeView)));
    props.setEdited(preset.focus);
    props.setPresetMessage(presetAppliedMessage(preset, scopeView));
    props.setToggleMessage({ surface: preset.focus, text: `Preset applied: ${preset.label}`, ok: true });
  };

  const chooseFlow = (mode: ProjectView) => {
    const projectName = mode === "project" ? scope.selectedProjectName : "";
    const target = { mode, projectName };
    props.updateScope(target);
    if (mode === "project" && projectName === "") {
      props.setPresetMessage({ text: SINGLE_PROJECT_READY, tone: "amber" });
      return;
    }
    apply(focused, target);
  };

  const chooseProject = (name: string) => {
    const target = { mode: "project", projectName: name };
    props.updateScope(target);
    apply(focused, target);
  };

  const sandboxMode = appMode === "sandbox";
  const seedPreset = (props.sandbox.state as { preset?: unknown } | null)?.preset;
  const seedChip = props.sandbox.busy
    ? "APPLYING..."
    : sandboxMode
      ? `${seedPreset === "empty" ? "EMPTY" : "SHOWCASE"} PRESET`
      : `${modeEntry(appMode).label} LOCKED`;
  const seedsEnabled = sandboxMode && !props.sandbox.busy;
  const message = props.presetMessage;

  return (
    <>
      <section class="ctl-card">
        <div class="ctl-spread">
          <div>
            <h3 class="ctl-title">View Presets</h3>
            <p class="ctl-muted">
              Curated named layouts built from the same cockpit option universe. Detached surfaces stay on the same shared preference truth.
            </p>
          </div>
          <span class="ctl-badge" data-testid="preset-badge" style={{ color: active ? active.accent : "#FBBF24" }}>
            {presetBadge(active)}
          </span>
        </div>
      </section>
      <div class="ctl-presets">
        {VIEW_PRESETS.map((preset) => {
          const isActive = active?.id === preset.id;
          const selections = preset.selections(view);
          const project = preset.id === "project_focused";
          return (
            <article class="ctl-preset" key={preset.id} data-preset={preset.id} data-active={isActive ? "true" : "false"} style={{ "--accent": preset.accent }}>
              <span class="ctl-kicker" style={{ color: preset.accent }}>
                {preset.summary.toUpperCase()}
              </span>
              <div class="ctl-spread">
                <strong class="ctl-title">{preset.label}</strong>
                <span class="ctl-badge" style={{ color: preset.accent }}>
                  {presetCardBadge(preset, active)}
                </span>
              </div>
              <p class="ctl-muted">{preset.description}</p>
              <div class="ctl-row">
                {COCKPIT_SURFACES.map((s) => (
                  <span class="ctl-chip" key={s}>{`${SURFACE_NAMES[s]} ${selections[s].length} selected`}</span>
                ))}
              </div>
              {project ? (
                <div class="ctl-field" data-testid="project-flow">
                  <div class="ctl-spread">
                    <span class="ctl-kicker">PROJECT VIEW FLOW</span>
                    <span class="ctl-badge" style={{ color: flow.tone }}>
                      {flow.chip}
                    </span>
                  </div>
                  <div class="ctl-row" style={{ margin: "6px 0" }}>
                    {FLOW_BUTTONS.map(([mode, label]) => (
                      <button
                        type="button"
                        key={mode}
                        aria-pressed={view === mode ? "true" : "false"}
                        style={view === mode ? { borderColor: flow.tone, color: flow.tone } : undefined}
                        onClick={() => chooseFlow(mode)}
                      >
                        {label}
                      </button>
                    ))}
                  </div>
                  <span class="ctl-kicker">PROJECT STATUS</span>
                  <div style={{ color: flow.tone, fontWeight: 700 }}>{flow.title}</div>
                  <p class="ctl-muted">{flow.detail}</p>
                  {view === "project" ? <span class="ctl-kicker">{flow.picker}</span> : null}
                  {view === "project" ? (
                    <ProjectScopePicker
                      value={scope.selectedProjectName}
                      options={scope.options}
                      onChange={chooseProject}
                      railLabel="TARGET"
                      emptyLabel="Choose project"
                      emptyDetail="Selecting a project reapplies Project-Focused immediately."
                      allowEmpty={false}
                    />
                  ) : null}
                </div>
              ) : (
                <span class="ctl-chip">GLOBAL VIEW</span>
              )}
              <button type="button" onClick={() => apply(preset)}>
                {project ? flow.action : isActive ? "ACTIVE NOW" : "APPLY PRESET"}
              </button>
            </article>
          );
        })}
      </div>
      <section class="ctl-card" data-testid="sandbox-seeds">
        <div class="ctl-spread">
          <div>
            <span class="ctl-kicker">SANDBOX RESET SEEDS</span>
            <p class="ctl-muted">Existing sandbox-only reset path</p>
          </div>
          <span class="ctl-badge" style={{ color: sandboxMode ? "#FBBF24" : "#A59BC9" }}>
            {seedChip}
          </span>
        </div>
        <div class="ctl-row">
          <button type="button" disabled={!seedsEnabled} onClick={() => void props.sandbox.reset("showcase_baseline")}>
            RESET TO SHOWCASE
          </button>
          <button type="button" disabled={!seedsEnabled} onClick={() => void props.sandbox.reset("empty")}>
            RESET TO EMPTY
          </button>
        </div>
        <p class="ctl-muted" style={sandboxMode ? undefined : { color: "#FBBF24" }}>
          {sandboxMode
            ? "Sandbox reset seeds remain separate from cockpit view presets."
            : "Sandbox reset seeds stay disabled unless Vexa is currently in Sandbox mode."}
        </p>
        {props.sandbox.error ? <p style={{ color: "#F87171" }}>{props.sandbox.error}</p> : null}
      </section>
      <p
        class="ctl-status"
        data-testid="preset-message"
        data-tone={message?.tone === "amber" ? "amber" : undefined}
        style={message?.tone === "violet" ? { color: "#C4B5FD" } : undefined}
      >
        {message
          ? presetFootnote(message.text, active)
          : "The Mini opened by its hotkey uses the saved active display state. Default is a named preset; once manual edits no longer match a preset's surface mix, the badge reads CUSTOM OVERRIDE."}
      </p>
    </>
  );
}
