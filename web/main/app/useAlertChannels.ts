// Alert delivery for the views: the delivery state of every channel, web
// push, and the delivery proof over both.
import { OUTBOUND_CHANNELS } from "../alerts/channel-descriptors";
import type { ExternalChannel } from "../alerts/proof-lanes";
import { useAlertDelivery } from "../alerts/useAlertDelivery";
import type { ViewAlertDelivery, ViewSettingsWriter } from "../core/view-inputs";
import { useWebPush } from "../push/useWebPush";
import type { PushBackendChannel } from "../push/web-push-status";
import type { SettingsRecord } from "../settings/settings-record";
import { useAlertProof } from "./useAlertProof";
import type { BudgetAlertState } from "./useBudgetAlert";

export function useAlertChannels(
  appMode: string,
  activeView: string,
  settings: SettingsRecord,
  updateSetting: ViewSettingsWriter["updateSetting"],
  { alert, numbers, cycleSpend }: BudgetAlertState,
): ViewAlertDelivery {
  const prefs = settings.warning_notifications;
  const delivery = useAlertDelivery({
    appMode,
    prefs,
    killSwitchActive: settings.kill_switch_active === true,
    updateSetting,
    currentBudgetAlert: alert,
    enforcedLimit: numbers.enforcedLimit,
    enforcedWarning: numbers.enforcedWarning,
    spendUsd: cycleSpend.amount,
    spendPartial: cycleSpend.partial,
  });
  const webPush = useWebPush({
    appMode,
    activeView,
    notifications: prefs,
    channel: delivery.webPushChannel as PushBackendChannel | null,
    updateSetting,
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
  return { webPush, alertProof, alertDelivery: delivery };
}
