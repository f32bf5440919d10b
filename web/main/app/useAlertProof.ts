// The alert-delivery proof the main window keeps for the Alerts view: the
// two resident smoke runners (made on first use, started only with the
// master switch on), the Live proof record of an earlier run, the armed flag
// and the lanes and checklist derived from them. Smoke states and the armed
// flag are page memory; a stored proof record counts only for its session.
import { useMemo, useRef, useState } from "preact/hooks";
import { isDesktopShell, sendNativeNotification } from "../../runtime/index";
import { proofSessionId, type LiveWarningProofRecord } from "../alerts/alert-derivation";
import { proofLanes, setupChecklist, type ChecklistItem, type ExternalChannel, type ProofLane } from "../alerts/proof-lanes";
import { backgroundSmokeRunner, IDLE_SMOKE, warningLoopRunner, type SmokeRunner, type SmokeState } from "../alerts/smoke-runners";
import type { SettingsRecord } from "../settings/settings-record";
import { readStored } from "./nav";

export const PROOF_RECORD_KEY = "vexa_live_warning_proof_record_v1";

// One proof session per page load.
const SESSION_ID = proofSessionId(Date.now());

export function readProofRecord(text: string | null): LiveWarningProofRecord | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return value && typeof value === "object" && !Array.isArray(value) ? (value as LiveWarningProofRecord) : null;
  } catch {
    return null;
  }
}

export interface AlertProofState {
  sessionId: string;
  lanes: ProofLane[];
  checklist: ChecklistItem[];
  backgroundSmoke: SmokeState;
  warningLoop: SmokeState;
  armed: boolean;
  startBackgroundSmoke(): string;
  startWarningLoop(): string;
}

export interface AlertProofInputs {
  appMode: string;
  settings: SettingsRecord;
  webPushState: string;
}

export function useAlertProof({ appMode, settings, webPushState }: AlertProofInputs): AlertProofState {
  const [backgroundSmoke, setBackgroundSmoke] = useState<SmokeState>(IDLE_SMOKE);
  const [warningLoop, setWarningLoop] = useState<SmokeState>(IDLE_SMOKE);
  // Arming the Live lane belongs to the Alerts view's actions; until they
  // exist the lane is never armed.
  const armed = false;
  const record = useMemo(() => readProofRecord(readStored(PROOF_RECORD_KEY)), []);
  const runners = useRef<{ background?: SmokeRunner; loop?: SmokeRunner }>({});
  const prefs = settings.warning_notifications;
  const master = prefs.master_enabled === true;
  const desktop = isDesktopShell();
  const post = async (title: string, body: string) => sendNativeNotification(title, body);

  const startBackgroundSmoke = () => {
    if (!master) return "alerts_off";
    runners.current.background ??= backgroundSmokeRunner({ post, onChange: setBackgroundSmoke });
    return runners.current.background.start();
  };
  const startWarningLoop = () => {
    if (!master) return "alerts_off";
    runners.current.loop ??= warningLoopRunner({ post, onChange: setWarningLoop });
    return runners.current.loop.start();
  };

  const lanes = proofLanes({
    desktopShell: desktop,
    backgroundMonitoring: settings.background_monitoring,
    backgroundSmoke,
    warningLoop,
    live: { record, sessionId: SESSION_ID, armed, lastRejection: null },
    // The channel posture comes with the notification status; until it is
    // read, provider readiness is unknown.
    provider: null,
  });
  const channels: Record<string, ExternalChannel> = {};
  for (const [key, channel] of Object.entries(prefs.channels)) {
    // Readiness is the backend's to report; without its status no channel counts as ready.
    channels[key] = { label: key, enabled: channel.enabled === true, ready: false, severities: channel.severities };
  }
  const checklist = setupChecklist({
    appMode,
    masterEnabled: master,
    desktopShell: desktop,
    backgroundMonitoring: settings.background_monitoring,
    channels,
    liveLaneLabel: lanes.find((l) => l.key === "live_spend_warning")?.label ?? "",
    pushState: webPushState,
    webPushEnabled: prefs.channels.web_push?.enabled === true,
    webPushSeverities: prefs.channels.web_push?.severities ?? [],
  });
  return { sessionId: SESSION_ID, lanes, checklist, backgroundSmoke, warningLoop, armed, startBackgroundSmoke, startWarningLoop };
}
