// The figures every cockpit surface shares, and their broadcast to the
// detached hero mirror whenever one of them changes.
import { useEffect } from "preact/hooks";
import type { JsonObject } from "../../runtime/json";
import { cockpitSyncMessage, postCockpitSync } from "../data/cockpit-sync";
import type { LiveRecords } from "../data/live-data";
import { sharedMetrics, type SharedMetrics } from "../data/shared-metrics";
import type { DashboardSelection } from "../core/view-inputs";

export function useCockpitMetrics(
  appMode: string,
  records: LiveRecords,
  burn: JsonObject | null,
  projectCount: number,
  dashboard: DashboardSelection,
): SharedMetrics {
  const metrics = sharedMetrics({
    appMode,
    statsAnswered: appMode !== "live" || records.statsAnswered,
    stats: records.stats,
    spending: records.spending,
    burn,
    projectCount,
    filter: { scopeMode: dashboard.scopeMode, selectedIds: dashboard.selectedProviderIds },
    now: new Date(),
  });
  const syncMessage = cockpitSyncMessage(metrics);
  const syncKey = JSON.stringify(syncMessage);
  useEffect(() => postCockpitSync(syncMessage), [syncKey]);
  return metrics;
}
