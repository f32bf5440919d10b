// The Dashboard: the hero metrics, the budget panel, one card per provider,
// the drill-down row of the selected card and the Agent Ops block. It
// reads the root's records and shared metrics and owns no request.
import { frontierStatsActiveModel } from "../../../modules/useCockpitProjectScope/index";
import { budgetCycleSpend, type SpendAmount } from "../../../modules/useCockpitProjectScope/index";
import { AgentOpsPanel } from "../../agent-ops/index";
import { DashboardSetup } from "../../setup/DashboardSetup";
import { budgetNumbers } from "../../settings/settings-record";
import { builtInDemoStats } from "../../data/live-data";
import type { ViewSlices } from "../../core/view-inputs";
import { HeroMetrics } from "../../dashboard/HeroMetrics";
import { BudgetMeter } from "../../dashboard/BudgetMeter";
import { ProviderCardGrid } from "../../dashboard/ProviderCardGrid";
import { DASHBOARD_STYLES } from "../../dashboard/styles";
import { usePageVisible } from "../../../runtime/index";
import { useMemo } from "preact/hooks";
import { asObject as obj } from "../../limits/policy/json";

export type DashboardViewProps = Pick<ViewSlices, "data" | "writer" | "selection">;

// This Vexa month's spend: the service's budget cycle in live mode, the demo
// total elsewhere.
export function cycleSpendOf(appMode: string, stats: unknown): SpendAmount {
  if (appMode === "live") return budgetCycleSpend(stats);
  const total = obj(stats).total_cost;
  return { amount: typeof total === "number" ? total : 142.5, partial: false };
}

export function DashboardView({ data, writer, selection }: DashboardViewProps) {
  const { appMode, records, metrics } = data;
  const { settings } = writer;
  const { dashboard } = selection;
  const live = appMode === "live";
  const visible = usePageVisible();
  const stats = records.stats;
  // Kept while the statistics are, so the memoised panels below sit out the
  // root's clock redraws.
  const providers = useMemo(() => {
    const given = obj(stats.providers);
    return live || Object.keys(given).length > 0 ? given : obj(builtInDemoStats().providers);
  }, [live, stats.providers]);
  const numbers = budgetNumbers(settings);
  // Kept while the amount is: a poll that moves only the cycle's stamps
  // leaves the budget panel alone.
  const cycleSpend = cycleSpendOf(appMode, stats);
  const monthSpend = useMemo(() => cycleSpend, [cycleSpend.amount, cycleSpend.partial]);
  const connected = obj(obj(records.backgroundStatus).frontier).connected === true;
  // Kept while their inputs are, so the memoised hero panel draws only when
  // something it shows changed.
  const identity = useMemo(() => frontierStatsActiveModel(records.frontierStats, connected), [records.frontierStats, connected]);
  const heroScope = useMemo(
    () => ({
      dashboardScope: dashboard.scope,
      setDashboardScope: dashboard.setScope,
      scopeMode: dashboard.scopeMode,
      setScopeMode: dashboard.setScopeMode,
      selectedProviderIds: dashboard.selectedProviderIds,
      setSelectedProviderIds: dashboard.setSelectedProviderIds,
      providerLock: dashboard.providerLock,
      setProviderLock: dashboard.setProviderLock,
    }),
    [dashboard.scope, dashboard.scopeMode, dashboard.selectedProviderIds, dashboard.providerLock],
  );
  const cycle = data.cycleTexts;

  return (
    <div class={`vexa-dashboard${visible ? "" : " motion-paused"}`}>
      <style>{DASHBOARD_STYLES}</style>
      <DashboardSetup
        appMode={appMode}
        backgroundStatus={records.backgroundStatus}
        totalRequests={stats.total_requests}
        budgetLimit={settings.budget_limit}
        enforcement={numbers.enforcement}
        liveStatsLoaded={records.liveStatsLoaded}
        agents={data.agentUsage}
        navigate={selection.navigate}
      />
      <HeroMetrics
        appMode={appMode}
        liveRPM={metrics.rpm}
        liveTPM={metrics.tpm}
        liveLatency={metrics.latency ?? 0}
        liveThreat={metrics.defcon}
        totalRequests={metrics.totalRequests}
        totalSpend={metrics.totalSpend.amount}
        totalSpendPartial={metrics.totalSpend.partial}
        dailySpend={metrics.dailySpend?.amount ?? null}
        dailySpendPartial={metrics.dailySpend?.partial === true}
        monthSpend={monthSpend.amount}
        monthSpendPartial={monthSpend.partial}
        budgetLimit={settings.budget_limit}
        liveTelemetryMeta={stats.telemetry ?? null}
        frontierLimits={records.frontierLimits}
        frontierStats={records.frontierStats}
        currentFrontierIdentity={identity}
        projects={data.projects}
        onDrillIn={dashboard.setDrillTarget}
        motion={visible}
        frontierPlansRequested={selection.frontierPlansRequested}
        onFrontierPlansTaken={selection.takeFrontierPlansRequest}
        scope={heroScope}
      />
      <BudgetMeter
        spent={monthSpend}
        limit={settings.budget_limit}
        enabled={numbers.enforcement}
        hint={`Vexa month: ${cycle.window}. Next reset: ${cycle.nextReset}. Timezone: ${cycle.timeZone}. Provider billing cycles shown in Billing stay separate.`}
      />
      <ProviderCardGrid
        providers={providers}
        selectedIds={dashboard.selectedProviderIds}
        selected={dashboard.selectedProvider}
        onSelect={dashboard.setSelectedProvider}
        spending={records.spending}
      />
      <AgentOpsPanel liveTelemetryEnabled={live} onNav={selection.navigate} usage={data.agentUsage.usage} />
    </div>
  );
}
