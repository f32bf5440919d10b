// The Control Center: a navigation card with the seven tabs beside the
// active tab's pane. The cockpit tabs write through the shared display
// preference and project-scope hooks; the credential, traffic and budget
// tabs are handed in by the root.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { isDesktopShell } from "../../../runtime/index";
import { globalSpendDisplay, spendIdentities, type ProjectionOptions } from "../../../modules/cockpit-surface-capabilities/index";
import type { CockpitDisplayPrefsHook, CockpitProjectScopeHook, CockpitSurface } from "../../../modules/useCockpitProjectScope/index";
import type { DeliveryPostureSummary } from "../../../modules/useCockpitProjectScope/index";
import { cockpitInputs, type CockpitInputSource } from "../../cockpit-strip/cockpit-inputs";
import { surfaceCells } from "../../cockpit-strip/surface-cells";
import { AppearanceTab } from "./AppearanceTab";
import { CONTROL_TABS, controlTab, tabNumber, type ControlTabId } from "./control-tabs";
import type { ToggleMessage } from "./display-composer";
import { DisplayTab } from "./DisplayTab";
import { PresetsTab, type SandboxSeeds } from "./PresetsTab";
import { SurfacesTab } from "./SurfacesTab";
import { CONTROL_CENTER_STYLES } from "./styles";
import { activePreset, projectViewOf, type PresetMessage } from "./view-presets";

export type CredentialTab = "api_vault" | "traffic" | "alerts";

export interface ControlCenterProps {
  appMode: string;
  cockpitSource: CockpitInputSource;
  sandbox: SandboxSeeds;
  closeHud(): void;
  handoffEditor: ComponentChildren;
  credentials(tab: CredentialTab): ComponentChildren;
  // The page's one display-preference and project-scope hooks, shared with the in-app cockpit.
  display: CockpitDisplayPrefsHook;
  scope: CockpitProjectScopeHook;
}

export function ControlCenter(props: ControlCenterProps) {
  const { appMode, cockpitSource } = props;
  const [tabId, setTabId] = useState<ControlTabId>("surfaces");
  const [edited, setEdited] = useState<CockpitSurface>("strip");
  const [toggleMessage, setToggleMessage] = useState<ToggleMessage | null>(null);
  const [presetMessage, setPresetMessage] = useState<PresetMessage | null>(null);
  const { prefs, updatePrefs, updatePref } = props.display;
  const projects = cockpitSource.projects ?? {};
  const { updateScope, projectScope } = props.scope;
  const shell = isDesktopShell();

  const input = cockpitInputs(cockpitSource);
  const total = typeof input.snapshot.totalSpend === "number" ? input.snapshot.totalSpend : null;
  const attributed = typeof input.snapshot.attributedInTotal === "number" ? input.snapshot.attributedInTotal : null;
  const identities = spendIdentities(input.snapshot, projectScope, globalSpendDisplay(total, projectScope, attributed));
  const options: ProjectionOptions = { spendValuesById: identities.values, spendIdentitiesById: identities.identities };
  const active = activePreset(prefs, projectViewOf(projectScope));
  const tab = controlTab(tabId);

  const pane = () => {
    switch (tab.id) {
      case "surfaces":
        return <SurfacesTab appMode={appMode} shell={shell} closeHud={props.closeHud} handoffEditor={props.handoffEditor} />;
      case "display":
        return (
          <DisplayTab
            prefs={prefs}
            updatePrefs={updatePrefs}
            scope={projectScope}
            options={options}
            active={active}
            edited={edited}
            setEdited={setEdited}
            toggleMessage={toggleMessage}
            setToggleMessage={setToggleMessage}
            clearPresetMessage={() => setPresetMessage(null)}
          />
        );
      case "presets":
        return (
          <PresetsTab
            appMode={appMode}
            prefs={prefs}
            updatePrefs={updatePrefs}
            scope={projectScope}
            projects={projects}
            updateScope={updateScope}
            active={active}
            setEdited={setEdited}
            presetMessage={presetMessage}
            setPresetMessage={setPresetMessage}
            setToggleMessage={setToggleMessage}
            sandbox={props.sandbox}
          />
        );
      case "appearance":
        return (
          <AppearanceTab
            prefs={prefs}
            updatePref={updatePref}
            signal={surfaceCells("hud", input, prefs, projectScope).signal}
            notificationSummary={(input.snapshot.notificationSummary as DeliveryPostureSummary | undefined) ?? null}
            edited={edited}
            setEdited={setEdited}
            message={toggleMessage}
            setMessage={setToggleMessage}
          />
        );
      default:
        return props.credentials(tab.id);
    }
  };

  return (
    <div class="ctl-root control-center" data-active-tab={tab.id}>
      <style>{CONTROL_CENTER_STYLES}</style>
      <h2 class="ctl-heading">CONTROL CENTER</h2>
      <div class="ctl-frame">
        <nav class="ctl-card ctl-nav" aria-label="Control Center">
          <span class="ctl-kicker">NAVIGATION</span>
          <strong class="ctl-title">Control Center</strong>
          <p class="ctl-muted">Cockpit configuration, detached surfaces, presets, and system controls.</p>
          <div role="tablist" aria-orientation="vertical" style={{ display: "flex", flexDirection: "column", gap: "6px" }}>
            {CONTROL_TABS.map((t, i) => (
              <button
                type="button"
                role="tab"
                key={t.id}
                class="ctl-nav-item"
                data-tab={t.id}
                aria-label={t.label}
                aria-selected={t.id === tab.id ? "true" : "false"}
                style={{ "--accent": t.accent }}
                onClick={() => setTabId(t.id)}
              >
                <span class="ctl-nav-num">{tabNumber(i)}</span>
                <span>
                  <span class="ctl-kicker">{t.eyebrow.toUpperCase()}</span>
                  <span class="ctl-nav-label">{t.label}</span>
                  <span class="ctl-nav-desc">{t.description}</span>
                </span>
                <span class="ctl-badge" style={{ color: t.id === tab.id ? t.accent : "#8B7FB5" }}>
                  {t.id === tab.id ? "OPEN" : "VIEW"}
                </span>
              </button>
            ))}
          </div>
        </nav>
        <div class="ctl-pane" role="tabpanel" aria-label={tab.label}>
          <header class="ctl-card ctl-pane-header" style={{ "--accent": tab.accent }}>
            <span class="ctl-kicker" style={{ color: tab.accent }}>
              {tab.eyebrow}
            </span>
            <h3 class="ctl-title">{tab.label}</h3>
            <p class="ctl-muted">{tab.description}</p>
          </header>
          {tab.layout === "split" ? <div class="ctl-split">{pane()}</div> : pane()}
        </div>
      </div>
    </div>
  );
}
