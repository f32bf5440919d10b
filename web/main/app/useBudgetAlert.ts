// The budget alert every view shares: the budget numbers and the cycle's
// spend, the firing alert and its in-app banner (a dismissed banner stays
// dismissed until its key changes), the banner's native mirror, and the
// page's own hold of the kill switch once live spend reaches an enforced
// limit (the service enforces it too; this only shows the state at once).
import { useEffect, useRef, useState } from "preact/hooks";
import { readCurrentWindowVisibility, sendNativeNotification } from "../../runtime/index";
import { budgetCycleSpend, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { deriveInAppAlert, nativeMirrorText } from "../alerts/alert-derivation";
import type { AlertProofState } from "../alerts/proof-state";
import type { MainData } from "../data/useMainData";
import type { SecurityClient } from "../security/pin-client";
import { currentBudgetAlert, shouldEngageKillSwitch } from "../settings/budget-alert";
import { budgetNumbers, type SettingsRecord } from "../settings/settings-record";
import { STORAGE_KEYS, readStored, writeStored } from "../core/nav";

// proofRef is the delivery proof as last drawn: a mirrored banner is
// recorded there.
export function useBudgetAlert(
  appMode: string,
  data: MainData,
  settingsRef: { current: SettingsRecord },
  proofRef: { current: AlertProofState | null },
  client: SecurityClient,
) {
  const { settings, records } = data;
  const [dismissedKey, setDismissedKey] = useState(() => readStored(STORAGE_KEYS.budgetAlertDismissed) ?? "");
  // Recomputed every render.
  const numbers = budgetNumbers(settings);
  const cycleSpend: SpendAmount =
    appMode === "live"
      ? budgetCycleSpend(records.stats)
      : { amount: typeof records.stats.total_cost === "number" ? records.stats.total_cost : 142.5, partial: false };
  const alert = currentBudgetAlert({ appMode, numbers, cycleSpend, settings, stats: records.stats });
  const banner = deriveInAppAlert({
    appMode,
    currentAlert: alert,
    notificationSettings: settings.warning_notifications,
    enforcementOn: numbers.enforcement,
    budgetLimit: numbers.configuredBudget,
    warningThreshold: numbers.configuredWarning,
    spend: cycleSpend.amount,
    spendPartial: cycleSpend.partial,
    frontierLimits: records.frontierLimits,
    liveBudgetAvailable: appMode === "live" && cycleSpend.amount !== null,
    nowMs: Date.now(),
  });
  const stripShows = banner.visible && (!banner.dismissible || banner.key !== dismissedKey);
  const alertRef = useRef(alert);
  alertRef.current = alert;
  const spendRef = useRef(cycleSpend.amount);
  spendRef.current = cycleSpend.amount;

  const lastMirrored = useRef<string | null>(null);
  useEffect(() => {
    if (!banner.key) {
      writeStored(STORAGE_KEYS.budgetAlertDismissed, null);
      lastMirrored.current = null;
      return;
    }
    if (!stripShows || settings.warning_notifications.master_enabled !== true) return;
    const mirror = nativeMirrorText(banner, lastMirrored.current);
    if (!mirror) return;
    lastMirrored.current = mirror.key;
    const posted = banner;
    void readCurrentWindowVisibility().then(async (windowState) => {
      const result = await sendNativeNotification(mirror.title, mirror.body);
      proofRef.current?.mirrorPosted({
        banner: posted,
        currentAlert: alertRef.current,
        threshold: budgetNumbers(settingsRef.current).enforcedWarning,
        spend: spendRef.current,
        windowState,
        result,
      });
    });
  }, [banner.key, stripShows, settings.warning_notifications.master_enabled]);

  const engaging = useRef(false);
  const autoKill = shouldEngageKillSwitch({
    appMode,
    killSwitchActive: settings.kill_switch_active,
    enforcedLimit: numbers.enforcedLimit,
    cycleSpend,
    alert,
  });
  useEffect(() => {
    if (!autoKill || engaging.current) return;
    engaging.current = true;
    data.setSettings({ ...settingsRef.current, kill_switch_active: true });
    void client.setKillSwitch(true, null).finally(() => {
      engaging.current = false;
    });
  }, [autoKill]);

  const dismissBanner = () => {
    writeStored(STORAGE_KEYS.budgetAlertDismissed, banner.key);
    setDismissedKey(banner.key);
  };
  return { numbers, cycleSpend, alert, banner, stripShows, dismissBanner };
}

export type BudgetAlertState = ReturnType<typeof useBudgetAlert>;
