// What the root hands to its views: its records, figures, writers and the
// view-level selections it owns.
import type { JsonObject } from "../../runtime/json";
import type { ProjectRecord } from "../limits/projects/index";
import type { AgentUsageHook } from "../../modules/agent-tracker-strip/index";
import type { BudgetAlert } from "../../modules/useCockpitProjectScope/index";
import type { SettingsRecord } from "../settings/settings-record";
import type { CycleTexts } from "../settings/cycle-texts";
import type { ProjectKeyHandlers } from "../settings/project-keys";
import type { SharedMetrics } from "../data/shared-metrics";
import type { LiveRecords, Row } from "../data/live-data";
import type { SandboxWriters } from "../data/sandbox-writers";
import type { WebPushState } from "../push/useWebPush";
import type { AlertProofState } from "../alerts/proof-state";
import type { AlertDeliveryState } from "../alerts/useAlertDelivery";

// The mode's records and the figures the root derives from them.
export interface ViewData {
  appMode: string;
  agentUsage: AgentUsageHook;
  records: LiveRecords;
  // The burn record (the burn-rate answer, or the demo payload's), null when
  // absent or not an object.
  burn: JsonObject | null;
  demoActivity: Row | null;
  // The sandbox's stored demo state, null outside sandbox or until read.
  sandboxState: JsonObject | null;
  metrics: SharedMetrics;
  // The mode's project records (provider-state store), null until loaded.
  projects: Record<string, ProjectRecord> | null;
  cycleTexts: CycleTexts;
  currentBudgetAlert: BudgetAlert | null;
  // The "flight_rules" object of the statistics answer, null when absent.
  flightRulesStatus: JsonObject | null;
}

// The settings record, the writes the views make through the root and what
// those writes answer.
export interface ViewSettingsWriter {
  settings: SettingsRecord;
  updateSetting(key: string, value: unknown, pin?: string): Promise<boolean>;
  saveLimitSettings(changes: unknown): Promise<SettingsRecord | null>;
  // Why the last settings write was refused ("" when it was not).
  settingsError: string;
  // Per-project provider keys: the service stores them, pages see masks only.
  projectKeys: ProjectKeyHandlers;
  // The enforcement hint the Limits view and the Control Center share.
  limitEnforcementHint: { show: boolean; maybeExplain(enabled: boolean): void; dismiss(): void };
  sandbox: SandboxWriters & { busy: boolean; error: string };
  // The service confirmed the global kill switch on or off.
  setKillSwitchActive(active: boolean): void;
}

// The dashboard's scope and selections.
export interface DashboardSelection {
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
  // The card the dashboard drills into, as the card sent it; the drill-in
  // reads it and draws nothing for one it does not know.
  drillTarget: JsonObject | null;
  setDrillTarget(target: JsonObject | null): void;
}

// The selections the root keeps for the views, and moving between views.
export interface ViewSelection {
  navigate(id: string): void;
  // The last view shown before the assistant view (the one it answers about).
  lastNonAssistantView: string;
  dashboard: DashboardSelection;
  analysisPreselect: string | null;
  setAnalysisPreselect(provider: string | null): void;
  burnHighlight: string | null;
  setBurnHighlight(provider: string | null): void;
  // The top bar asked for the Zodovira plan editor; the dashboard opens it
  // when it is in place and takes the request.
  frontierPlansRequested: boolean;
  takeFrontierPlansRequest(): void;
}

// Alert delivery: web push, the delivery proof and the delivery state.
export interface ViewAlertDelivery {
  webPush: WebPushState;
  alertProof: AlertProofState;
  alertDelivery: AlertDeliveryState;
}

// Every slice the root holds; a view takes the ones it reads.
export interface ViewSlices {
  data: ViewData;
  writer: ViewSettingsWriter;
  selection: ViewSelection;
  alerts: ViewAlertDelivery;
}
