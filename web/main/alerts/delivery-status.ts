// What each outbound channel can do right now, derived from the backend's
// delivery status and the saved preferences: readiness label, tone, the next
// step, the missing prerequisites and the event summaries the Alerts view
// shows. Ready never means delivered; only the user's own receipt
// confirmation is called confirmed, and even that is not provider proof.
import { type JsonObject, objectOrNull } from "../../runtime/json";
import { CHANNEL_DESCRIPTORS, type OutboundChannel } from "./channel-descriptors";
import type { WarningNotificationSettings } from "./notification-prefs";

export type Row = JsonObject;

export function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export const STATUS_TONES = Object.freeze({
  ready: "#6EE7B7",
  demoReady: "#67E8F9",
  caution: "#FCD34D",
  failure: "#FCA5A5",
  muted: "#94A3B8",
});

// The backend writes UTC times; a date and time without a zone is read as UTC.
const ZONELESS = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d+)?$/;

export function parseEventTime(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const raw = value.trim();
  const t = Date.parse(ZONELESS.test(raw) ? `${raw.replace(" ", "T")}Z` : raw);
  return Number.isFinite(t) ? t : null;
}

export function eventTime(event: Row | null): number | null {
  if (!event) return null;
  return parseEventTime(event.sent_at) ?? parseEventTime(event.created_at);
}

// "SENT · Dec 27 · 2:30 AM": the status and when it happened, local time.
export function eventSummary(event: unknown): string {
  const e = objectOrNull(event);
  const status = e ? text(e.status) : "";
  if (status === "") return "none yet";
  const head = status.replace(/_/g, " ").toUpperCase();
  const at = eventTime(e);
  if (at === null) return head;
  const when = new Date(at).toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }).replace(",", " ·");
  return `${head} · ${when}`;
}

// The status record of one channel, under channels.<c> or at the top level.
export function channelStatus(status: unknown, channel: string): Row | null {
  const s = objectOrNull(status);
  if (!s) return null;
  return objectOrNull(objectOrNull(s.channels)?.[channel]) ?? objectOrNull(s[channel]);
}

export interface ChannelState {
  key: OutboundChannel;
  modeBlocked: boolean;
  ready: boolean;
  backendConfigured: boolean | null;
  effectiveEnabled: boolean;
  effectiveRecipient: string;
  // The destination saved in the preferences (Slack and Discord: masked by the backend).
  savedDestination: string;
  missingLabels: string[];
  blockedReason: string;
  statusTone: string;
  statusLabel: string;
  receiptConfirmed: boolean;
  receiptSummary: string;
  lastAttempt: Row | null;
  lastAttemptSummary: string;
  lastSent: Row | null;
  lastSentSummary: string;
  lastCooldown: Row | null;
  lastCooldownSummary: string;
  lastFailure: Row | null;
  lastFailureSummary: string;
  recentAttempts: Row[];
  activeCooldowns: Row[];
}

export interface ChannelStateInput {
  appMode: string;
  masterEnabled: boolean;
  status: unknown;
  statusError: string;
  prefs: WarningNotificationSettings;
  // The destination being edited (email asks for it to be saved before a test).
  draft?: string;
}

const RECEIPT_CHANNELS = new Set<OutboundChannel>(["email", "telegram", "pushover", "ntfy", "slack", "discord"]);

export function missingLabels(channel: OutboundChannel, fields: unknown): string[] {
  const labels = CHANNEL_DESCRIPTORS[channel].missingFieldLabels;
  return list(fields)
    .filter((f): f is string => typeof f === "string" && f !== "")
    .map((f) => labels[f] ?? f);
}

function rows(value: unknown): Row[] {
  return list(value).filter((v): v is Row => objectOrNull(v) !== null);
}

export function deriveChannelState(channel: OutboundChannel, input: ChannelStateInput): ChannelState {
  const d = CHANNEL_DESCRIPTORS[channel];
  const s = channelStatus(input.status, channel) ?? {};
  const pref = input.prefs.channels[channel];
  const flatRecipient = text(input.prefs[d.destinationField]).trim();
  const savedDestination = (pref?.recipient ?? "").trim() || flatRecipient;
  const modeBlocked = input.appMode !== "live";
  const ready = s.can_send === true;
  const configuredRaw = s.configured;
  const effectiveEnabled = typeof s.enabled === "boolean" ? s.enabled : pref?.enabled === true;
  const webhookLike = channel === "slack" || channel === "discord";
  const effectiveRecipient = webhookLike ? text(s.recipient) : text(s.recipient) || savedDestination;
  const destination = webhookLike ? savedDestination : effectiveRecipient;
  const missing = missingLabels(channel, s.missing_fields);
  const notConfigured = channel === "email" ? configuredRaw === false : !configuredRaw;
  const master = input.masterEnabled;

  let blockedReason = "";
  if (modeBlocked) blockedReason = "Current mode blocks outbound delivery.";
  else if (!master) blockedReason = "Alerts are off. Channel settings and destination are kept.";
  else if (!effectiveEnabled) blockedReason = `${d.name} notifications are disabled.`;
  else if (!destination) blockedReason = d.destinationMissing;
  else if (channel === "email" && input.draft !== undefined && input.draft.trim() !== savedDestination)
    blockedReason = "Save the edited destination email first.";
  else if (notConfigured) blockedReason = d.notConfigured ?? `Backend SMTP is incomplete${missing.length > 0 ? `: ${missing.join(", ")}` : ""}.`;
  else if (input.statusError) blockedReason = "Notification status is unavailable.";

  let statusTone: string;
  let statusLabel: string;
  if (modeBlocked) {
    statusTone = ready ? STATUS_TONES.demoReady : STATUS_TONES.caution;
    statusLabel = ready ? "READY · LIVE ONLY" : "NOT READY · LIVE ONLY";
  } else if (master) {
    statusTone = ready ? STATUS_TONES.ready : configuredRaw === false ? STATUS_TONES.failure : STATUS_TONES.caution;
    if (ready) statusLabel = "READY · DELIVERY NOT PROVEN";
    else if (!effectiveEnabled) statusLabel = "DISABLED";
    else if (!destination) statusLabel = "DESTINATION MISSING";
    else statusLabel = configuredRaw ? "PENDING" : d.unavailableLabel;
  } else {
    statusTone = STATUS_TONES.muted;
    statusLabel = effectiveEnabled ? "PAUSED · ALERTS OFF" : "DISABLED";
  }

  const confirmedEvent = objectOrNull(s.last_user_confirmed);
  const receiptEligible = RECEIPT_CHANNELS.has(channel);
  const receiptSummary = receiptEligible && confirmedEvent ? eventSummary(confirmedEvent) : "";
  const receiptConfirmed = receiptEligible && master && ready && confirmedEvent !== null;
  if (receiptConfirmed) {
    statusLabel = "ACTIVE · RECEIPT CONFIRMED";
    statusTone = STATUS_TONES.ready;
    blockedReason = "You confirmed seeing the test message. Provider delivery/read proof is unavailable.";
  }

  const lastAttempt = objectOrNull(s.last_attempt) ?? objectOrNull(s.last_event);
  const lastSent = objectOrNull(s.last_sent);
  const lastCooldown = objectOrNull(s.last_cooldown);
  const lastFailure = objectOrNull(s.last_failure);
  return {
    key: channel,
    modeBlocked,
    ready,
    backendConfigured: typeof configuredRaw === "boolean" ? configuredRaw : null,
    effectiveEnabled,
    effectiveRecipient,
    savedDestination,
    missingLabels: missing,
    blockedReason,
    statusTone,
    statusLabel,
    receiptConfirmed,
    receiptSummary,
    lastAttempt,
    lastAttemptSummary: eventSummary(lastAttempt),
    lastSent,
    lastSentSummary: eventSummary(lastSent),
    lastCooldown,
    lastCooldownSummary: eventSummary(lastCooldown),
    lastFailure,
    lastFailureSummary: eventSummary(lastFailure),
    recentAttempts: rows(s.recent_attempts),
    activeCooldowns: rows(s.active_cooldowns),
  };
}

// The newest delivery and test events across every channel, Web Push included.
export function recentActivity(status: unknown, channels: readonly string[], limit = 25): Row[] {
  const out: Row[] = [];
  for (const channel of channels) {
    for (const event of rows(channelStatus(status, channel)?.recent_attempts)) out.push(event.channel ? event : { ...event, channel });
  }
  const created = (e: Row) => (typeof e.created_at === "string" ? e.created_at : "");
  return out.sort((a, b) => (created(a) < created(b) ? 1 : created(a) > created(b) ? -1 : 0)).slice(0, limit);
}
