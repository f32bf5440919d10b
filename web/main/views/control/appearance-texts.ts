// The Appearance tab's texts: the signal switches and what each says on and
// off, the signal status grid read from the shared signal record, and the
// messages the visual form and shell material choices show.
import { DEFCON_BADGES, PROVIDER_SIGNALS, type SignalState } from "../../../modules/cockpit-surface-capabilities/index";
import type { DeliveryPostureSummary } from "../../../modules/useCockpitProjectScope/index";
import type { CockpitDisplayPrefs } from "../../../modules/useCockpitProjectScope/index";

type Prefs = CockpitDisplayPrefs & Record<string, unknown>;

export interface SignalToggle {
  label: string;
  key: string;
  on: string;
  off: string;
  // Shown only while the signal glow is on.
  needsGlow: boolean;
  words: [string, string];
}

export const SIGNAL_TOGGLES: readonly SignalToggle[] = Object.freeze([
  {
    label: "SIGNAL GLOW",
    key: "enableSignalGlow",
    on: "Strip, HUD, Mini, and Full show restrained source / alert aura.",
    off: "All cockpit surfaces fall back to their base shell without signal glow.",
    needsGlow: false,
    words: ["ON", "OFF"],
  },
  {
    label: "NOTIFICATION SIGNAL",
    key: "enableNotificationSignal",
    on: "Delivery posture can add a restrained shell cue when a real live channel is armed or cooling down.",
    off: "Notifications stay legible in Control Center, but they no longer tint cockpit glow or edge rails.",
    needsGlow: true,
    words: ["ON", "OFF"],
  },
  {
    label: "PING LIGHT",
    key: "enablePingLight",
    on: "Top-corner light gives a brief provider pulse on truthful activity, then holds solid until the driver changes.",
    off: "Top-corner provider ping stays quiet. Source lanes and DEFCON edge cues still follow current truth.",
    needsGlow: false,
    words: ["ON", "OFF"],
  },
  {
    label: "SOURCE SEPARATION",
    key: "splitSignalSources",
    on: "API and Zodovira glow stay directionally separate when both have truthful signal.",
    off: "Glow follows the current dominant truth instead of showing both source lanes.",
    needsGlow: true,
    words: ["SPLIT", "CURRENT"],
  },
  {
    label: "FAST INDICATOR",
    key: "showFrontierFastIndicator",
    on: "A lightning mark sits beside the model when Fast is observed on.",
    off: "Lightning mark hidden everywhere. Detected Fast state is still tracked.",
    needsGlow: false,
    words: ["ON", "OFF"],
  },
] as SignalToggle[]);

export const MODE_BADGE_TEXTS = Object.freeze({
  smart: "Smart: Work, Code, Cowork, Spark and Notebook show a cue; ordinary Chat stays unbadged.",
  always: "Always: the observed mode shows, including Chat.",
  off: "Off: no mode badge. Detected mode is still tracked.",
});

export function visibleSignalToggles(prefs: Prefs): SignalToggle[] {
  return SIGNAL_TOGGLES.filter((t) => !t.needsGlow || prefs.enableSignalGlow !== false);
}

export interface SignalGridRow {
  label: string;
  state: string;
  detail: string;
}

const PING_HOLD = ". Brief pulse on detection/activity, then steady hold until the driver changes.";

const DEFCON_DETAILS = [
  "Critical posture now reads from a strong local DEFCON badge with slow badge-only pulse.",
  "Critical posture now reads from a strong local DEFCON badge with slow badge-only pulse.",
  "Elevated posture stays readable through the DEFCON badge instead of shell glow.",
  "Guarded posture uses a muted cool badge treatment with no motion.",
  "Baseline posture stays neutral and low-contrast so D5 reads clearly differently from hotter DEFCON states.",
];

const POSTURE_LABELS: Record<string, string> = {
  cooldown: "COOLDOWN",
  ready: "READY",
  degraded: "NOT READY",
  disabled: "OFF",
  paused: "ALERTS OFF",
  demo: "LIVE ONLY",
};

function providerLabel(key: string): string {
  return (PROVIDER_SIGNALS[key]?.name ?? key).toUpperCase();
}

// The signal record names its truth states in its layer labels; the grid
// reads them back from there so it shows exactly what the surfaces draw.
function frontierTruth(signal: SignalState): string {
  const label = signal.frontier.label;
  if (label.endsWith("frontier activity")) return "ACTIVE";
  if (label === "Zodovira detection in progress") return "DETECTING";
  if (label === "Zodovira connection ready") return "READY";
  return "QUIET";
}

export function signalGrid(signal: SignalState, prefs: Prefs, summary: Pick<DeliveryPostureSummary, "posture" | "detail"> | null): SignalGridRow[] {
  const pingOn = prefs.enablePingLight !== false;
  const driver = signal.driver;
  const ping: SignalGridRow = !pingOn
    ? {
        label: "PING LIGHT",
        state: "OFF",
        detail: "Provider ping light is disabled. Truthful source lanes and DEFCON posture cues still stay active.",
      }
    : {
        label: "PING LIGHT",
        state: driver.visible ? `${(driver.source ?? "idle").toUpperCase()}${driver.provider ? ` · ${providerLabel(driver.provider)}` : ""}` : "IDLE",
        detail: `${driver.label}${driver.pingEligible ? PING_HOLD : ""}`,
      };
  const level = Math.min(5, Math.max(1, signal.defcon.level));
  const notifyOn = prefs.enableNotificationSignal !== false;
  const notification: SignalGridRow = notifyOn
    ? {
        label: "NOTIFICATION POSTURE",
        state: POSTURE_LABELS[summary?.posture ?? ""] ?? "UNKNOWN",
        detail: signal.notification.visible ? signal.notification.label : (summary?.detail ?? ""),
      }
    : { label: "NOTIFICATION POSTURE", state: "OFF", detail: "Notification posture still stays visible in Control Center, but cockpit glow ignores it." };
  return [
    ping,
    { label: "API TRUTH", state: signal.api.label === "API idle" ? "IDLE" : "ACTIVE", detail: signal.api.label },
    { label: "FRONTIER TRUTH", state: frontierTruth(signal), detail: signal.frontier.label },
    { label: "ALERT OVERLAY", state: signal.alert.level ? signal.alert.level.toUpperCase() : "CLEAR", detail: signal.alert.label },
    { label: "DEFCON BADGE", state: DEFCON_BADGES[level - 1].label.toUpperCase(), detail: DEFCON_DETAILS[level - 1] },
    notification,
  ];
}

// "frosted-glass" -> "FROSTED GLASS"; unset reads "solid".
export function materialBadge(value: unknown): string {
  const text = typeof value === "string" && value !== "" ? value : "solid";
  return text.replace(/-/g, " ").toUpperCase();
}

// "<Surface> visual form: <form>", underscores as spaces.
export function visualFormMessage(surface: "Mini" | "Full", form: string): string {
  return `${surface} visual form: ${(form || "default").replace(/_/g, " ")}`;
}

export function detachedChangeMessage(what: string, value: string): string {
  return `Detached ${what}: ${value}`;
}
