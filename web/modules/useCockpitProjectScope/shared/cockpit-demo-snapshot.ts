// The detached cockpits' snapshot in showcase and sandbox: the demo engine's
// payload in the live state's shape, always marked demo and never live.
import { asObject, type JsonObject as Json, numericOr, numericOrNull } from "../../../runtime/json";
import { apiActiveModel, frontierStatsActiveModel, type ActiveModel } from "./model-labels/index";
import { projectsMapOf } from "../project-scope/index";

function flag(value: unknown): boolean {
  if (typeof value === "boolean") return value;
  return typeof value === "string" && ["true", "1", "yes", "on"].includes(value.trim().toLowerCase());
}

function countTrue(value: unknown): number {
  return Object.values(asObject(value)).filter((v) => v === true).length;
}

const money = (n: number) => n.toFixed(2);

export function demoCockpitSnapshot(appMode: "showcase" | "sandbox", payload: Json | null, overrides: Json = {}): Json | null {
  if (!payload) return null;
  const stats = asObject(payload.stats);
  const settings = asObject(payload.settings);
  const burn = asObject(payload.burnData);
  const activity = asObject(payload.demoActivity);
  const frontierStats = asObject(payload.frontierStats);
  const rows = Array.isArray(payload.spendingData) ? (payload.spendingData as unknown[]) : [];
  const totalCost = numericOr(stats.total_cost, 0);
  const budgetLimit = Math.max(0, numericOr(settings.budget_limit, 0));
  const warningRaw = Math.max(0, numericOr(settings.warning_limit, 0));
  const warningThreshold = Math.min(warningRaw, budgetLimit > 0 ? budgetLimit : warningRaw);
  const enforcement = flag(settings.budget_enforcement_enabled);
  let currentBudgetAlert: Json | null = null;
  if (enforcement && budgetLimit > 0) {
    if (totalCost >= budgetLimit) currentBudgetAlert = { level: "limit", message: `Spend $${money(totalCost)} >= limit $${money(budgetLimit)}` };
    else if (warningThreshold > 0 && totalCost >= warningThreshold)
      currentBudgetAlert = { level: "warning", message: `Spend $${money(totalCost)} >= warning $${money(warningThreshold)}` };
  }
  const providerCount = countTrue(settings.provider_killswitches);
  const modelCount = countTrue(settings.model_killswitches);
  const projectCount = countTrue(settings.project_killswitches);
  const frontierProviders = Object.values(asObject(frontierStats.providers)).map(asObject);
  const frontierBusy = frontierProviders.some((p) => numericOr(p.requests, 0) > 0 || numericOr(p.tokens, 0) > 0);
  const apiModel = asObject(activity.apiActiveModel).status === "active" ? (activity.apiActiveModel as ActiveModel) : apiActiveModel(stats);
  const frontierModel = frontierStatsActiveModel(frontierStats, false);
  const current: ActiveModel =
    frontierModel.status === "active"
      ? { ...frontierModel, source: "frontier" }
      : asObject(activity.currentModel).status === "active"
        ? (activity.currentModel as ActiveModel)
        : apiModel;
  const last = asObject(rows[rows.length - 1]);
  const projects = projectsMapOf(activity.projects);
  const defcon = numericOr(burn.defcon, 0);
  return {
    isLive: false,
    isDemo: true,
    mode: appMode,
    appMode,
    totalTokens: numericOr(stats.total_tokens, 0),
    liveRPM: numericOr(stats.rpm, 0),
    liveTPM: numericOr(stats.tpm, 0),
    liveLatency: numericOr(stats.latency, 0),
    totalRequests: numericOr(stats.total_requests, 0),
    totalSpend: totalCost,
    totalSpendPartial: false,
    budgetSpend: totalCost,
    budgetSpendPartial: false,
    dailySpend: rows.length > 0 ? numericOr(last.amount, 0) : 0,
    dailySpendPartial: false,
    budgetLimit,
    budgetEnforcementEnabled: enforcement,
    warningThreshold,
    currentBudgetAlert,
    killSwitchActive: flag(settings.kill_switch_active),
    killSwitchSummary: {
      globalActive: flag(settings.kill_switch_active),
      providerCount,
      modelCount,
      projectCount,
      scopedActive: providerCount + modelCount + projectCount,
    },
    defconLevel: defcon === 0 ? 5 : defcon,
    frontierStatus: { label: frontierBusy ? "SIM ACTIVE" : "SIM QUIET", color: "#C4B5FD", detail: "" },
    activeProviderCount: Object.keys(asObject(stats.providers)).length,
    projectCount: Object.keys(projects).length,
    latestCallCost: numericOrNull(activity.latestCallCost),
    latestProjectName: activity.latestProjectName ?? null,
    demoActivity: activity,
    frontierLimits: asObject(payload.frontierLimits),
    prismPulseSmokeState: appMode === "sandbox" && typeof overrides.prism_pulse_smoke_state === "string" ? overrides.prism_pulse_smoke_state : "",
    projects,
    apiActiveModel: apiModel,
    frontierActiveModel: frontierModel,
    currentModel: current,
    notificationSummary: {
      label: "DEMO MODE",
      tone: appMode === "sandbox" ? "#FCD34D" : "#C4B5FD",
      detail: "Notification delivery is blocked outside live mode.",
    },
  };
}
