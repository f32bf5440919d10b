// The Web Push state the Alerts view shows and the handlers behind its
// buttons. The worker is registered the first time the view is shown.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { isDesktopShell } from "../../runtime/index";
import { normalizeNotificationSettings, type WarningNotificationSettings } from "../alerts/notification-prefs";
import * as pushClient from "./web-push-client";
import { webPushActions, type PushNote, type PushRuntimeRecord, type WebPushActions } from "./web-push-actions";
import { webPushStatus, type PushBackendChannel, type WebPushStatus } from "./web-push-status";
import type { WorkerDiagnostics } from "./web-push-client";

export interface WebPushState {
  status: WebPushStatus;
  runtime: PushRuntimeRecord | null;
  note: PushNote | null;
  busy: boolean;
  displayDoctor: WorkerDiagnostics | null;
  actions: WebPushActions;
}

export interface WebPushInputs {
  appMode: string;
  activeView: string;
  notifications: WarningNotificationSettings;
  // The backend's Web Push channel status (from the notification status), when loaded.
  channel: PushBackendChannel | null;
  updateSetting(key: string, value: unknown): Promise<boolean>;
  reloadStatus(): Promise<unknown>;
}

// The preferences with Web Push switched on, channel entry and flat key alike.
export function withWebPushEnabled(prefs: WarningNotificationSettings): WarningNotificationSettings {
  const channels = { ...prefs.channels, web_push: { ...prefs.channels.web_push, enabled: true } };
  return normalizeNotificationSettings({ ...prefs, channels, web_push_enabled: true });
}

export function useWebPush(inputs: WebPushInputs): WebPushState {
  const [runtime, setRuntime] = useState<PushRuntimeRecord | null>(null);
  const [note, setNote] = useState<PushNote | null>(null);
  const [busy, setBusy] = useState(false);
  const [displayDoctor, setDisplayDoctor] = useState<WorkerDiagnostics | null>(null);
  const latest = useRef(inputs);
  latest.current = inputs;
  const initialRuntime = useMemo(() => pushClient.readPushRuntime(), []);
  const status = webPushStatus({
    capability: runtime?.capability ?? initialRuntime.capability,
    permission: runtime?.permission ?? initialRuntime.permission,
    subscribed: runtime?.subscription.isSubscribed ?? false,
    channel: inputs.channel,
  });
  const statusRef = useRef(status);
  statusRef.current = status;

  const actions = useMemo(
    () =>
      webPushActions({
        appMode: inputs.appMode,
        desktopShell: isDesktopShell(),
        client: pushClient,
        masterEnabled: () => latest.current.notifications.master_enabled === true,
        vapidPublicKey: () => statusRef.current.vapidPublicKey,
        enableWebPush: () => latest.current.updateSetting("warning_notifications", withWebPushEnabled(latest.current.notifications)),
        reloadStatus: () => latest.current.reloadStatus(),
        onRuntime: setRuntime,
        onNote: setNote,
        onBusy: setBusy,
        onDisplayDoctor: setDisplayDoctor,
      }),
    [inputs.appMode],
  );

  const shown = useRef(false);
  useEffect(() => {
    if (inputs.activeView !== "alerts_center" || shown.current) return;
    shown.current = true;
    void actions.firstShow();
  }, [inputs.activeView]);

  return { status, runtime, note, busy, displayDoctor, actions };
}
