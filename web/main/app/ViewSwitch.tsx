// The view area: one of the seventeen views by id. Eight views load on first
// use; a view that is not built yet says so in a plain panel.
import type { AgentUsageHook } from "../../modules/agent-tracker-strip/index";
import { lazy, Suspense } from "preact/compat";
import { NotBuiltPanel } from "../not-built";
import { DashboardView } from "../dashboard/DashboardView";
import { FlightRulesView } from "../flight-rules/FlightRulesView";
import { MissionGuide } from "../guide/MissionGuide";
import { ModelsView } from "../models/ModelsView";
import { SignalIntelligenceView } from "../signal/SignalIntelligenceView";
import { BurnRateView } from "../burn/BurnRateView";
import { TerminalFeed } from "../terminal/TerminalFeed";
import { SessionReplayView } from "../replay/SessionReplayView";
import { VIEWS } from "./nav";
import type { ComponentChildren, ComponentType } from "preact";
import type { SettingsRecord } from "../settings/settings-record";
import type { CycleTexts } from "../settings/cycle-texts";
import type { SharedMetrics } from "../data/shared-metrics";
import type { LiveRecords, Row } from "../data/live-data";
import type { SandboxWriters } from "../data/sandbox-writers";
import type { WebPushState } from "../push/useWebPush";
import type { AlertProofState } from "./useAlertProof";
import type { AlertDeliveryState } from "../alerts/useAlertDelivery";
import type { BudgetAlert } from "../../modules/useCockpitProjectScope/index";

export const lazyViews = {
  billing: lazy(() => import("../views/BillingSummary")),
  limits: lazy(() => import("../views/LimitsDashboard")),
  alerts_center: lazy(() => import("../views/AlertsPage")),
  analysis: lazy(() => import("../views/EvaluateHub")),
  assistant: lazy(() => import("../views/VexaAssistantPage")),
  token_intelligence: lazy(() => import("../views/TokenIntelligence")),
  projects: lazy(() => import("../views/ProjectNexus")),
  give_to_agent: lazy(() => import("../views/GiveToAgent")),
};

const LOADING = <div class="glass-panel view-loading">LOADING VIEW</div>;

function labelOf(id: string): string {
  return VIEWS.find((v) => v.id === id)?.label ?? id;
}

// What the root hands to its views: its records, figures, writers and the
// view-level selections it owns.
export interface MainViewInputs {
  appMode: string;
  agentUsage: AgentUsageHook;
  settings: SettingsRecord;
  records: LiveRecords;
  burn: unknown;
  demoActivity: Row | null;
  sandboxState: unknown;
  metrics: SharedMetrics;
  // The mode's project records (provider-state store), null until loaded.
  projects: Record<string, unknown> | null;
  cycleTexts: CycleTexts;
  currentBudgetAlert: BudgetAlert | null;
  navigate(id: string): void;
  updateSetting(key: string, value: unknown, pin?: string): Promise<boolean>;
  saveLimitSettings(changes: unknown): Promise<SettingsRecord | null>;
  // Why the last settings write was refused ("" when it was not).
  settingsError: string;
  // Per-project provider keys: the service stores them, pages see masks only.
  projectKeys: ProjectKeyHandlers;
  // The "flight_rules" object of the statistics answer, null when absent.
  flightRulesStatus: unknown;
  // The enforcement hint the Limits view and the Control Center share.
  limitEnforcementHint: { show: boolean; maybeExplain(enabled: boolean): void; dismiss(): void };
  sandbox: SandboxWriters & { busy: boolean; error: string };
  dashboard: {
    scope: string;
    setScope(scope: string): void;
    scopeMode: string;
    setScopeMode(mode: string): void;
    selectedProviderIds: string[];
    setSelectedProviderIds(ids: string[]): void;
    providerLock: boolean;
    setProviderLock(locked: boolean): void;
    selectedProvider: string | null;
    setSelectedProvider(provider: string | null): void;
    drillTarget: unknown;
    setDrillTarget(target: unknown): void;
  };
  analysisPreselect: string | null;
  setAnalysisPreselect(provider: string | null): void;
  burnHighlight: string | null;
  setBurnHighlight(provider: string | null): void;
  // The service confirmed the global kill switch on or off.
  setKillSwitchActive(active: boolean): void;
  webPush: WebPushState;
  alertProof: AlertProofState;
  // The last view shown before the assistant view (the one it answers about).
  lastNonAssistantView: string;
  alertDelivery: AlertDeliveryState;
}

// Live saves through the limit settings; the sandbox keeps its own settings
// record in the service; the showcase is a fixed demonstration.
function flightRulesSaver(inputs: MainViewInputs): ((patch: unknown) => Promise<unknown>) | null {
  if (inputs.appMode === "live") return inputs.saveLimitSettings;
  if (inputs.appMode === "sandbox") return inputs.sandbox.saveSandboxSettings;
  return null;
}

export interface ProjectKeyHandlers {
  globalMasked: Record<string, string>;
  projectMasked: Record<string, Record<string, string>>;
  // Where each provider's global key comes from ("env" for the backend's environment).
  globalSources: Record<string, string>;
  save(project: string, provider: string, key: string): Promise<boolean>;
  remove(project: string, provider: string): Promise<boolean>;
}

export interface ViewSwitchProps {
  view: string;
  appMode: string;
  control: ComponentChildren;
  providers?: ComponentChildren;
  inputs: MainViewInputs;
}

type LazyView = ComponentType<{ inputs: MainViewInputs }>;

export function ViewSwitch({ view, appMode, control, providers, inputs }: ViewSwitchProps) {
  const Lazy = (lazyViews as Record<string, LazyView>)[view];
  if (Lazy) {
    return (
      <Suspense fallback={LOADING}>
        <Lazy inputs={inputs} />
      </Suspense>
    );
  }
  switch (view) {
    case "dashboard":
      return <DashboardView inputs={inputs} projects={inputs.projects} />;
    case "burn": {
      const Token = lazyViews.token_intelligence as LazyView;
      return (
        <BurnRateView
          inputs={inputs}
          tokenSlot={
            <Suspense fallback={LOADING}>
              <Token inputs={inputs} />
            </Suspense>
          }
        />
      );
    }
    case "alerts": {
      const heading = appMode === "showcase" ? "SHOWCASE" : appMode === "sandbox" ? "SANDBOX" : "LIVE";
      return (
        <>
          <h2 class="view-heading">{`${heading} TERMINAL & SYSTEM FEED`}</h2>
          <TerminalFeed appMode={appMode} demoActivity={inputs.demoActivity} />
        </>
      );
    }
    case "replay":
      return <SessionReplayView appMode={appMode} demoActivity={inputs.demoActivity} />;
    case "flight_rules":
      return (
        <FlightRulesView
          appMode={appMode}
          settings={inputs.settings}
          flightRulesStatus={inputs.flightRulesStatus}
          onSaveLimitSettings={flightRulesSaver(inputs)}
          onNavigateToLimits={() => inputs.navigate("limits")}
        />
      );
    case "models":
      return <ModelsView appMode={appMode} />;
    case "threat":
      return <SignalIntelligenceView appMode={appMode} burnData={inputs.burn} usageData={inputs.records.stats} />;
    case "control":
      return <>{control}</>;
    case "providers":
      return <>{providers}</>;
    case "mission_guide":
      return <MissionGuide />;
    default:
      return VIEWS.some((v) => v.id === view) ? <NotBuiltPanel title={labelOf(view)} /> : <div class="glass-panel">Unknown View</div>;
  }
}
