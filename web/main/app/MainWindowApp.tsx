// The main window's root: the frame (sidebar, top bar, cockpit strip,
// banners, overlays), the view switch, and the settings, budget alert and
// kill-switch logic every view shares.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { API_BASE, readCurrentWindowVisibility, sendNativeNotification, setBackgroundMonitoring, usePageVisible, type AppMode } from "../../runtime/index";
import { objectOrNull } from "../../runtime/json";
import { budgetCycleSpend, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { deriveInAppAlert, nativeMirrorText } from "../alerts/alert-derivation";
import { cockpitSyncMessage, postCockpitSync } from "../data/cockpit-sync";
import { sandboxWriters } from "../data/sandbox-writers";
import { settingsWriter } from "../data/settings-writer";
import { sharedMetrics } from "../data/shared-metrics";
import { useMainData } from "../data/useMainData";
import { useWebPush } from "../push/useWebPush";
import type { PushBackendChannel } from "../push/web-push-status";
import { useAlertDelivery } from "../alerts/useAlertDelivery";
import { OUTBOUND_CHANNELS } from "../alerts/channel-descriptors";
import type { ExternalChannel } from "../alerts/proof-lanes";
import { budgetCycleTexts } from "../settings/cycle-texts";
import { useAlertProof } from "./useAlertProof";
import { useExpiringSelection } from "./expiring-selection";
import { useProviderStore } from "../core/provider-store-context";
import { KillSwitchPinModal, type KillSwitchAction } from "../security/KillSwitchPinModal";
import { securityClient } from "../security/pin-client";
import { currentBudgetAlert, shouldEngageKillSwitch } from "../settings/budget-alert";
import { budgetNumbers } from "../settings/settings-record";
import { ControlCenterHandoffTemplates } from "../handoff-templates/ControlCenterHandoffTemplates";
import { ControlCenterKillSwitch } from "./ControlCenterKillSwitch";
import { ControlCenterTabs } from "../views/providers/ControlCenterTabs";
import { ControlCenter } from "../views/control/index";
import { ProvidersView } from "../views/providers/index";
import { providerName } from "../views/providers/ApiVaultTab";
import { useVault } from "../views/providers/useVault";
import { ModeSwitcher } from "./ModeSwitcher";
import { STORAGE_KEYS, formatTopBarDate, initialView, modeVisual, readStored, sanitizeProviderCaches, writeStored } from "../core/nav";
import { VIEWS } from "../core/views";
import type { ViewSlices } from "../core/view-inputs";
import { ViewSwitch } from "./ViewSwitch";
import { useDashboardSelection } from "../dashboard/useDashboardSelection";
import { useLimitEnforcementHint } from "./useLimitEnforcementHint";
import { useAssistantContextPublisher, useAssistantScopeCheck } from "./assistant-context";
import { InAppCockpit } from "../cockpit-strip/InAppCockpit";
import { useCockpitDisplayPrefs, useCockpitProjectScope } from "../../modules/useCockpitProjectScope/index";
import { AgentResetsWidget } from "../agent-resets/AgentResetsWidget";
import { useAgentUsage } from "../../modules/agent-tracker-strip/index";
import { MetricDrillIn } from "../drill-in/MetricDrillIn";
import { projectKeyHandlers } from "../settings/project-keys";
import { SandboxLab } from "../sandbox-lab/SandboxLab";
import { AmbientParticleField } from "../ambient/AmbientParticleField";
import { AlertStrip } from "./AlertStrip";

export interface MainWindowAppProps {
  appMode: AppMode;
  setAppMode(mode: AppMode): void;
}

export function MainWindowApp({ appMode, setAppMode }: MainWindowAppProps) {
  const [view, setView] = useState(initialView);
  const [mounted, setMounted] = useState(false);
  const [stripVisible, setStripVisible] = useState(() => {
    const stored = readStored(STORAGE_KEYS.stripVisible);
    return stored === null || stored === "true";
  });
  const [hudVisible, setHudVisible] = useState(() => readStored(STORAGE_KEYS.stripMigrated) === "true" && readStored(STORAGE_KEYS.hudVisible) === "true");
  const [dismissedKey, setDismissedKey] = useState(() => readStored(STORAGE_KEYS.budgetAlertDismissed) ?? "");
  const [settingsError, setSettingsError] = useState("");
  const [pinAction, setPinAction] = useState<KillSwitchAction | null>(null);
  const [, setTick] = useState(0);
  const dashboard = useDashboardSelection();
  const { setDrillTarget } = dashboard;
  const closeDrill = useCallback(() => setDrillTarget(null), []);
  const [analysisPreselect, setAnalysisPreselect] = useExpiringSelection<string>(view, "analysis");
  const [burnHighlight, setBurnHighlight] = useExpiringSelection<string>(view, "burn");
  const [sandboxBusy, setSandboxBusy] = useState(false);
  const [sandboxError, setSandboxError] = useState("");
  const providerStore = useProviderStore();
  // One agent-usage poll for the top bar and the dashboard, only while the
  // window is seen.
  const pageVisible = usePageVisible();
  const agentUsage = useAgentUsage(appMode === "live" && pageVisible);
  const limitEnforcementHint = useLimitEnforcementHint();
  const providerState = providerStore?.snapshot.state ?? null;
  // One display-preference and project-scope hook for the in-app cockpit and
  // the Control Center, so an edit redraws the Strip at once.
  const display = useCockpitDisplayPrefs();
  const cockpitScope = useCockpitProjectScope(appMode, providerState?.projects ?? {});
  const data = useMainData({ appMode, activeModels: providerState?.activeModels ?? null, projects: providerState?.projects ?? null });
  const { settings, records } = data;
  const client = useMemo(() => securityClient(API_BASE), []);
  const settingsRef = useRef(settings);
  settingsRef.current = settings;
  const writer = useMemo(
    () =>
      settingsWriter({
        appMode,
        base: API_BASE,
        current: () => settingsRef.current,
        store: data.setSettings,
        setError: setSettingsError,
      }),
    [appMode],
  );

  const sandbox = useMemo(
    () =>
      sandboxWriters({
        appMode,
        base: API_BASE,
        storeSettings: data.setSettings,
        storeState: data.setSandboxState,
        setBusy: setSandboxBusy,
        setError: setSandboxError,
      }),
    [appMode],
  );

  // The snapshot publisher also writes the active view id, so a reload
  // returns to the same view.
  const navigate = (id: string) => setView(id);
  const lastNonAssistantView = useAssistantContextPublisher(view, appMode);
  useAssistantScopeCheck(appMode, (providerState?.projects as Record<string, unknown> | undefined) ?? null);

  useEffect(() => {
    setMounted(true);
    if (sanitizeProviderCaches()) console.log("Vexa-Monitor: One-time cache sanitizer executed.");
    if (readStored(STORAGE_KEYS.stripMigrated) !== "true") {
      writeStored(STORAGE_KEYS.stripMigrated, "true");
      writeStored(STORAGE_KEYS.hudVisible, "false");
      setHudVisible(false);
    }
  }, []);

  // Clocks and countdowns redraw every 3 s while the window shows; showing it
  // redraws at once. Hidden, the data loops' answers redraw what alerts need.
  useEffect(() => {
    if (!pageVisible) return undefined;
    const tick = window.setInterval(() => setTick((n) => n + 1), 3000);
    return () => clearInterval(tick);
  }, [pageVisible]);

  useEffect(() => writeStored(STORAGE_KEYS.stripVisible, String(stripVisible)), [stripVisible]);
  useEffect(() => writeStored(STORAGE_KEYS.hudVisible, String(hudVisible)), [hudVisible]);
  useEffect(() => {
    void setBackgroundMonitoring(settings.background_monitoring);
  }, [settings.background_monitoring]);

  // Budget numbers and the firing alert, recomputed every render.
  const numbers = budgetNumbers(settings);
  const cycleSpend: SpendAmount =
    appMode === "live"
      ? budgetCycleSpend(records.stats)
      : { amount: typeof records.stats.total_cost === "number" ? records.stats.total_cost : 142.5, partial: false };
  const alert = currentBudgetAlert({ appMode, numbers, cycleSpend, settings, stats: records.stats });
  const banner = deriveInAppAlert({
    appMode,
    currentAlert: alert,
    notificationSettings: settings.warning_notifications,
    enforcementOn: numbers.enforcement,
    budgetLimit: numbers.configuredBudget,
    warningThreshold: numbers.configuredWarning,
    spend: cycleSpend.amount,
    spendPartial: cycleSpend.partial,
    frontierLimits: records.frontierLimits,
    liveBudgetAvailable: appMode === "live" && cycleSpend.amount !== null,
    nowMs: Date.now(),
  });
  const stripShows = banner.visible && (!banner.dismissible || banner.key !== dismissedKey);
  const alertRef = useRef(alert);
  alertRef.current = alert;
  const spendRef = useRef(cycleSpend.amount);
  spendRef.current = cycleSpend.amount;

  const lastMirrored = useRef<string | null>(null);
  useEffect(() => {
    if (!banner.key) {
      writeStored(STORAGE_KEYS.budgetAlertDismissed, null);
      lastMirrored.current = null;
      return;
    }
    if (!stripShows || settings.warning_notifications.master_enabled !== true) return;
    const mirror = nativeMirrorText(banner, lastMirrored.current);
    if (!mirror) return;
    lastMirrored.current = mirror.key;
    const posted = banner;
    void readCurrentWindowVisibility().then(async (windowState) => {
      const result = await sendNativeNotification(mirror.title, mirror.body);
      proofRef.current?.mirrorPosted({
        banner: posted,
        currentAlert: alertRef.current,
        threshold: budgetNumbers(settingsRef.current).enforcedWarning,
        spend: spendRef.current,
        windowState,
        result,
      });
    });
  }, [banner.key, stripShows, settings.warning_notifications.master_enabled]);

  // The page holds the kill switch once live spend reaches an enforced limit;
  // the service enforces it too, this only makes the state visible at once.
  const engaging = useRef(false);
  const autoKill = shouldEngageKillSwitch({
    appMode,
    killSwitchActive: settings.kill_switch_active,
    enforcedLimit: numbers.enforcedLimit,
    cycleSpend,
    alert,
  });
  useEffect(() => {
    if (!autoKill || engaging.current) return;
    engaging.current = true;
    data.setSettings({ ...settingsRef.current, kill_switch_active: true });
    void client.setKillSwitch(true, null).finally(() => {
      engaging.current = false;
    });
  }, [autoKill]);

  // The figures every cockpit surface shares, and their broadcast to the
  // detached hero mirror whenever one of them changes.
  const projectCount = Object.keys(providerState?.projects ?? {}).length;
  const metrics = sharedMetrics({
    appMode,
    statsAnswered: appMode !== "live" || records.statsAnswered,
    stats: records.stats,
    spending: records.spending,
    burn: data.burn,
    projectCount,
    filter: { scopeMode: dashboard.scopeMode, selectedIds: dashboard.selectedProviderIds },
    now: new Date(),
  });
  const syncMessage = cockpitSyncMessage(metrics);
  const syncKey = JSON.stringify(syncMessage);
  useEffect(() => postCockpitSync(syncMessage), [syncKey]);
  const cycleTexts = budgetCycleTexts(appMode === "live" ? records.stats.vexa_budget_cycle : null, new Date());

  const prefs = settings.warning_notifications;
  const delivery = useAlertDelivery({
    appMode,
    prefs,
    killSwitchActive: settings.kill_switch_active === true,
    updateSetting: writer.updateSetting,
    currentBudgetAlert: alert,
    enforcedLimit: numbers.enforcedLimit,
    enforcedWarning: numbers.enforcedWarning,
    spendUsd: cycleSpend.amount,
    spendPartial: cycleSpend.partial,
  });
  const webPush = useWebPush({
    appMode,
    activeView: view,
    notifications: prefs,
    channel: delivery.webPushChannel as PushBackendChannel | null,
    updateSetting: writer.updateSetting,
    reloadStatus: delivery.reloadStatus,
  });
  const externalChannels: Record<string, ExternalChannel> = {};
  for (const c of OUTBOUND_CHANNELS) {
    const state = delivery.channels[c];
    externalChannels[c] = { label: c, enabled: state.effectiveEnabled, ready: state.ready, severities: prefs.channels[c]?.severities ?? [] };
  }
  const alertProof = useAlertProof({
    appMode,
    settings,
    webPushState: webPush.status.state,
    webPushEnabled: prefs.channels.web_push?.enabled === true,
    webPushRoutes: delivery.webPushRoutes,
    posture: delivery.summary,
    channels: externalChannels,
  });
  const proofRef = useRef(alertProof);
  proofRef.current = alertProof;

  const vault = useVault({ appMode, providerName, updateSetting: writer.updateSetting, refreshStatus: data.refreshStatus });
  // The provider store keeps the masks of the keys the credential store
  // holds, whichever view changed them.
  const vaultMasks = JSON.stringify(vault.maskedKeys);
  useEffect(() => {
    if (!vault.store.loaded || vault.store.error) return;
    providerStore?.store.followVaultKeys(vault.maskedKeys);
  }, [vaultMasks, vault.store.loaded, vault.store.error, providerStore?.store]);

  const slices: ViewSlices = {
    data: {
      appMode,
      agentUsage,
      records,
      burn: data.burn,
      demoActivity: data.demoActivity,
      sandboxState: data.sandboxState,
      metrics,
      projects: (providerState?.projects as Record<string, unknown> | undefined) ?? null,
      cycleTexts,
      currentBudgetAlert: alert,
      flightRulesStatus: objectOrNull(records.stats.flight_rules),
    },
    writer: {
      settings,
      updateSetting: writer.updateSetting,
      saveLimitSettings: writer.saveLimitSettings,
      settingsError,
      projectKeys: projectKeyHandlers(settings, records.backgroundStatus, writer.updateSetting),
      limitEnforcementHint,
      sandbox: { ...sandbox, busy: sandboxBusy, error: sandboxError },
      setKillSwitchActive: (active) => data.setSettings({ ...settingsRef.current, kill_switch_active: active }),
    },
    selection: {
      navigate,
      lastNonAssistantView,
      dashboard,
      analysisPreselect,
      setAnalysisPreselect,
      burnHighlight,
      setBurnHighlight,
    },
    alerts: { webPush, alertProof, alertDelivery: delivery },
  };

  const visual = modeVisual(appMode);
  const showcase = appMode === "showcase";
  const openFrontierPlans = () => {
    if (showcase) return;
    if (view === "billing") {
      window.dispatchEvent(new Event("open-frontier-plans"));
      return;
    }
    const delay = view === "dashboard" ? 0 : 60;
    if (view !== "dashboard") navigate("dashboard");
    window.setTimeout(() => window.dispatchEvent(new Event("open-frontier-plans")), delay);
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
      enforcementHint={slices.writer.limitEnforcementHint}
      navigate={navigate}
      proofLanes={alertProof.lanes}
      deliveryTruthLabel={delivery.summary.truthLabel}
    />
  );
  const control = (
    <ControlCenter
      appMode={appMode}
      cockpitSource={cockpitSource}
      sandbox={{ state: data.sandboxState, busy: sandboxBusy, error: sandboxError, reset: sandbox.resetSandbox }}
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
        setAnalysisPreselect(p);
        navigate("analysis");
      }}
      selectForBurn={(p) => {
        setBurnHighlight(p);
        navigate("burn");
      }}
    />
  );
  const persistenceError = providerStore?.snapshot.persistenceError ?? null;

  return (
    <div class={`vexa-root${mounted ? " mounted" : ""}`} data-app-mode={appMode}>
      <AmbientParticleField />
      {persistenceError ? (
        <div class="persistence-error-banner" role="alert">
          {persistenceError}
        </div>
      ) : null}
      <nav class="vexa-sidebar" aria-label="Views">
        <svg width="34" height="34" viewBox="0 0 34 34" aria-hidden="true">
          <defs>
            <linearGradient id="vexa-logo" x1="0" y1="0" x2="1" y2="1">
              <stop offset="0" stop-color="#818CF8" />
              <stop offset="1" stop-color="#C084FC" />
            </linearGradient>
          </defs>
          <circle cx="17" cy="17" r="15" fill="none" stroke="url(#vexa-logo)" stroke-width="2.5" />
          <circle cx="17" cy="17" r="8" fill="none" stroke="url(#vexa-logo)" stroke-width="2.5" />
        </svg>
        {VIEWS.map((v) => (
          <button
            key={v.id}
            type="button"
            title={v.label}
            aria-label={v.label}
            data-view={v.id}
            class={v.id === view ? "active" : ""}
            onClick={() => navigate(v.id)}
          >
            {v.icon}
          </button>
        ))}
      </nav>
      <main class="vexa-main">
        <header class="vexa-topbar">
          <div class="vexa-topbar-left">
            <h1 class="vexa-title">VEXA-MONITOR</h1>
            <span
              class="mode-badge"
              data-testid="mode-badge"
              style={{ color: visual.text, background: visual.background, border: `1px solid ${visual.border}`, boxShadow: `0 0 12px ${visual.shadow}` }}
            >
              <span class="mode-badge-dot" style={{ background: visual.dot }} />
              {visual.label}
            </span>
            {alert?.level === "limit" ? (
              <span class="enforced-chip">
                <i />
                ENFORCED BLOCK
              </span>
            ) : null}
          </div>
          <div class="vexa-topbar-right">
            <AgentResetsWidget appMode={appMode} usage={agentUsage.usage} visible={pageVisible} />
            <ModeSwitcher appMode={appMode} setAppMode={setAppMode} />
            <button
              type="button"
              title={stripVisible ? "Hide the cockpit strip" : "Show the cockpit strip"}
              style={{ borderColor: visual.strongBorder }}
              onClick={() => setStripVisible(!stripVisible)}
            >
              COCKPIT
            </button>
            <span class="vexa-date">{formatTopBarDate(new Date())}</span>
            <button
              type="button"
              disabled={showcase}
              title={showcase ? "Showcase plans are read-only" : "Manage Zodovira plan configuration"}
              style={{ borderColor: visual.border }}
              onClick={openFrontierPlans}
            >
              {showcase ? "🔒 SHOWCASE PLANS LOCKED" : "⚙ MANAGE PLANS"}
            </button>
          </div>
        </header>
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
          busy={sandboxBusy}
          error={sandboxError}
          onApplyState={sandbox.applySandboxState}
          onResetPreset={sandbox.resetSandbox}
          onSaveSettings={sandbox.saveSandboxSettings}
        />
        {stripShows ? (
          <AlertStrip
            banner={banner}
            onOpenControl={() => navigate("control")}
            onDismiss={() => {
              writeStored(STORAGE_KEYS.budgetAlertDismissed, banner.key);
              setDismissedKey(banner.key);
            }}
          />
        ) : null}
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
          error={settingsError}
          setError={setSettingsError}
          client={client}
          onConfirmed={(active) => {
            data.setSettings({ ...settingsRef.current, kill_switch_active: active });
            setPinAction(null);
          }}
          onClose={() => setPinAction(null)}
        />
      ) : null}
    </div>
  );
}
