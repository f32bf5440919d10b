// What one channel row may claim: its badge, the masked destination, its
// routes, and the proof row (readiness, configuration, the latest accepted
// test, the user's receipt, a real Live trigger and the next action). Status
// counts only in Live with a readable status; anything else reads unknown.
import { CATEGORY_DESCRIPTORS, CHANNEL_DESCRIPTORS, type OutboundChannel } from "./channel-descriptors";
import { objectOrNull as record } from "../../runtime/json";
import { eventTime, list, text, type ChannelState, type Row } from "./delivery-status";
import { ALERT_CATEGORIES, type AlertCategory } from "./notification-prefs";

export const BADGE_TONES = Object.freeze({ green: "#6EE7B7", amber: "#FCD34D", grey: "#94A3B8" });

// "j···@example.com" for an address, "···wxyz" for anything else.
export function maskDestination(value: string): string {
  const v = value.trim();
  if (v === "") return "";
  const at = v.lastIndexOf("@");
  if (at > 0 && at < v.length - 1) return `${v[0]}···@${v.slice(at + 1)}`;
  return `···${v.slice(-4)}`;
}

export function routesLabel(routes: readonly string[]): { text: string; empty: boolean } {
  const shorts = CATEGORY_DESCRIPTORS.filter((c) => routes.includes(c.key)).map((c) => c.short);
  return shorts.length === 0 ? { text: "→ NO CATEGORIES", empty: true } : { text: `→ ${shorts.join(" · ")}`, empty: false };
}

// A channel's routes: its severities when they are a list, else every category.
export function channelRoutes(severities: unknown): AlertCategory[] {
  return Array.isArray(severities) ? ALERT_CATEGORIES.filter((c) => severities.includes(c)) : [...ALERT_CATEGORIES];
}

// An unused row (off, not set up, in Live) shows a quiet setup label instead of its readiness.
export function isQuietRow(state: ChannelState): boolean {
  const d = CHANNEL_DESCRIPTORS[state.key];
  if (d.quietLabel === null || state.effectiveEnabled || state.modeBlocked) return false;
  return d.quietWhen === "no_destination" ? state.savedDestination === "" : state.backendConfigured !== true;
}

export type Readiness = "READY" | "NOT READY" | "UNKNOWN" | "LIVE ONLY";

export function statusBadge(state: ChannelState, readiness: Readiness, masterEnabled: boolean, quiet: boolean): { label: string; tone: string } {
  const d = CHANNEL_DESCRIPTORS[state.key];
  if (quiet && d.quietLabel) return { label: d.quietLabel, tone: BADGE_TONES.grey };
  if (readiness === "READY" && !masterEnabled) return { label: "PAUSED · ALERTS OFF", tone: BADGE_TONES.grey };
  if (readiness === "READY" && state.activeCooldowns.length > 0) return { label: "READY / COOLING", tone: BADGE_TONES.amber };
  if (!state.effectiveEnabled && readiness === "NOT READY") return { label: "DISABLED", tone: BADGE_TONES.grey };
  return { label: readiness, tone: readiness === "READY" ? BADGE_TONES.green : BADGE_TONES.amber };
}

export interface ProofRowInput {
  key: OutboundChannel | "web_push";
  // The row's derived state (absent for Web Push).
  state: Pick<ChannelState, "effectiveEnabled" | "effectiveRecipient" | "lastAttempt" | "recentAttempts" | "missingLabels"> | null;
  status: Row | null;
  confirmedSummary: string;
  appMode: string;
  statusUnavailable: boolean;
}

export interface ProofRow {
  ready: Readiness;
  enabled: string;
  configured: string;
  testAccepted: string;
  receipt: string;
  liveTrigger: string;
  hasReceipt: boolean;
  nextAction: string;
}

const ACCEPTED = new Set(["accepted", "queued", "sent", "provider_accepted", "delivery_unverified", "delivered"]);
const LIVE_TRIGGERS = new Set(["global_budget_warning", "global_budget_limit_reached", "global_kill_switch_engaged"]);

export function proofTime(at: number | null): string {
  if (at === null) return "date unavailable (timestamp unknown)";
  return new Date(at).toLocaleString(undefined, { year: "numeric", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

function evidenceOf(status: Row | null): Row | null {
  return status ? record(status.evidence) : null;
}

export function channelProofRow(input: ProofRowInput): ProofRow {
  const live = input.appMode === "live";
  const s = input.status;
  const evidence = evidenceOf(s);
  const counts = live && !input.statusUnavailable && s !== null;
  const value = (name: string, plain: string): unknown => {
    if (!counts || !s) return undefined;
    return evidence ? record(evidence[name])?.value : s[plain];
  };
  const evidenceAt = (name: string): string => {
    const at = counts && evidence ? text(record(evidence[name])?.at) : "";
    return at ? ` · ${proofTime(Date.parse(at))}` : "";
  };
  const readyValue = value("ready", "can_send");
  const ready: Readiness = !live ? "LIVE ONLY" : readyValue === true ? "READY" : readyValue === false ? "NOT READY" : "UNKNOWN";
  const enabledValue = value("enabled", "enabled");
  // Web Push has subscriptions where the others have a recipient.
  const hasTarget =
    input.key === "web_push"
      ? Number(s?.subscription_count ?? record(s?.diagnostics)?.subscription_count ?? 0) > 0
      : (input.state?.effectiveRecipient ?? "") !== "";
  let configuredValue = value("configured", "configured");
  if (counts && !evidence && configuredValue === true) configuredValue = hasTarget;
  const flag = (v: unknown, on: string, off: string) => (v === true ? on : v === false ? off : "UNKNOWN");
  const enabled = `${flag(enabledValue, "ON", "OFF")}${evidenceAt("enabled")}`;
  const configured = `${flag(configuredValue, "CONFIGURED", "NOT CONFIGURED")}${evidenceAt("configured")}`;

  // The events that may prove something: Live ones of this channel only.
  const candidates: Row[] = [];
  if (live && s) {
    const picked = evidence
      ? [evidence.test_accepted, evidence.user_confirmed, evidence.live_trigger]
      : [s.last_accepted, s.last_user_confirmed, s.last_sent, input.state?.lastAttempt, ...(input.state?.recentAttempts ?? list(s.recent_attempts))];
    for (const c of picked) {
      const e = record(c);
      if (e && e.mode === "live" && (!e.channel || e.channel === input.key)) candidates.push(e);
    }
  }
  const newest = (keep: (e: Row) => boolean): Row | null => {
    let best: Row | null = null;
    for (const e of candidates) if (keep(e) && (!best || (eventTime(e) ?? -Infinity) > (eventTime(best) ?? -Infinity))) best = e;
    return best;
  };
  const missing = !live ? "Unknown · Live only" : evidence && !input.statusUnavailable ? "Not yet" : "Unknown · available history incomplete";

  const test = newest((e) => e.event_type === `test_warning_${input.key}` && ACCEPTED.has(text(e.status)));
  const testAccepted = test ? `${test.status === "delivered" ? "Delivered" : "Accepted"} · ${proofTime(eventTime(test))}` : missing;

  const confirmed = live ? newest((e) => e.event_type === "user_confirmed_receipt" || e.status === "user_confirmed_receipt") : null;
  const receiptsUnsupported = live && evidence !== null && record(evidence.user_confirmed)?.supported === false;
  const receipt =
    live && input.confirmedSummary
      ? input.confirmedSummary
      : confirmed
        ? `User confirmed · ${proofTime(eventTime(confirmed))}`
        : receiptsUnsupported
          ? "Not supported for this channel"
          : missing;

  const trigger = newest((e) => (e.status === "delivered" || e.status === "delivery_unverified") && LIVE_TRIGGERS.has(text(e.event_type)));
  const liveTrigger = trigger
    ? trigger.status === "delivered"
      ? `Delivered · ${proofTime(eventTime(trigger))}`
      : `Provider accepted · ${proofTime(eventTime(trigger))} · delivery unverified`
    : missing;

  let nextAction = "";
  if (!live) nextAction = "Live only; this mode sends no provider notifications.";
  else if (input.statusUnavailable || ready === "UNKNOWN") nextAction = "Refresh channel status before testing; readiness is unknown.";
  else if (enabledValue === true && ready === "NOT READY") {
    const labels = input.state?.missingLabels ?? [];
    if (!hasTarget) nextAction = "Add and save a destination in setup.";
    else if (s?.configured === true) nextAction = "Open setup and refresh channel status before retesting.";
    else nextAction = `Restore sender setup${labels.length > 0 ? `: ${labels.join(", ")}` : ""}, then retest. Prior receipts are kept.`;
  }
  return {
    ready,
    enabled,
    configured,
    testAccepted,
    receipt,
    liveTrigger,
    hasReceipt: live && (Boolean(input.confirmedSummary) || confirmed !== null),
    nextAction,
  };
}
