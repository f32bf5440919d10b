// The alert-delivery proof the main window keeps for the Alerts view: the
// two resident smoke runners (made on first use, started only with the
// master switch on), the Live proof record of an earlier run, the armed flag
// and the lanes and checklist derived from them. Smoke states and the armed
// flag are page memory; a stored proof record counts only for its session.
import { useRef, useState } from "preact/hooks";
import type { DeliveryPostureSummary } from "../../modules/useCockpitProjectScope/index";
import { isDesktopShell, sendNativeNotification } from "../../runtime/index";
import { checkLiveWarningProof, hiddenResidentEvidence, proofSessionId, type LiveWarningProofRecord } from "../alerts/alert-derivation";
import { proofLanes, setupChecklist, type ExternalChannel } from "../alerts/proof-lanes";
import { backgroundSmokeRunner, IDLE_SMOKE, warningLoopRunner, type SmokeRunner, type SmokeState } from "../alerts/smoke-runners";
import type { SettingsRecord } from "../settings/settings-record";
import { readStored, writeStored } from "../core/nav";
import type { AlertProofState, MirrorPost } from "../alerts/proof-state";
import { objectOrNull } from "../../runtime/json";

export type { AlertProofState, MirrorPost } from "../alerts/proof-state";

export const PROOF_RECORD_KEY = "vexa_live_warning_proof_record_v1";

// One proof session per page load.
const SESSION_ID = proofSessionId(Date.now());

export function readProofRecord(text: string | null): LiveWarningProofRecord | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return objectOrNull(value) as LiveWarningProofRecord | null;
  } catch {
    return null;
  }
}

export interface AlertProofInputs {
  appMode: string;
  settings: SettingsRecord;
  webPushState: string;
  webPushEnabled: boolean;
  webPushRoutes: readonly string[];
  // The notification posture and the outbound channels' readiness, from the delivery status.
  posture: DeliveryPostureSummary | null;
  channels: Record<string, ExternalChannel>;
}

function providerPosture(summary: DeliveryPostureSummary | null) {
  if (!summary) return null;
  return {
    posture: summary.posture,
    readyCount: summary.counts.ready,
    blockedCount: summary.counts.blocked,
    enabledCount: summary.counts.enabled,
    configuredCount: summary.counts.configured,
    detail: summary.detail,
  };
}

export function useAlertProof(inputs: AlertProofInputs): AlertProofState {
  const { appMode, settings, webPushState } = inputs;
  const [backgroundSmoke, setBackgroundSmoke] = useState<SmokeState>(IDLE_SMOKE);
  const [warningLoop, setWarningLoop] = useState<SmokeState>(IDLE_SMOKE);
  const [armed, setArmed] = useState(false);
  const [record, setRecord] = useState(() => readProofRecord(readStored(PROOF_RECORD_KEY)));
  const [lastRejection, setLastRejection] = useState<{ reason: string; timestamp: string } | null>(null);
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
    live: { record, sessionId: SESSION_ID, armed, lastRejection },
    provider: providerPosture(inputs.posture),
  });
  const armAllowed = desktop && appMode === "live" && settings.background_monitoring && master;
  const arm = () => {
    if (!armAllowed) return;
    setArmed(true);
    setLastRejection(null);
  };
  const mirrorPosted = (post: MirrorPost) => {
    if (!armed) return;
    const outcome = checkLiveWarningProof({
      armed,
      sessionId: SESSION_ID,
      appMode,
      warningType: "global_budget_warning",
      alert: post.banner,
      currentAlert: post.currentAlert,
      threshold: post.threshold,
      spend: post.spend,
      evidence: hiddenResidentEvidence(settings.background_monitoring, post.windowState, typeof document !== "undefined" && document.hidden),
      post: post.result,
      now: new Date(),
    });
    if (outcome.ok) {
      setRecord(outcome.record);
      writeStored(PROOF_RECORD_KEY, JSON.stringify(outcome.record));
      setLastRejection(null);
      setArmed(false);
    } else setLastRejection({ reason: outcome.reason, timestamp: outcome.timestamp });
  };
  const channels = inputs.channels;
  const checklist = setupChecklist({
    appMode,
    masterEnabled: master,
    desktopShell: desktop,
    backgroundMonitoring: settings.background_monitoring,
    channels,
    liveLaneLabel: lanes.find((l) => l.key === "live_spend_warning")?.label ?? "",
    pushState: webPushState,
    webPushEnabled: inputs.webPushEnabled,
    webPushSeverities: inputs.webPushRoutes,
  });
  return {
    sessionId: SESSION_ID,
    lanes,
    checklist,
    backgroundSmoke,
    warningLoop,
    armed,
    armAllowed,
    arm,
    startBackgroundSmoke,
    startWarningLoop,
    mirrorPosted,
  };
}
