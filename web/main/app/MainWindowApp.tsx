// The main window's root: the frame (sidebar, top bar, cockpit strip,
// banners, overlays) and the view switch, fed with the slices of state the
// hooks beside it keep (navigation, settings writes, the budget alert, alert
// delivery, the shared figures and the vault).
import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import { API_BASE, RedrawClock, usePageVisible, type AppMode } from "../../runtime/index";
import { objectOrNull } from "../../runtime/json";
import type { AlertProofState } from "../alerts/proof-state";
import { useMainData } from "../data/useMainData";
import { browserTimeZone, budgetCycleTexts } from "../settings/cycle-texts";
import { useProviderStore } from "../core/provider-store-context";
import { KillSwitchPinModal, type KillSwitchAction } from "../security/KillSwitchPinModal";
import { securityClient } from "../security/pin-client";
import { ControlCenterHandoffTemplates } from "../handoff-templates/ControlCenterHandoffTemplates";
import { ControlCenterKillSwitch } from "./ControlCenterKillSwitch";
import { ControlCenterTabs } from "../views/providers/ControlCenterTabs";
import { ControlCenter } from "../views/control/index";
import { ProvidersView } from "../views/providers/index";
import type { ViewSlices } from "../core/view-inputs";
import { ViewSwitch } from "./ViewSwitch";
import { useDashboardSelection } from "../dashboard/useDashboardSelection";
import { useAssistantScopeCheck } from "./assistant-context";
import { InAppCockpit } from "../cockpit-strip/InAppCockpit";
import { useCockpitDisplayPrefs, useCockpitProjectScope } from "../../modules/useCockpitProjectScope/index";
import { useAgentUsage } from "../../modules/agent-tracker-strip/index";
import { MetricDrillIn } from "../drill-in/MetricDrillIn";
import { SandboxLab } from "../sandbox-lab/SandboxLab";
import { AmbientParticleField } from "../ambient/AmbientParticleField";
import { AlertStrip } from "./AlertStrip";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { useAlertChannels } from "./useAlertChannels";
import { useBudgetAlert } from "./useBudgetAlert";
import { useCockpitMetrics } from "./useCockpitMetrics";
import { useFrameToggles, useRedrawTick } from "./useFrameToggles";
import { useNavigation } from "./useNavigation";
import { useProviderVault } from "./useProviderVault";
import { useSettingsWriters } from "./useSettingsWriters";

export interface MainWindowAppProps {
  appMode: AppMode;
  setAppMode(mode: AppMode): void;
}

export function MainWindowApp({ appMode, setAppMode }: MainWindowAppProps) {
  const [mounted, stripVisible, setStripVisible, hudVisible, setHudVisible] = useFrameToggles();
  const dashboard = useDashboardSelection();
  const [view, selection, openFrontierPlans] = useNavigation(appMode, dashboard);
  const { navigate } = selection;
  const [pinAction, setPinAction] = useState<KillSwitchAction | null>(null);
  const { setDrillTarget } = dashboard;
  const closeDrill = useCallback(() => setDrillTarget(null), []);
  const providerStore = useProviderStore();
  // One agent-usage poll for the top bar and the dashboard, only while the
  // window is seen.
  const pageVisible = usePageVisible();
  const tick = useRedrawTick(pageVisible);
  const agentUsage = useAgentUsage(appMode === "live" && pageVisible);
  const providerState = providerStore?.snapshot.state ?? null;
  // One display-preference and project-scope hook for the in-app cockpit and
  // the Control Center, so an edit redraws the Strip at once.
  const display = useCockpitDisplayPrefs();
  const cockpitScope = useCockpitProjectScope(appMode, providerState?.projects ?? {});
  const data = useMainData({ appMode, activeModels: providerState?.activeModels ?? null, projects: providerState?.projects ?? null });
  const { settings, records } = data;
  const client = useMemo(() => securityClient(API_BASE), []);
  const [writer, settingsRef, setSettingsError] = useSettingsWriters(appMode, data);
  const { sandbox } = writer;
  useAssistantScopeCheck(appMode, providerState?.projects ?? null);

  const proofRef = useRef<AlertProofState | null>(null);
  const budget = useBudgetAlert(appMode, data, settingsRef, proofRef, client);
  const { numbers, alert, banner } = budget;
  const metrics = useCockpitMetrics(appMode, records, data.burn, Object.keys(providerState?.projects ?? {}).length, dashboard);
  // Read once per page: asking for it builds a whole date formatter.
  const browserZone = useMemo(browserTimeZone, []);
  const cycleTexts = budgetCycleTexts(appMode === "live" ? records.stats.vexa_budget_cycle : null, new Date(), browserZone);
  const alerts = useAlertChannels(appMode, view, settings, writer.updateSetting, budget);
  const { alertProof, alertDelivery: delivery } = alerts;
  proofRef.current = alertProof;
  const vault = useProviderVault(appMode, writer.updateSetting, data.refreshStatus, providerStore);

  const slices: ViewSlices = {
    data: {
      appMode,
      agentUsage,
      records,
      burn: data.burn,
      demoActivity: data.demoActivity,
      sandboxState: data.sandboxState,
      metrics,
      projects: providerState?.projects ?? null,
      cycleTexts,
      currentBudgetAlert: alert,
      flightRulesStatus: objectOrNull(records.stats.flight_rules),
    },
    writer,
    selection,
    alerts,
  };

  const cockpitSource = {
    appMode,
    metrics,
    records,
    settings,
    demoActivity: data.demoActivity,
    alert,
    enforcement: numbers.enforcement,
    budgetLimit: numbers.configuredBudget,
    projects: providerState?.projects ?? null,
  };
  const credentialTab = (only: "vault" | "traffic" | "budget") => (
    <ControlCenterTabs
      only={only}
      appMode={appMode}
      settings={settings}
      backgroundStatus={records.backgroundStatus}
      vault={vault}
      store={providerStore?.store ?? null}
      snapshot={providerStore?.snapshot ?? null}
      cycleTexts={cycleTexts}
      updateSetting={writer.updateSetting}
      saveLimitSettings={writer.saveLimitSettings}
      refreshStatus={data.refreshStatus}
      enforcementHint={writer.limitEnforcementHint}
      navigate={navigate}
      proofLanes={alertProof.lanes}
      deliveryTruthLabel={delivery.summary.truthLabel}
    />
  );
  const control = (
    <ControlCenter
      appMode={appMode}
      cockpitSource={cockpitSource}
      sandbox={{ state: data.sandboxState, busy: sandbox.busy, error: sandbox.error, reset: sandbox.resetSandbox }}
      closeHud={() => setHudVisible(false)}
      display={display}
      scope={cockpitScope}
      handoffEditor={
        <ControlCenterHandoffTemplates
          appMode={appMode}
          legacyTemplate={settings.ghost_handoff_prompt_template}
          backgroundStatus={data.records.backgroundStatus}
        />
      }
      credentials={(tab) =>
        tab === "api_vault" ? (
          credentialTab("vault")
        ) : tab === "traffic" ? (
          <>
            <ControlCenterKillSwitch
              appMode={appMode}
              settings={settings}
              client={client}
              onPinSaved={() => data.setSettings({ ...settingsRef.current, kill_switch_pin_set: true })}
              onRequest={(action) => setPinAction(action)}
            />
            {credentialTab("traffic")}
          </>
        ) : (
          credentialTab("budget")
        )
      }
    />
  );
  const providersView = (
    <ProvidersView
      appMode={appMode}
      settings={settings}
      providerStats={(records.stats as Record<string, unknown>).providers as Record<string, unknown>}
      backgroundStatus={records.backgroundStatus}
      vault={vault}
      store={providerStore?.store ?? null}
      snapshot={providerStore?.snapshot ?? null}
      navigate={navigate}
      saveLimitSettings={writer.saveLimitSettings}
      selectForAnalysis={(p) => {
        selection.setAnalysisPreselect(p);
        navigate("analysis");
      }}
      selectForBurn={(p) => {
        selection.setBurnHighlight(p);
        navigate("burn");
      }}
    />
  );
  const persistenceError = providerStore?.snapshot.persistenceError ?? null;

  return (
    <RedrawClock.Provider value={tick}>
      <div class={`vexa-root${mounted ? " mounted" : ""}`} data-app-mode={appMode}>
        <AmbientParticleField />
        {persistenceError ? (
          <div class="persistence-error-banner" role="alert">
            {persistenceError}
          </div>
        ) : null}
        <Sidebar view={view} navigate={navigate} />
        <main class="vexa-main">
          <TopBar
            appMode={appMode}
            setAppMode={setAppMode}
            alert={alert}
            agentUsage={agentUsage}
            pageVisible={pageVisible}
            stripVisible={stripVisible}
            setStripVisible={setStripVisible}
            openFrontierPlans={openFrontierPlans}
          />
          <InAppCockpit
            source={cockpitSource}
            stripVisible={stripVisible}
            hudOpen={hudVisible}
            setHudOpen={setHudVisible}
            prefs={display.prefs}
            projectScope={cockpitScope.projectScope}
          />
          <SandboxLab
            visible={data.sandboxLoaded}
            state={data.sandboxState}
            settings={settings}
            busy={sandbox.busy}
            error={sandbox.error}
            onApplyState={sandbox.applySandboxState}
            onResetPreset={sandbox.resetSandbox}
            onSaveSettings={sandbox.saveSandboxSettings}
          />
          {budget.stripShows ? <AlertStrip banner={banner} onOpenControl={() => navigate("control")} onDismiss={budget.dismissBanner} /> : null}
          <section class="vexa-view" data-view={view}>
            <ViewSwitch view={view} appMode={appMode} control={control} providers={providersView} slices={slices} />
          </section>
          {dashboard.drillTarget !== null ? (
            <MetricDrillIn target={dashboard.drillTarget} stats={records.stats} frontierStats={records.frontierStats} onClose={closeDrill} />
          ) : null}
        </main>
        {pinAction ? (
          <KillSwitchPinModal
            action={pinAction}
            appMode={appMode}
            pinSet={settings.kill_switch_pin_set}
            error={writer.settingsError}
            setError={setSettingsError}
            client={client}
            onConfirmed={(active) => {
              writer.setKillSwitchActive(active);
              setPinAction(null);
            }}
            onClose={() => setPinAction(null)}
          />
        ) : null}
      </div>
    </RedrawClock.Provider>
  );
}
