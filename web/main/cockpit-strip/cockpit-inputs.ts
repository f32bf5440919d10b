// What the main window hands its in-app cockpit (Strip and HUD): one
// snapshot in the shape the cell catalogue reads, built from the root's
// records, figures and settings, plus the model identities and the alert
// state the frames colour themselves by.
import { numericOr, numericOrNull } from "../../runtime/json";
import { alertDeliveryPosture, budgetCycleSpend, type BudgetAlert, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { apiActiveModel, currentModel, frontierStatsActiveModel, type ActiveModel } from "../../modules/useCockpitProjectScope/index";
import { killSwitchSummary, type SettingsRecord } from "../settings/settings-record";
import type { SharedMetrics } from "../data/shared-metrics";
import type { LiveRecords } from "../data/live-data";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";

export interface CockpitModels {
  current: ActiveModel;
  api: ActiveModel;
  frontier: ActiveModel;
}

function modelOf(value: unknown): ActiveModel | null {
  const m = obj(value);
  return typeof m.status === "string" ? (m as unknown as ActiveModel) : null;
}

export function cockpitModels(appMode: string, records: LiveRecords, demoActivity: Json | null): CockpitModels {
  const connected = obj(obj(records.backgroundStatus).frontier).connected === true;
  const api = (appMode !== "live" ? modelOf(demoActivity?.apiActiveModel) : null) ?? apiActiveModel(records.stats);
  const frontier = frontierStatsActiveModel(records.frontierStats, connected);
  const current = (appMode !== "live" ? modelOf(demoActivity?.currentModel) : null) ?? currentModel(api, frontier);
  return { current, api, frontier };
}

export interface FrontierLinkPosture {
  label: string;
  color: string;
  detail: string;
}

function clock(at: Date): string {
  return at.toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" });
}

export function frontierLinkPosture(appMode: string, settings: SettingsRecord, backgroundStatus: unknown): FrontierLinkPosture {
  if (appMode !== "live") return { label: "[DEMO]", color: "#C4B5FD", detail: "Demo modes never reflect real browser extension connectivity." };
  const recording = settings.background_recording;
  if (recording.enabled === false || recording.frontier_enabled === false) {
    return { label: "FRONTIER LINK PAUSED", color: "#CBD5E1", detail: "Zodovira heartbeat checks pause when Background Recording is turned off." };
  }
  const frontier = obj(obj(backgroundStatus).frontier);
  const detail = typeof frontier.detail === "string" && frontier.detail.trim() !== "" ? frontier.detail : null;
  const signal = typeof frontier.last_signal_at === "string" ? new Date(frontier.last_signal_at) : null;
  const valid = signal !== null && !Number.isNaN(signal.getTime());
  if (frontier.connected === true) {
    return {
      label: "FRONTIER LINK CONNECTED",
      color: "#6EE7B7",
      detail: valid ? `Extension heartbeat seen recently · last signal ${clock(signal as Date)}.` : (detail ?? "Extension heartbeat is current."),
    };
  }
  if (typeof frontier.last_signal_at === "string") {
    return {
      label: "FRONTIER LINK DISCONNECTED",
      color: "#FCA5A5",
      detail: `No recent extension heartbeat. Last seen ${valid ? clock(signal as Date) : frontier.last_signal_at}.`,
    };
  }
  return { label: "FRONTIER LINK DISCONNECTED", color: "#FCA5A5", detail: detail ?? "No Zodovira heartbeat has been seen yet." };
}

export interface CockpitInputs {
  appMode: string;
  snapshot: Json;
  models: CockpitModels;
  alert: BudgetAlert | null;
  killSwitchActive: boolean;
  enforcement: boolean;
  budgetLimit: number | null;
  monthSpend: SpendAmount;
  defconLevel: number;
  flightRules: Json;
  provenance: unknown;
  backgroundRecording: unknown;
  backgroundStatus: unknown;
  frontierLimits: unknown;
  projects: unknown;
}

export interface CockpitInputSource {
  appMode: string;
  metrics: SharedMetrics;
  records: LiveRecords;
  settings: SettingsRecord;
  demoActivity: Json | null;
  alert: BudgetAlert | null;
  enforcement: boolean;
  budgetLimit: number;
  projects: unknown;
}

export function cockpitInputs(src: CockpitInputSource): CockpitInputs {
  const { appMode, metrics, records, settings } = src;
  const live = appMode === "live";
  const stats = records.stats;
  const monthSpend: SpendAmount = live ? budgetCycleSpend(stats) : { amount: numericOrNull(stats.total_cost) ?? metrics.totalSpend.amount, partial: false };
  const models = cockpitModels(appMode, records, src.demoActivity);
  const frontierStatus = frontierLinkPosture(appMode, settings, records.backgroundStatus);
  // Delivery posture comes from the notification status, which this window
  // does not read yet: unknown, never ready.
  const notificationSummary = alertDeliveryPosture(appMode, null, null, settings.warning_notifications.master_enabled === true);
  const attributed = live ? 0 : numericOr(src.demoActivity?.attributedProjectEventSpend, 0);
  const flightRules = obj(stats.flight_rules);
  const snapshot: Json = {
    appMode,
    liveRPM: metrics.rpm,
    liveTPM: metrics.tpm,
    totalTokens: metrics.totalTokens,
    totalRequests: metrics.totalRequests,
    totalSpend: metrics.totalSpend.amount,
    totalSpendPartial: metrics.totalSpend.partial,
    attributedInTotal: attributed,
    budgetSpend: monthSpend.amount,
    budgetSpendPartial: monthSpend.partial,
    budgetLimit: src.budgetLimit,
    budgetEnforcementEnabled: src.enforcement,
    killSwitchActive: settings.kill_switch_active === true,
    killSwitchSummary: killSwitchSummary(settings),
    defconLevel: metrics.defcon,
    currentBudgetAlert: src.alert,
    dailySpend: metrics.dailySpend?.amount ?? null,
    dailySpendPartial: metrics.dailySpend?.partial === true,
    liveLatency: metrics.latency,
    liveLatencyLabel: typeof stats.latency_label === "string" ? stats.latency_label : "",
    activeProviderCount: metrics.activeProviderCount,
    projectCount: metrics.projectCount,
    currentModel: models.current,
    apiActiveModel: models.api,
    frontierActiveModel: models.frontier,
    frontierStatus,
    notificationSummary,
  };
  return {
    appMode,
    snapshot,
    models,
    alert: src.alert,
    killSwitchActive: settings.kill_switch_active === true,
    enforcement: src.enforcement,
    budgetLimit: src.budgetLimit,
    monthSpend,
    defconLevel: metrics.defcon,
    flightRules,
    provenance: obj(stats.telemetry).provenance,
    backgroundRecording: settings.background_recording,
    backgroundStatus: records.backgroundStatus,
    frontierLimits: records.frontierLimits,
    projects: src.projects,
  };
}
