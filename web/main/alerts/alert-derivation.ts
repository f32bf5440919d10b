// What the main window claims when a budget alert fires: the in-app alert
// asObject (banner texts and whether it counts as a rendered notification), the
// text of its desktop mirror, the hidden/resident evidence and the live
// warning proof check. Configuration is not delivery, acceptance is not
// display, and nothing synthetic ever counts as live proof.
import { asObject, finiteOrNull, type JsonObject as Row, positiveOrNull } from "../../runtime/json";
import { normalizeAppMode, type AppMode } from "../../runtime/index";
import type { BudgetAlert } from "../../modules/useCockpitProjectScope/index";

export type DeliveryState = "no_breach" | "in_app_rendered" | "disabled_off" | "not_enforced" | "unavailable_no_data";
export type TruthState = "no_breach" | "live_measured_enforced" | "sandbox_synthetic_demo" | "showcase_synthetic_demo" | "disabled_off" | "unavailable_no_data";
export type SourceClass = "none" | "api_measured" | "sandbox_demo" | "showcase_demo" | "frontier_dom_demo" | "unavailable";

export interface InAppAlert {
  visible: boolean;
  notificationRendered: boolean;
  deliveryState: DeliveryState;
  truthState: TruthState;
  sourceClass: SourceClass;
  level: "info" | "warning" | "limit";
  badge: string;
  title: string;
  detail: string;
  deliveryLabel: string;
  deliveryDetail: string;
  deliveryTone: string;
  activityLabel: string;
  activityTone: string;
  dismissible: boolean;
  key: string;
  ignoredReason: string;
}

export const NO_BREACH: Readonly<InAppAlert> = Object.freeze({
  visible: false,
  notificationRendered: false,
  deliveryState: "no_breach",
  truthState: "no_breach",
  sourceClass: "none",
  level: "info",
  badge: "",
  title: "",
  detail: "",
  deliveryLabel: "",
  deliveryDetail: "",
  deliveryTone: "#94A3B8",
  activityLabel: "",
  activityTone: "#C7D2FE",
  dismissible: true,
  key: "",
  ignoredReason: "",
});

export interface AlertDerivationInput {
  appMode: string;
  currentAlert: BudgetAlert | null;
  notificationSettings: { in_app?: unknown } | null | undefined;
  enforcementOn: boolean;
  budgetLimit: number;
  warningThreshold: number;
  spend: number | null;
  spendPartial: boolean;
  frontierLimits: unknown;
  liveBudgetAvailable: boolean;
  nowMs: number;
}

const MODE_LABEL: Record<AppMode, string> = { live: "Live", sandbox: "Sandbox", showcase: "Showcase" };
const TRUTH_BY_MODE: Record<AppMode, TruthState> = {
  live: "live_measured_enforced",
  sandbox: "sandbox_synthetic_demo",
  showcase: "showcase_synthetic_demo",
};
const SOURCE_BY_MODE: Record<AppMode, SourceClass> = { live: "api_measured", sandbox: "sandbox_demo", showcase: "showcase_demo" };
const FRONTIER_LABELS: Record<string, string> = { claude: "Claude", chatgpt: "ChatGPT", gemini: "Gemini" };
const RENDERED_TONE = "#6EE7B7";
const CAUTION_TONE = "#FCD34D";

interface FrontierLimit {
  provider: string;
  label: string;
  countdown: string;
}

function secondsLeft(timer: Row, nowMs: number): number | null {
  const until = finiteOrNull(timer.seconds_until_refresh);
  if (until !== null && until > 0) return until;
  const refreshAt = finiteOrNull(timer.refresh_at);
  if (refreshAt !== null && refreshAt * 1000 > nowMs) return refreshAt - nowMs / 1000;
  return null;
}

export function countdownText(seconds: number | null): string {
  if (seconds === null || seconds <= 0) return "";
  const minutes = Math.max(1, Math.ceil(seconds / 60));
  if (minutes >= 60) return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, "0")}m`;
  return `${minutes}m`;
}

function activeFrontierLimit(limits: unknown, nowMs: number): FrontierLimit | null {
  for (const [provider, value] of Object.entries(asObject(limits))) {
    const timer = asObject(value);
    if (!timer.limit_active) continue;
    const left = secondsLeft(timer, nowMs);
    const tokens = finiteOrNull(timer.estimated_tokens);
    if (left === null && !(tokens !== null && tokens > 0)) continue;
    return { provider, label: FRONTIER_LABELS[provider] ?? provider, countdown: countdownText(left) };
  }
  return null;
}

function inAppOff(mode: AppMode, level: "warning" | "limit", sourceClass: SourceClass, keyPart: string, provider: string | null): InAppAlert {
  return {
    ...NO_BREACH,
    visible: true,
    deliveryState: "disabled_off",
    truthState: "disabled_off",
    sourceClass,
    level,
    badge: "IN-APP OFF",
    title: "In-app limit notifications are off",
    detail: `${MODE_LABEL[mode]} limit state${provider ? ` for ${provider}` : ""} is active, but the In-App Warning Alerts toggle is off.`,
    deliveryLabel: "NOT RENDERED",
    deliveryDetail: "The local in-app channel is disabled, so nothing was rendered as a delivered notification.",
    deliveryTone: CAUTION_TONE,
    key: [mode, "in_app_off", level, keyPart].join(":"),
  };
}

// Small amounts keep two significant digits so a cent-level breach is legible.
function alertMoney(value: number): string {
  return value > 0 && value < 0.01 ? `$${value.toPrecision(2)}` : `$${value.toFixed(2)}`;
}

export function deriveInAppAlert(input: AlertDerivationInput): InAppAlert {
  const mode = normalizeAppMode(input.appMode);
  const inAppOn = asObject(input.notificationSettings).in_app !== false;
  const modeLabel = MODE_LABEL[mode];
  const alert = input.currentAlert;
  const frontier = activeFrontierLimit(input.frontierLimits, input.nowMs);

  if (alert) {
    if (!inAppOn) return inAppOff(mode, alert.level, SOURCE_BY_MODE[mode], alert.scope || "global", null);
    const levelWord = alert.level === "limit" ? "LIMIT" : "WARNING";
    return {
      ...NO_BREACH,
      visible: true,
      notificationRendered: true,
      deliveryState: "in_app_rendered",
      truthState: TRUTH_BY_MODE[mode],
      sourceClass: SOURCE_BY_MODE[mode],
      level: alert.level,
      badge: mode === "live" ? `LOCAL ${levelWord}` : `${modeLabel.toUpperCase()} DEMO ${levelWord}`,
      title: alert.title || (alert.level === "limit" ? "Limit reached" : "Warning threshold reached"),
      detail: alert.message || "Limit threshold state is active.",
      deliveryLabel: "LOCAL IN-APP",
      deliveryTone: RENDERED_TONE,
      deliveryDetail:
        mode === "live"
          ? "Rendered as a local in-app Vexa notification from measured Live budget state. External delivery is not implied."
          : `${modeLabel} rendered locally from synthetic demo telemetry. No Live enforcement or external delivery is claimed.`,
      dismissible: alert.dismissible,
      key: [mode, "budget", alert.level, alert.scope || "global", positiveOrNull(input.budgetLimit) ?? 0, positiveOrNull(input.warningThreshold) ?? 0].join(
        ":",
      ),
    };
  }

  if (frontier) {
    if (mode === "live") {
      return {
        ...NO_BREACH,
        ignoredReason: "frontier_demo_limit_not_live_alert_source",
        detail: "Zodovira/DOM timer payload is not a Live API budget alert source.",
      };
    }
    if (!inAppOn) return inAppOff(mode, "limit", "frontier_dom_demo", frontier.provider, frontier.label);
    return {
      ...NO_BREACH,
      visible: true,
      notificationRendered: true,
      deliveryState: "in_app_rendered",
      truthState: TRUTH_BY_MODE[mode],
      sourceClass: "frontier_dom_demo",
      level: "limit",
      badge: `${modeLabel.toUpperCase()} DEMO LIMIT`,
      title: `${frontier.label} usage limit reached${frontier.countdown ? ` · resets in ${frontier.countdown}` : ""}`,
      detail: `Simulated ${frontier.label} web-app limit window for the ${modeLabel} demo — no Live API limit, and nothing is sent outside Vexa.`,
      deliveryLabel: "LOCAL IN-APP",
      deliveryTone: RENDERED_TONE,
      deliveryDetail: `${modeLabel} rendered locally from synthetic demo telemetry. No Live enforcement or external delivery is claimed.`,
      key: [mode, "frontier_demo_limit", frontier.provider].join(":"),
    };
  }

  const spend = finiteOrNull(input.spend);
  if (spend !== null) {
    const limit = positiveOrNull(input.budgetLimit) ?? 0;
    const configured = positiveOrNull(input.warningThreshold) ?? 0;
    const threshold = limit > 0 ? Math.min(configured, limit) : configured;
    const level = limit > 0 && spend >= limit ? "limit" : threshold > 0 && spend >= threshold ? "warning" : null;
    if (level && !input.enforcementOn) {
      const crossed = level === "limit" ? limit : threshold;
      return {
        ...NO_BREACH,
        visible: true,
        deliveryState: "not_enforced",
        truthState: "disabled_off",
        sourceClass: SOURCE_BY_MODE[mode],
        level,
        badge: "NOT ENFORCED",
        title: "Limit threshold crossed with enforcement off",
        detail: `${modeLabel} spend is ${input.spendPartial ? "≥" : ""}${alertMoney(spend)} against the configured ${level} threshold of ${alertMoney(crossed)}, but Budget / Limit Controls are in monitoring only mode.`,
        deliveryLabel: "NO ALERT FIRED",
        deliveryDetail: "No blocking or delivered notification should be expected until enforcement is on.",
        deliveryTone: CAUTION_TONE,
        key: [mode, "not_enforced", level, crossed].join(":"),
      };
    }
  }

  if (mode === "live" && !input.liveBudgetAvailable && (positiveOrNull(input.budgetLimit) ?? 0) > 0) {
    return {
      ...NO_BREACH,
      deliveryState: "unavailable_no_data",
      truthState: "unavailable_no_data",
      sourceClass: "unavailable",
      detail: "Live budget data is unavailable, so Vexa will not fabricate a breach notification.",
    };
  }
  return { ...NO_BREACH };
}

export interface NativeMirrorText {
  key: string;
  title: string;
  body: string;
}

// The desktop toast for a rendered alert, once per alert key.
export function nativeMirrorText(alert: InAppAlert, lastMirroredKey: string | null): NativeMirrorText | null {
  const key = alert.key.trim();
  if (!alert.visible || !alert.notificationRendered || key === "" || key === lastMirroredKey) return null;
  return {
    key,
    title: alert.title || "Vexa-Monitor alert",
    body: alert.badge ? `[${alert.badge}] ${alert.detail}` : alert.detail,
  };
}

export interface ResidentEvidence {
  hiddenResident: boolean;
  source: string;
}

export interface WindowStateReading {
  available: boolean;
  visible: boolean | null;
}

export function hiddenResidentEvidence(backgroundMonitoring: boolean, windowState: WindowStateReading | null, documentHidden: boolean): ResidentEvidence {
  if (!backgroundMonitoring) return { hiddenResident: false, source: "background_monitoring_off" };
  if (windowState?.available && windowState.visible !== null) {
    return windowState.visible ? { hiddenResident: false, source: "desktop_window_visible" } : { hiddenResident: true, source: "desktop_window_hidden" };
  }
  return documentHidden ? { hiddenResident: true, source: "document_visibility_fallback" } : { hiddenResident: false, source: "document_visibility_visible" };
}

export interface LiveWarningProofRecord {
  timestamp: string;
  sessionId: string;
  appMode: "live";
  warningType: "global_budget_warning";
  sourceClass: "api_measured";
  truthState: "live_measured_enforced";
  thresholdCrossed: true;
  hiddenResident: true;
  hiddenResidentSource: string;
  nativePostStatus: "posted_local";
  alertKey: string;
}

export interface LiveProofCandidate {
  armed: boolean;
  sessionId: string;
  appMode: string;
  warningType: string;
  alert: InAppAlert | null;
  currentAlert: BudgetAlert | null;
  threshold: number;
  spend: number | null;
  evidence: ResidentEvidence | null;
  post: { ok: boolean; status: string } | null;
  now: Date;
}

export type LiveProofOutcome = { ok: true; record: LiveWarningProofRecord } | { ok: false; reason: string; timestamp: string };

export function checkLiveWarningProof(c: LiveProofCandidate): LiveProofOutcome {
  const timestamp = c.now.toISOString();
  const spend = finiteOrNull(c.spend);
  const rules: Array<[boolean, string]> = [
    [c.armed, "Live warning proof is not armed."],
    [c.sessionId.trim() !== "", "Live warning proof requires a session id."],
    [c.appMode === "live", "Live warning proof requires app mode Live."],
    [c.warningType === "global_budget_warning", "Candidate is not a Live spend warning."],
    [c.alert !== null, "Live warning notification evidence is missing."],
    [c.alert?.level === "warning", "Live proof requires warning level, not limit or smoke."],
    [Boolean(c.alert?.visible && c.alert.notificationRendered), "Live proof requires a rendered production warning notification."],
    [c.alert?.truthState === "live_measured_enforced", "Live proof requires live_measured_enforced truth state."],
    [c.alert?.sourceClass === "api_measured", "Live proof requires api_measured source class."],
    [c.currentAlert?.level === "warning" && c.threshold > 0 && spend !== null && spend >= c.threshold, "Live proof requires real warning threshold evidence."],
    [Boolean(c.evidence?.hiddenResident), "Live proof requires hidden/resident evidence."],
    [Boolean(c.post?.ok && c.post.status === "posted_local"), "Live proof requires native post acceptance."],
  ];
  const failed = rules.find(([passes]) => !passes);
  if (failed) return { ok: false, reason: failed[1], timestamp };
  return {
    ok: true,
    record: {
      timestamp,
      sessionId: c.sessionId,
      appMode: "live",
      warningType: "global_budget_warning",
      sourceClass: "api_measured",
      truthState: "live_measured_enforced",
      thresholdCrossed: true,
      hiddenResident: true,
      hiddenResidentSource: c.evidence?.source || "unknown",
      nativePostStatus: "posted_local",
      alertKey: c.alert?.key ?? "",
    },
  };
}

export interface BackgroundMonitoringPosture {
  state: "unavailable_not_desktop" | "monitoring_background_armed" | "monitoring_open_only";
  label: string;
  detail: string;
}

export function backgroundMonitoringPosture(desktopShell: boolean, enabled: boolean): BackgroundMonitoringPosture {
  if (!desktopShell) {
    return {
      state: "unavailable_not_desktop",
      label: "DESKTOP ONLY",
      detail: "Background monitoring requires the Vexa desktop shell. Browser runs stop monitoring when the tab closes.",
    };
  }
  if (enabled) {
    return {
      state: "monitoring_background_armed",
      label: "ON",
      detail:
        "Closing the main window keeps Vexa resident in the tray and local desktop alerts keep firing. Quit from the tray stops them. While Vexa is quit or this computer is asleep, local desktop alerts cannot fire — email covers those gaps.",
    };
  }
  return {
    state: "monitoring_open_only",
    label: "OFF",
    detail: "Alerts run only while the Vexa window is open. Closing the window quits Vexa and stops local desktop alerts.",
  };
}

export function proofSessionId(nowMs: number, random: () => number = Math.random): string {
  let suffix = "";
  while (suffix.length < 8) suffix += Math.floor(random() * 36).toString(36);
  return `live-warning-proof:${nowMs}:${suffix}`;
}
