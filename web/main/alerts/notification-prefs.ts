// The notification part of the settings record: the preferences every alert
// reads (master switch, in-app banners, safe content toggles, the ten
// delivery channels) with their defaults, and their normalisation. Older
// readers still look at the flat per-channel keys, so those are kept in step
// with the channel entries.
import { type JsonObject as Row, objectOrNull } from "../../runtime/json";
export type AlertCategory = "warning" | "limit" | "enforcement";
export const ALERT_CATEGORIES: readonly AlertCategory[] = Object.freeze(["warning", "limit", "enforcement"]);

export interface ChannelPrefs {
  enabled: boolean;
  recipient: string;
  severities: AlertCategory[];
  [extra: string]: unknown;
}

export interface NotificationContentPrefs {
  include_amount: boolean;
  include_scope: boolean;
  include_reset: boolean;
  include_link: boolean;
  privacy_mode: boolean;
}

export type ChannelKey = "email" | "sms" | "whatsapp" | "telegram" | "http_webhook" | "web_push" | "pushover" | "ntfy" | "slack" | "discord";

export interface WarningNotificationSettings {
  master_enabled: boolean;
  in_app: boolean;
  content: NotificationContentPrefs;
  channels: Record<string, ChannelPrefs>;
  [flat: string]: unknown;
}

// Channel key, flat enabled key, flat recipient key (null: no recipient).
export const CHANNEL_KEYS: ReadonlyArray<readonly [ChannelKey, string, string | null]> = Object.freeze([
  ["email", "email_enabled", "email_address"],
  ["sms", "sms_enabled", "sms_number"],
  ["whatsapp", "whatsapp_enabled", "whatsapp_recipient"],
  ["telegram", "telegram_enabled", "telegram_chat_id"],
  ["http_webhook", "webhook_enabled", "webhook_url"],
  ["web_push", "web_push_enabled", null],
  ["pushover", "pushover_enabled", "pushover_user_key"],
  ["ntfy", "ntfy_enabled", "ntfy_topic"],
  ["slack", "slack_enabled", "slack_webhook_url"],
  ["discord", "discord_enabled", "discord_webhook_url"],
]);

export const CHANNEL_ORDER: readonly ChannelKey[] = Object.freeze(CHANNEL_KEYS.map(([key]) => key));

export const CONTENT_DEFAULTS: Readonly<NotificationContentPrefs> = Object.freeze({
  include_amount: false,
  include_scope: false,
  include_reset: true,
  include_link: true,
  privacy_mode: false,
});

export const CONTENT_LABELS: Readonly<Record<keyof NotificationContentPrefs, string>> = Object.freeze({
  include_amount: "Include spend amount",
  include_scope: "Include provider/model scope",
  include_reset: "Include projected reset",
  include_link: "Include open-Vexa pointer",
  privacy_mode: "Privacy mode (never include amounts or scope)",
});

export function normalizeSeverities(value: unknown): AlertCategory[] {
  if (!Array.isArray(value)) return [...ALERT_CATEGORIES];
  const given = new Set(value.map((v) => (typeof v === "string" ? v.trim().toLowerCase() : "")));
  return ALERT_CATEGORIES.filter((c) => given.has(c));
}

export function normalizeContent(value: unknown): NotificationContentPrefs {
  const given = objectOrNull(value) ?? {};
  const out = { ...CONTENT_DEFAULTS };
  for (const key of Object.keys(CONTENT_DEFAULTS) as Array<keyof NotificationContentPrefs>) {
    if (given[key] !== undefined && given[key] !== null) out[key] = Boolean(given[key]);
  }
  return out;
}

function recipientText(value: unknown): string {
  return typeof value === "string" ? value.trim() : value === undefined || value === null ? "" : String(value).trim();
}

export function normalizeNotificationSettings(value: unknown): WarningNotificationSettings {
  const given = objectOrNull(value) ?? {};
  const givenChannels = objectOrNull(given.channels) ?? {};
  const channels: Record<string, ChannelPrefs> = {};
  const flat: Row = {};
  for (const [key, enabledKey, recipientKey] of CHANNEL_KEYS) {
    const entry = objectOrNull(givenChannels[key]);
    const enabledSource = entry && entry.enabled !== undefined ? entry.enabled : given[enabledKey];
    const recipientSource = entry && entry.recipient !== undefined ? entry.recipient : recipientKey ? given[recipientKey] : "";
    const enabled = enabledSource === undefined || enabledSource === null ? false : Boolean(enabledSource);
    const recipient = recipientKey ? recipientText(recipientSource) : "";
    channels[key] = { ...(entry ?? {}), enabled, recipient, severities: normalizeSeverities(entry?.severities) };
    flat[enabledKey] = enabled;
    if (recipientKey) flat[recipientKey] = recipient;
  }
  // Entries for channels this page does not know are kept as given.
  for (const [key, entry] of Object.entries(givenChannels)) if (!(key in channels)) channels[key] = entry as ChannelPrefs;
  return {
    ...given,
    ...flat,
    master_enabled: given.master_enabled === undefined || given.master_enabled === null ? true : Boolean(given.master_enabled),
    in_app: given.in_app === undefined || given.in_app === null ? true : Boolean(given.in_app),
    content: normalizeContent(given.content),
    channels,
  };
}
