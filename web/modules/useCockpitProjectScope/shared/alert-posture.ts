// What the notification channels can do right now: per-channel posture and
// next step, the summary across channels, and the budget alert banner. Sends
// are never called delivered: only the user's own receipt confirmation is
// shown, and even that is not provider delivery proof.
import { asObject, type JsonObject as Row, objectOrNull } from "../../../runtime/json";
import type { BudgetAlert } from "./budget-cycle";

export type ChannelId = "email" | "telegram" | "pushover" | "ntfy" | "http_webhook" | "sms" | "whatsapp" | "slack" | "discord" | "web_push";

interface ChannelTexts {
  label: string;
  setupLabel: string;
  destination: string;
  prerequisite: string;
  shortName: string;
}

const GENERIC = { setupLabel: "SETUP INCOMPLETE", destination: "recipient", prerequisite: "provider" };

export const NOTIFICATION_CHANNELS: Readonly<Record<ChannelId, Readonly<ChannelTexts>>> = Object.freeze({
  email: { label: "Email", setupLabel: "SMTP UNAVAILABLE", destination: "email address", prerequisite: "SMTP", shortName: "EMAIL" },
  telegram: {
    label: "Telegram",
    setupLabel: "BOT TOKEN UNAVAILABLE",
    destination: "Telegram chat id",
    prerequisite: "Telegram bot token",
    shortName: "TELEGRAM",
  },
  pushover: {
    label: "Pushover",
    setupLabel: "APP TOKEN UNAVAILABLE",
    destination: "Pushover user key",
    prerequisite: "Pushover app token",
    shortName: "PUSHOVER",
  },
  ntfy: { label: "ntfy", setupLabel: "SERVER UNAVAILABLE", destination: "ntfy topic", prerequisite: "ntfy server", shortName: "NTFY" },
  http_webhook: { label: "Webhook", setupLabel: "WEBHOOK URL MISSING", destination: "webhook URL", prerequisite: "webhook destination", shortName: "WEBHOOK" },
  sms: { label: "SMS", setupLabel: "SMS UNAVAILABLE", destination: "phone number", prerequisite: "Twilio SMS", shortName: "TEXT" },
  whatsapp: { label: "WhatsApp", setupLabel: "WHATSAPP UNAVAILABLE", destination: "WhatsApp number", prerequisite: "Twilio WhatsApp", shortName: "WHATSAPP" },
  slack: { label: "Slack", ...GENERIC, shortName: "SLACK" },
  discord: { label: "Discord", ...GENERIC, shortName: "DISCORD" },
  web_push: { label: "Push", ...GENERIC, shortName: "WEB PUSH" },
});

export const CHANNEL_ORDER = Object.keys(NOTIFICATION_CHANNELS) as ChannelId[];

export const TONES = Object.freeze({
  ready: "#6EE7B7",
  muted: "#94A3B8",
  demo: "#C4B5FD",
  caution: "#FCD34D",
  failure: "#FCA5A5",
  danger: "#F87171",
  info: "#C7D2FE",
});

export type ChannelPosture = "cooldown" | "ready" | "missing_recipient" | "unconfigured" | "pending" | "disabled";

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function hasText(value: unknown): boolean {
  return typeof value === "string" ? value.trim() !== "" : Boolean(value);
}

export function channelPosture(status: unknown): ChannelPosture {
  const s = asObject(status);
  if (s.can_send === true) return list(s.active_cooldowns).length > 0 ? "cooldown" : "ready";
  if (s.enabled === true) {
    if (!hasText(s.recipient)) return "missing_recipient";
    if (s.configured !== true) return "unconfigured";
    return "pending";
  }
  return "disabled";
}

function receiptConfirmed(status: Row): boolean {
  return Boolean(status.last_user_confirmed || status.user_confirmed_receipt || status.user_confirmed);
}

export type ActivityKind = "sent" | "accepted" | "cooldown" | "failure" | "attempt";

export interface ChannelActivity {
  kind: ActivityKind;
  status: string | null;
  at: number | null;
}

function eventTime(event: Row): number | null {
  for (const key of ["sent_at", "created_at", "timestamp"]) {
    const raw = event[key];
    const t = typeof raw === "number" ? raw : typeof raw === "string" ? Date.parse(raw) : NaN;
    if (Number.isFinite(t)) return t;
  }
  return null;
}

const ACTIVITY_FIELDS: Array<[string, ActivityKind]> = [
  ["last_sent", "sent"],
  ["last_accepted", "accepted"],
  ["last_cooldown", "cooldown"],
  ["last_failure", "failure"],
  ["last_attempt", "attempt"],
  ["last_event", "attempt"],
];

export function lastActivity(status: unknown): ChannelActivity | null {
  const s = asObject(status);
  let best: ChannelActivity | null = null;
  for (const [field, kind] of ACTIVITY_FIELDS) {
    if (field === "last_event" && s.last_attempt) continue;
    const event = asObject(s[field]);
    if (Object.keys(event).length === 0) continue;
    const candidate = { kind, status: typeof event.status === "string" ? event.status : null, at: eventTime(event) };
    if (!best || (candidate.at ?? -Infinity) > (best.at ?? -Infinity)) best = candidate;
  }
  return best;
}

export interface ChannelView {
  id: ChannelId;
  label: string;
  posture: ChannelPosture | "demo";
  postureLabel: string;
  tone: string;
  truthLabel: string;
  nextStep: string;
  enabled: boolean;
  configured: boolean;
  hasRecipient: boolean;
  canSend: boolean;
  receiptConfirmed: boolean;
  activeCooldowns: number;
  detail: string;
  activity: ChannelActivity | null;
}

const NEXT_READY = "Armed for Live warnings. Sends are unverified: end-to-end delivery to a real inbox or phone has not been proven in Vexa yet.";
const NEXT_COOLDOWN = "Armed, but a recent send is cooling down — duplicate warnings are suppressed until the cooldown ends. Delivery remains unproven.";
const NEXT_CONFIRMED = "You confirmed seeing the test message. Provider delivery/read proof is unavailable.";
const NEXT_PENDING = "Checking channel status — state is unknown right now, not assumed ready.";

function demoNextStep(mode: string): string {
  return `${mode.toUpperCase()} never sends real notifications. Outbound channels only apply to Live.`;
}

export function channelView(id: ChannelId, status: unknown): ChannelView {
  const texts = NOTIFICATION_CHANNELS[id];
  const s = asObject(status);
  const posture = channelPosture(s);
  const sendable = posture === "ready" || posture === "cooldown";
  const confirmed = receiptConfirmed(s);
  const view: ChannelView = {
    id,
    label: texts.label,
    posture,
    postureLabel: "PENDING",
    tone: TONES.caution,
    truthLabel: sendable ? (confirmed ? "RECEIPT CONFIRMED" : "DELIVERY NOT PROVEN") : "",
    nextStep: NEXT_PENDING,
    enabled: s.enabled === true,
    configured: s.configured === true,
    hasRecipient: hasText(s.recipient),
    canSend: s.can_send === true,
    receiptConfirmed: confirmed,
    activeCooldowns: list(s.active_cooldowns).length,
    detail: typeof s.detail === "string" && s.detail.trim() !== "" ? s.detail : "Notification channel status is pending.",
    activity: lastActivity(s),
  };
  switch (posture) {
    case "ready":
      Object.assign(
        view,
        confirmed
          ? { postureLabel: "ACTIVE · RECEIPT CONFIRMED", tone: TONES.ready, nextStep: NEXT_CONFIRMED }
          : { postureLabel: "READY", tone: TONES.ready, nextStep: NEXT_READY },
      );
      break;
    case "cooldown":
      Object.assign(view, { postureLabel: "READY / COOLING", nextStep: NEXT_COOLDOWN });
      break;
    case "disabled":
      Object.assign(view, {
        postureLabel: "DISABLED",
        tone: TONES.muted,
        nextStep: `Turn on ${texts.label} notifications in Warning Notifications to arm this channel.`,
      });
      break;
    case "missing_recipient":
      Object.assign(view, { postureLabel: "DESTINATION MISSING", nextStep: `Add a destination ${texts.destination} in Warning Notifications.` });
      break;
    case "unconfigured":
      Object.assign(view, {
        postureLabel: texts.setupLabel,
        nextStep: `Blocked by server setup: backend ${texts.prerequisite} is not configured. No sends are possible until it is.`,
      });
      break;
    case "pending":
      break;
  }
  return view;
}

function demoChannelView(id: ChannelId, mode: string): ChannelView {
  return {
    ...channelView(id, {}),
    posture: "demo",
    postureLabel: "LIVE ONLY",
    tone: TONES.demo,
    truthLabel: "",
    nextStep: demoNextStep(mode),
    detail: `${mode.toUpperCase()} never sends real outbound notifications.`,
  };
}

function channelsPhrase(views: readonly ChannelView[]): string {
  return `${views.map((v) => v.label.toLowerCase()).join(", ")} channel${views.length > 1 ? "s" : ""}`;
}

export type DeliveryPosture = "demo" | "unknown" | "paused" | "cooldown" | "ready" | "degraded" | "disabled";

export interface PostureCounts {
  ready: number;
  receiptConfirmed: number;
  receiptConfirmedChannels: string[];
  enabled: number;
  configured: number;
  withRecipient: number;
  activeCooldowns: number;
  blocked: number;
}

export interface DeliveryPostureSummary {
  posture: DeliveryPosture;
  label: string;
  tone: string;
  detail: string;
  truthLabel: string;
  channels: ChannelView[];
  counts: PostureCounts;
}

const ZERO_COUNTS: PostureCounts = Object.freeze({
  ready: 0,
  receiptConfirmed: 0,
  receiptConfirmedChannels: [],
  enabled: 0,
  configured: 0,
  withRecipient: 0,
  activeCooldowns: 0,
  blocked: 0,
}) as PostureCounts;

function channelStatuses(status: Row): Row {
  const nested = asObject(status.channels);
  return Object.keys(nested).length > 0 ? nested : status;
}

export function alertDeliveryPosture(appMode: string, status: unknown, statusError: string | null | undefined, alertsOn: boolean): DeliveryPostureSummary {
  if (appMode !== "live") {
    return {
      posture: "demo",
      label: "DEMO",
      tone: TONES.demo,
      detail: "Notification delivery is blocked outside live mode.",
      truthLabel: "",
      channels: CHANNEL_ORDER.map((id) => demoChannelView(id, appMode)),
      counts: { ...ZERO_COUNTS, receiptConfirmedChannels: [] },
    };
  }
  const unknown = (detail: string): DeliveryPostureSummary => ({
    posture: "unknown",
    label: "UNKNOWN",
    tone: TONES.caution,
    detail,
    truthLabel: "",
    channels: [],
    counts: { ...ZERO_COUNTS, receiptConfirmedChannels: [] },
  });
  if (statusError) return unknown(statusError);
  const record = objectOrNull(status);
  if (!record) return unknown("Notification channel state is unavailable.");

  const statuses = channelStatuses(record);
  const channels = CHANNEL_ORDER.map((id) => channelView(id, statuses[id]));
  const sendable = channels.filter((c) => c.posture === "ready" || c.posture === "cooldown");
  const confirmed = sendable.filter((c) => c.receiptConfirmed);
  const blockedEnabled = channels.filter((c) => c.enabled && !c.canSend);
  const counts: PostureCounts = {
    ready: sendable.length,
    receiptConfirmed: confirmed.length,
    receiptConfirmedChannels: confirmed.map((c) => c.id),
    enabled: channels.filter((c) => c.enabled).length,
    configured: channels.filter((c) => c.configured).length,
    withRecipient: channels.filter((c) => c.hasRecipient).length,
    activeCooldowns: channels.reduce((n, c) => n + c.activeCooldowns, 0),
    blocked: blockedEnabled.length,
  };
  const truthLabel = sendable.length === 0 ? "" : confirmed.length > 0 ? "RECEIPT CONFIRMED" : "DELIVERY NOT PROVEN";

  if (!alertsOn) {
    for (const c of sendable)
      Object.assign(c, { postureLabel: "PAUSED · ALERTS OFF", tone: TONES.muted, nextStep: "Ready — will resume when alerts are turned on." });
    return {
      posture: "paused",
      label: "ALERTS OFF",
      tone: TONES.muted,
      detail: "All alert delivery is paused. Channel settings are kept.",
      truthLabel,
      channels,
      counts,
    };
  }

  const confirmedNote = confirmed.length > 0 ? ` ${channelsPhrase(confirmed)} manually receipt-confirmed. Provider delivery/read proof is unavailable.` : "";
  const readyLabel = `${sendable.length} ${confirmed.length > 0 ? "ACTIVE" : "READY"}`;
  if (sendable.length > 0 && counts.activeCooldowns > 0) {
    const c = counts.activeCooldowns;
    return {
      posture: "cooldown",
      label: readyLabel,
      tone: TONES.caution,
      detail: `${channelsPhrase(sendable)} ready for Live notification requests. ${c} cooldown${c === 1 ? "" : "s"} active from recent accepted requests.${confirmedNote}`,
      truthLabel,
      channels,
      counts,
    };
  }
  if (sendable.length > 0) {
    return {
      posture: "ready",
      label: readyLabel,
      tone: TONES.ready,
      detail: `${channelsPhrase(sendable)} ready for Live notification requests.${confirmedNote}`,
      truthLabel,
      channels,
      counts,
    };
  }
  if (counts.enabled > 0 || counts.configured > 0 || counts.withRecipient > 0) {
    return blockedEnabled.length > 0
      ? {
          posture: "degraded",
          label: "BLOCKED",
          tone: TONES.caution,
          detail: `${channelsPhrase(blockedEnabled)} enabled but still blocked by backend or destination prerequisites.`,
          truthLabel,
          channels,
          counts,
        }
      : {
          posture: "degraded",
          label: "UNARMED",
          tone: TONES.caution,
          detail: "Notification routing is partially configured, but no live delivery channel is armed yet.",
          truthLabel,
          channels,
          counts,
        };
  }
  return { posture: "disabled", label: "ALL OFF", tone: TONES.muted, detail: "All outbound notification channels are off.", truthLabel, channels, counts };
}

export interface ToneLabel {
  label: string;
  tone: string;
  detail: string;
}

export function deliveryLabel(summary: DeliveryPostureSummary | null | undefined, statusError?: string | null): ToneLabel {
  if (statusError) return { label: "STATUS UNAVAILABLE", tone: TONES.failure, detail: statusError };
  if (!summary) return { label: "STATUS UNKNOWN", tone: TONES.caution, detail: "Notification channel state is unavailable." };
  const detail = summary.detail || "Notification delivery status is pending.";
  const c = summary.counts;
  if (c.ready > 0) return { label: `${c.ready} READY`, tone: c.activeCooldowns > 0 ? TONES.caution : TONES.ready, detail };
  if (c.blocked > 0) return { label: `${c.blocked} BLOCKED`, tone: TONES.caution, detail };
  if (c.enabled > 0) return { label: `${c.enabled} ENABLED`, tone: TONES.caution, detail };
  return { label: "NO CHANNELS", tone: TONES.muted, detail };
}

const ACTIVITY_TONES: Record<ActivityKind, string> = {
  failure: TONES.failure,
  cooldown: TONES.caution,
  accepted: TONES.caution,
  sent: TONES.ready,
  attempt: TONES.info,
};

function activityTime(at: number): string {
  const d = new Date(at);
  const month = d.toLocaleDateString("en-US", { month: "short", day: "numeric" });
  return `${month} · ${d.getHours()}:${String(d.getMinutes()).padStart(2, "0")}`;
}

// The latest activity across the summary's channels, for banners and chips.
export function activityLabel(summary: DeliveryPostureSummary | null | undefined): { label: string; tone: string } {
  let latest: { view: ChannelView; activity: ChannelActivity } | null = null;
  for (const view of summary?.channels ?? []) {
    const a = view.activity;
    if (a && (!latest || (a.at ?? -Infinity) > (latest.activity.at ?? -Infinity))) latest = { view, activity: a };
  }
  if (!latest) return { label: "none yet", tone: TONES.info };
  const short = NOTIFICATION_CHANNELS[latest.view.id].shortName;
  const status = (latest.activity.status ?? latest.activity.kind).replace(/_/g, " ").toUpperCase();
  const when = latest.activity.at === null ? "" : ` · ${activityTime(latest.activity.at)}`;
  const kind = latest.activity.status?.toLowerCase() as ActivityKind | undefined;
  return { label: `${short} ${status}${when}`, tone: ACTIVITY_TONES[kind && kind in ACTIVITY_TONES ? kind : latest.activity.kind] };
}

export interface BudgetAlertBanner {
  badge: string;
  tone: string;
  title: string;
  detail: string;
  delivery: ToneLabel;
  activity: { label: string; tone: string };
  chips: string[];
}

export function budgetAlertBanner(
  appMode: string,
  alert: BudgetAlert | null | undefined,
  killSwitchActive: boolean,
  summary: DeliveryPostureSummary | null | undefined,
  statusError?: string | null,
): BudgetAlertBanner | null {
  const level = alert?.level;
  if (appMode !== "live" || !(killSwitchActive || level === "limit" || level === "warning")) return null;
  const badge = killSwitchActive ? "KILL ACTIVE" : level === "limit" ? "ENFORCED BLOCK" : "WARNING ACTIVE";
  const delivery = deliveryLabel(summary, statusError);
  const activity = activityLabel(summary);
  return {
    badge,
    tone: killSwitchActive || level === "limit" ? TONES.danger : TONES.caution,
    title: alert?.title ?? (killSwitchActive ? "Kill switch active" : "Budget alert active"),
    detail: alert?.message ?? (killSwitchActive ? "Global kill switch is active." : "Budget warning is active."),
    delivery,
    activity,
    chips: [badge, delivery.label, activity.label],
  };
}
