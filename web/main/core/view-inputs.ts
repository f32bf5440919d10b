// What the root hands to its views: its records, figures, writers and the
// view-level selections it owns.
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
