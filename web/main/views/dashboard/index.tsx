// The Dashboard: the hero metrics, the budget panel, one card per provider,
// the drill-down row of the selected card and the Agent Ops block. It
// reads the root's records and shared metrics and owns no request.
import { providerDisplay } from "../../../runtime/index";
import { frontierStatsActiveModel } from "../../../modules/useCockpitProjectScope/index";
import { budgetCycleSpend, type SpendAmount } from "../../../modules/useCockpitProjectScope/index";
import { AgentOpsPanel } from "../../agent-ops/index";
import { DashboardSetup } from "../../setup/DashboardSetup";
import { budgetNumbers } from "../../settings/settings-record";
import { builtInDemoStats } from "../../data/live-data";
import type { ViewSlices } from "../../core/view-inputs";
import { HeroMetrics } from "../../dashboard/HeroMetrics";
import { BudgetMeter } from "../../dashboard/BudgetMeter";
import { SpendChart } from "../../dashboard/SpendChart";
import { modelBreakdown, providerCards } from "../../dashboard/dashboard-panels";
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
  const statsProviders = obj(stats.providers);
  const providers = live || Object.keys(statsProviders).length > 0 ? statsProviders : obj(builtInDemoStats().providers);
  const numbers = budgetNumbers(settings);
  const monthSpend = cycleSpendOf(appMode, stats);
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
  const cards = providerCards(providers, dashboard.selectedProviderIds);
  const selected = dashboard.selectedProvider;
  const selectedEntry = selected ? obj(providers[selected]) : null;
  const models = selectedEntry ? modelBreakdown(selectedEntry) : [];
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
      <div class="provider-cards" data-testid="provider-cards">
        {cards.map((card) => (
          <button
            key={card.key}
            type="button"
            class={`provider-card${card.key === selected ? " selected" : ""}`}
            data-provider={card.key}
            onClick={() => dashboard.setSelectedProvider(card.key === selected ? null : card.key)}
          >
            <header>
              <span class="provider-icon" style={{ background: `linear-gradient(135deg, ${card.color}, ${card.accent})` }}>
                {card.icon}
              </span>
              <strong>{card.name}</strong>
              <small>({card.tier})</small>
              {card.chip ? (
                <span class="provenance-chip" title={card.chip.title} style={{ color: card.chip.color, borderColor: `${card.chip.color}66` }}>
                  {card.chip.label}
                </span>
              ) : null}
            </header>
            <div class="provider-bar">
              <i style={{ width: `${card.barWidth}%`, background: card.color }} />
            </div>
            <dl>
              <dt>Usage:</dt>
              <dd>{card.usageText}</dd>
              <dt>Requests:</dt>
              <dd>{card.requestsText}</dd>
              <dt>Tokens:</dt>
              <dd>{card.tokensText}</dd>
              <dt>Spend:</dt>
              <dd>{card.spendText}</dd>
            </dl>
            {card.key === selected ? <span class="provider-selected-bar" style={{ background: card.color }} /> : null}
          </button>
        ))}
      </div>
      {selected && selectedEntry && models.length > 0 ? (
        <div class="drill-row" data-testid="drill-row">
          <section class="glass-panel model-breakdown">
            <h4>MODEL BREAKDOWN</h4>
            <small>{providerDisplay(selected).name}</small>
            {models.map((m) => (
              <div key={m.name} class="breakdown-row" data-model={m.name}>
                <span>{m.name}</span>
                <small>{`${m.requests} req · ${m.tokens} tokens`}</small>
                <i style={{ width: `${m.barWidth}%`, background: providerDisplay(selected).color }} />
                <b>{m.costText}</b>
              </div>
            ))}
          </section>
          <section class="glass-panel spend-panel">
            <h4>SPEND BY PROVIDER</h4>
            <SpendChart series={records.spending} />
          </section>
        </div>
      ) : null}
      <AgentOpsPanel liveTelemetryEnabled={live} onNav={selection.navigate} usage={data.agentUsage.usage} />
    </div>
  );
}
