// The live cockpit state: one record condensed from a poll's backend answers
// and the shell's stored provider state. Pure, so the merge rules (partial
// failures, an all-failing poll) are tested without a browser.
import { finiteOrNull, isFiniteNumber, type JsonObject as Json, numberOr, numericOr, numericOrNull, objectOrNull } from "../../runtime/json";
import {
  alertDeliveryPosture,
  budgetAlerts,
  budgetCycleSpend,
  enforcedLevel,
  enforcedScopeSpend,
  formatUsd,
  periodCost,
  todaySpend,
  type BudgetAlert,
  type DeliveryPostureSummary,
} from "../useCockpitProjectScope/index";
import {
  apiActiveModel,
  currentModel as pickCurrentModel,
  frontierStatsActiveModel,
  resolveFrontierModel,
  type ActiveModel,
} from "../useCockpitProjectScope/index";
import { contextPressureReading, type ContextPressureReading } from "./context-pressure";
import { BACKGROUND_STATUS_HEADERS, POLL_REQUESTS, type PollAnswers } from "./poll-requests";

export interface CockpitSettings {
  budget_limit: number;
  warning_limit: number;
  budget_enforcement_enabled: boolean;
  kill_switch_active: boolean;
  ghost_handoff_prompt_template: string;
  background_recording: { enabled: boolean; frontier_enabled: boolean; api_enabled: boolean };
  warning_notifications: unknown;
}

export interface KillSwitchSummary {
  globalActive: boolean;
  providerCount: number;
  modelCount: number;
  projectCount: number;
  scopedActive: number;
}

export interface FrontierLinkStatus {
  label: string;
  color: string;
  detail: string;
}

export type LatestCallStatus = "pending" | "no_rows" | "no_cost" | "available" | "unavailable";

export interface ContextGaugeFetch {
  error: string;
  status: number;
  fetchedAt: string;
  request: {
    mode: "live";
    method: "GET";
    url: string;
    endpoint: "/background/status";
    query: { mode: "live"; _vexa_ctx_ts: "present" };
    headers: Record<string, string>;
    cache: "no-store";
  };
}

export interface VexaCockpitState {
  appMode: "live";
  isLive: boolean;
  liveRPM: number;
  liveTPM: number;
  liveLatency: number;
  liveLatencyLabel: string;
  liveLatencyScope: string;
  liveLatencyDetail: string;
  totalTokens: number;
  totalRequests: number;
  totalSpend: number | null;
  totalSpendPartial: boolean;
  budgetSpend: number | null;
  budgetSpendPartial: boolean;
  dailySpend: number | null;
  dailySpendPartial: boolean;
  latestCallCost: number | null;
  latestCallCostStatus: LatestCallStatus;
  latestCallProvider: string | null;
  latestCallModel: string | null;
  latestCallTimestamp: string | null;
  settings: CockpitSettings;
  budgetEnforcementEnabled: boolean;
  budgetLimit: number;
  warningThreshold: number;
  currentBudgetAlert: BudgetAlert | null;
  killSwitchActive: boolean;
  killSwitchSummary: KillSwitchSummary | null;
  defconLevel: number;
  frontierStatus: FrontierLinkStatus | null;
  providerMetrics: Json;
  activeProviders: string[];
  activeProviderCount: number;
  activeModels: Json;
  activeModelCount: number;
  projects: Json;
  projectCount: number;
  notificationSummary: DeliveryPostureSummary | null;
  frontierActiveModel: ActiveModel | null;
  apiActiveModel: ActiveModel | null;
  currentModel: ActiveModel | null;
  frontierConnected: boolean;
  frontierRuntimeDiagnostics: unknown;
  frontierContextPressure: ContextPressureReading | null;
  contextGauge: Json | null;
  contextGaugeFetch: ContextGaugeFetch | null;
  lastSyncMs: number;
  syncError: string | null;
}

export type Staleness = "never" | "fresh" | "recent" | "stale";

function trimmed(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function normalizeCockpitSettings(input: unknown): CockpitSettings {
  const src = objectOrNull(input) ?? {};
  const recording = objectOrNull(src.background_recording) ?? {};
  const flag = (v: unknown) => (typeof v === "boolean" ? v : true);
  return {
    budget_limit: numericOr(src.budget_limit, 0),
    warning_limit: numericOr(src.warning_limit, 0),
    budget_enforcement_enabled: src.budget_enforcement_enabled === true,
    kill_switch_active: src.kill_switch_active === true,
    ghost_handoff_prompt_template: typeof src.ghost_handoff_prompt_template === "string" ? src.ghost_handoff_prompt_template : "",
    background_recording: { enabled: flag(recording.enabled), frontier_enabled: flag(recording.frontier_enabled), api_enabled: flag(recording.api_enabled) },
    warning_notifications: src.warning_notifications ?? { in_app: true, channels: {} },
  };
}

export function initialCockpitState(): VexaCockpitState {
  return {
    appMode: "live",
    isLive: false,
    liveRPM: 0,
    liveTPM: 0,
    liveLatency: 0,
    liveLatencyLabel: "LATENCY",
    liveLatencyScope: "unavailable",
    liveLatencyDetail: "",
    totalTokens: 0,
    totalRequests: 0,
    totalSpend: null,
    totalSpendPartial: false,
    budgetSpend: null,
    budgetSpendPartial: false,
    dailySpend: null,
    dailySpendPartial: false,
    latestCallCost: null,
    latestCallCostStatus: "pending",
    latestCallProvider: null,
    latestCallModel: null,
    latestCallTimestamp: null,
    settings: normalizeCockpitSettings({}),
    budgetEnforcementEnabled: false,
    budgetLimit: 0,
    warningThreshold: 0,
    currentBudgetAlert: null,
    killSwitchActive: false,
    killSwitchSummary: null,
    defconLevel: 5,
    frontierStatus: null,
    providerMetrics: {},
    activeProviders: [],
    activeProviderCount: 0,
    activeModels: {},
    activeModelCount: 0,
    projects: {},
    projectCount: 0,
    notificationSummary: null,
    frontierActiveModel: null,
    apiActiveModel: null,
    currentModel: null,
    frontierConnected: false,
    frontierRuntimeDiagnostics: null,
    frontierContextPressure: null,
    contextGauge: null,
    contextGaugeFetch: null,
    lastSyncMs: 0,
    syncError: null,
  };
}

export function cockpitStaleness(lastSyncMs: number, nowMs: number): Staleness {
  if (lastSyncMs === 0) return "never";
  const age = nowMs - lastSyncMs;
  if (age < 5000) return "fresh";
  if (age < 15000) return "recent";
  return "stale";
}

function truthyCount(value: unknown): number {
  const o = objectOrNull(value);
  return o ? Object.values(o).filter(Boolean).length : 0;
}

export function frontierLinkStatus(backgroundStatus: unknown, settings: CockpitSettings): FrontierLinkStatus {
  const recording = settings.background_recording;
  if (!recording.enabled || !recording.frontier_enabled) {
    return {
      label: "FRONTIER LINK PAUSED",
      color: "rgba(255,255,255,0.7)",
      detail: "Zodovira heartbeat checks pause when Background Recording is turned off.",
    };
  }
  const frontier = objectOrNull(objectOrNull(backgroundStatus)?.frontier) ?? {};
  const detail = trimmed(frontier.detail);
  if (frontier.connected === true) return { label: "FRONTIER LINK CONNECTED", color: "#6EE7B7", detail: detail || "Extension heartbeat is current." };
  return { label: "FRONTIER LINK DISCONNECTED", color: "#FCA5A5", detail: detail || "No Zodovira heartbeat has been seen yet." };
}

interface LatestCall {
  cost: number | null;
  status: LatestCallStatus;
  provider: string | null;
  model: string | null;
  timestamp: string | null;
}

function latestCall(replayOk: boolean, replay: unknown): LatestCall {
  if (!replayOk) return { cost: null, status: "unavailable", provider: null, model: null, timestamp: null };
  const entries = Array.isArray(objectOrNull(replay)?.entries) ? (objectOrNull(replay)!.entries as unknown[]) : [];
  const entry = entries.map(objectOrNull).find((e): e is Json => e !== null);
  if (!entry) return { cost: null, status: "no_rows", provider: null, model: null, timestamp: null };
  const textOrNull = (v: unknown) => (trimmed(v) === "" ? null : trimmed(v));
  // The service stamps rows in epoch milliseconds; older answers carry ISO text.
  const stamp = isFiniteNumber(entry.timestamp) ? new Date(entry.timestamp).toISOString() : textOrNull(entry.timestamp);
  const base = { provider: textOrNull(entry.provider), model: textOrNull(entry.model), timestamp: stamp };
  const cost = entry.cost;
  const numeric = numericOrNull(cost);
  if (numeric === null || numeric < 0) return { cost: null, status: "no_cost", ...base };
  return { cost: numeric, status: "available", ...base };
}

export function currentBudgetAlertFor(
  stats: unknown,
  settingsRecord: unknown,
  budgetLimit: number,
  warningThreshold: number,
  enforcement: boolean,
): BudgetAlert | null {
  const spend = budgetCycleSpend(stats);
  const level = enforcedLevel({ enforcement, limit: budgetLimit, warning: warningThreshold }, spend);
  const spent = formatUsd(spend.amount);
  let alert: BudgetAlert | null = null;
  if (level === "limit") {
    alert = {
      level: "limit",
      title: "Global enforced block active",
      message: `Current Vexa month spend reached ${spent} of the ${formatUsd(budgetLimit)} enforced limit. All outbound API proxy traffic is blocked.`,
      dismissible: false,
    };
  } else if (level === "warning") {
    alert = {
      level: "warning",
      title: "Warning threshold reached",
      message: `Current Vexa month spend is at ${spent} of ${formatUsd(budgetLimit)}. Warning at ${formatUsd(warningThreshold)}.`,
      dismissible: true,
    };
  }
  return budgetAlerts(
    objectOrNull(settingsRecord)?.enforced_limits_v1,
    (group, key) => enforcedScopeSpend(stats, group, key),
    (amount) => formatUsd(amount),
    alert,
    "(rolling 30 days, as the proxy enforces it)",
  );
}

export interface PollInputs {
  answers: PollAnswers;
  providerState: unknown;
  nowMs: number;
}

// Whether the poll reached the backend at all: an all-failing poll is offline
// and must never read as a fresh sync.
export function pollReachedBackend(answers: PollAnswers): boolean {
  return POLL_REQUESTS.some((r) => answers[r.name]?.ok === true);
}

export function offlineState(previous: VexaCockpitState, error: string): VexaCockpitState {
  return { ...previous, isLive: false, syncError: error };
}

export function buildCockpitState({ answers, providerState, nowMs }: PollInputs): VexaCockpitState {
  const stats = objectOrNull(answers.stats.body) ?? {};
  const settingsRecord = objectOrNull(answers.settings.body) ?? {};
  const burn = objectOrNull(answers.burnRate.body);
  const background = objectOrNull(answers.backgroundStatus.body);
  const spendingRows = Array.isArray(answers.spending.body) ? (answers.spending.body as unknown[]) : [];
  const frontierStats = answers.frontierStats.body;
  const isLive = answers.stats.ok || answers.settings.ok;

  const settings = normalizeCockpitSettings(settingsRecord);
  const enforcement = settings.budget_enforcement_enabled;
  const budgetLimit = Math.max(0, settings.budget_limit);
  const warningThreshold = enforcement ? Math.max(0, budgetLimit > 0 ? Math.min(settings.warning_limit, budgetLimit) : settings.warning_limit) : 0;

  const total = periodCost(stats);
  const cycle = budgetCycleSpend(stats);
  const daily = todaySpend(spendingRows, new Date(nowMs));
  const call = latestCall(answers.recentReplay.ok, answers.recentReplay.body);

  const providerMetrics = objectOrNull(stats.providers) ?? {};
  const activeProviders = Object.keys(providerMetrics).filter((key) => {
    const p = objectOrNull(providerMetrics[key]) ?? {};
    return numericOr(p.requests, 0) > 0 || numericOr(p.cost, 0) > 0;
  });
  const projects = objectOrNull(objectOrNull(providerState)?.projects) ?? objectOrNull(settingsRecord.projects) ?? {};

  const providerCount = truthyCount(settingsRecord.provider_killswitches);
  const modelCount = truthyCount(settingsRecord.model_killswitches);
  const projectCount = truthyCount(settingsRecord.project_killswitches);

  const frontier = objectOrNull(background?.frontier);
  const frontierConnected = frontier?.connected === true;
  const contextGauge = objectOrNull(background?.context_gauge);
  const apiModel = isLive ? apiActiveModel(stats) : null;
  const frontierModel = isLive ? resolveFrontierModel(frontier, frontierStatsActiveModel(frontierStats, frontierConnected)) : null;
  const alertsOn = objectOrNull(settings.warning_notifications)?.in_app !== false;

  const tpm = finiteOrNull(burn?.total_burn_velocity) ?? numericOr(stats.tpm, 0);
  return {
    appMode: "live",
    isLive,
    liveRPM: numericOr(stats.rpm, 0),
    liveTPM: tpm,
    liveLatency: numericOr(stats.latency, 0),
    liveLatencyLabel: trimmed(stats.latency_label) || "LATENCY",
    liveLatencyScope: trimmed(stats.latency_scope) || "unavailable",
    liveLatencyDetail: trimmed(stats.latency_detail),
    totalTokens: numericOr(stats.total_tokens, 0),
    totalRequests: numericOr(stats.total_requests, 0),
    totalSpend: total.amount,
    totalSpendPartial: total.partial,
    budgetSpend: cycle.amount,
    budgetSpendPartial: cycle.partial,
    dailySpend: daily.amount,
    dailySpendPartial: daily.partial,
    latestCallCost: call.status === "available" ? call.cost : null,
    latestCallCostStatus: call.status,
    latestCallProvider: call.provider,
    latestCallModel: call.model,
    latestCallTimestamp: call.timestamp,
    settings,
    budgetEnforcementEnabled: enforcement,
    budgetLimit,
    warningThreshold,
    currentBudgetAlert: currentBudgetAlertFor(stats, settingsRecord, enforcement ? budgetLimit : 0, warningThreshold, enforcement),
    killSwitchActive: settings.kill_switch_active,
    killSwitchSummary: {
      globalActive: settings.kill_switch_active,
      providerCount,
      modelCount,
      projectCount,
      scopedActive: providerCount + modelCount + projectCount,
    },
    defconLevel: numberOr(burn?.defcon, 5),
    frontierStatus: frontierLinkStatus(background, settings),
    providerMetrics,
    activeProviders,
    activeProviderCount: activeProviders.length,
    activeModels: {},
    activeModelCount: 0,
    projects,
    projectCount: Object.keys(projects).length,
    notificationSummary: alertDeliveryPosture("live", answers.notifications.body, answers.notifications.error, alertsOn),
    frontierActiveModel: frontierModel,
    apiActiveModel: apiModel,
    currentModel: isLive ? pickCurrentModel(apiModel, frontierModel) : null,
    frontierConnected,
    frontierRuntimeDiagnostics: frontier?.runtime_diagnostics ?? null,
    frontierContextPressure: isLive ? contextPressureReading(frontier) : null,
    contextGauge,
    contextGaugeFetch: {
      error: contextGauge ? "" : answers.backgroundStatus.error || "context gauge snapshot unavailable",
      status: answers.backgroundStatus.status,
      fetchedAt: new Date(nowMs).toISOString(),
      request: {
        mode: "live",
        method: "GET",
        url: answers.backgroundStatus.url,
        endpoint: "/background/status",
        query: { mode: "live", _vexa_ctx_ts: "present" },
        headers: { ...BACKGROUND_STATUS_HEADERS },
        cache: "no-store",
      },
    },
    lastSyncMs: nowMs,
    syncError: null,
  };
}

// One poll's answers applied to the state: offline when nothing answered,
// otherwise the rebuilt record; a fault while reading keeps the old figures.
export function applyPoll(previous: VexaCockpitState, inputs: PollInputs): VexaCockpitState {
  if (!pollReachedBackend(inputs.answers)) {
    return offlineState(previous, inputs.answers.stats.error || "Backend unreachable");
  }
  try {
    return buildCockpitState(inputs);
  } catch (error) {
    return offlineState(previous, (error instanceof Error && error.message) || "Backend unreachable");
  }
}
