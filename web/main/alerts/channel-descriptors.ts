// The fixed description of each outbound delivery channel: how its row is
// named and grouped, what its destination field looks like, which sender
// secrets it takes, and every text its setup, save and test paths show.
// Web Push is not here: it has its own row and client.
import type { AlertCategory, ChannelKey } from "./notification-prefs";

export type OutboundChannel = Exclude<ChannelKey, "web_push">;

export interface SenderSecretDescriptor {
  key: string;
  label: string;
  optional: boolean;
  // A secret is masked and never shown; a plain value (the ntfy server) is.
  secret: boolean;
  placeholder: string;
}

export interface ChannelDescriptor {
  key: OutboundChannel;
  name: string;
  headerPrefix: string;
  group: "inbox" | "automation" | "carrier";
  testLabel: string;
  cooldownNote: string;
  receipt: boolean;
  // Shown instead of the readiness while the row is unused; null: never quiet.
  quietLabel: string | null;
  // What makes an unused row quiet: no backend configuration, or no saved destination.
  quietWhen: "unconfigured" | "no_destination";
  missingNote: string;
  infrastructureNote: string;
  recipientNote: string;
  setupNote: string;
  quietNote: string;
  secrets: readonly SenderSecretDescriptor[];
  inputType: "email" | "tel" | "url" | "text";
  wide: boolean;
  placeholder: string;
  disabledPlaceholder: string;
  // The preference keys of its switch and its destination.
  enabledField: string;
  destinationField: string;
  // Backend prerequisite names and how they read.
  missingFieldLabels: Readonly<Record<string, string>>;
  destinationMissing: string;
  unavailableLabel: string;
  // Null for email: its configuration text names the missing SMTP parts.
  notConfigured: string | null;
  saved: string;
  cleared: string;
  saveFailed: string;
  blockedOutsideLive: string;
  // The answer flag that counts as success, and the texts when the answer has no detail.
  successFlag: "ok" | "provider_accepted";
  fallbackOk: string;
  fallbackNotOk: string;
  testFailed: string;
}

const DEDUPE_MESSAGES = "warning messages dedupe for 6h, limit messages dedupe for 2h.";

const CARRIER_QUIET = "Carrier messaging is an advanced option that needs a Twilio account on the backend. Desktop alerts and email are the faster paths.";

function accepted(name: string, what = "the request"): string {
  return `${name} accepted ${what} — delivery is not proven until you see it. Enter the 6-digit code below to confirm.`;
}

export const CHANNEL_DESCRIPTORS: Readonly<Record<OutboundChannel, ChannelDescriptor>> = Object.freeze({
  email: {
    key: "email",
    name: "Email",
    headerPrefix: "EMAIL CHANNEL",
    group: "inbox",
    testLabel: "SEND TEST EMAIL",
    cooldownNote: "warning emails dedupe for 6h, limit emails dedupe for 2h.",
    receipt: true,
    quietLabel: null,
    quietWhen: "unconfigured",
    missingNote: "Missing backend SMTP prerequisites",
    infrastructureNote: " the SMTP host, sender address and transport (STARTTLS or TLS) are set in the backend's environment.",
    recipientNote: " the saved destination address below.",
    setupNote: "Save the address that should receive alerts. The backend sends through its configured SMTP server.",
    quietNote: "",
    secrets: [],
    inputType: "email",
    wide: false,
    placeholder: "you@example.com",
    disabledPlaceholder: "Enable email to edit",
    enabledField: "email_enabled",
    destinationField: "email_address",
    missingFieldLabels: { host: "SMTP host", sender: "sender/from address", password: "SMTP password", transport: "transport mode (TLS/SSL)" },
    destinationMissing: "Saved destination email is missing.",
    unavailableLabel: "SMTP UNAVAILABLE",
    notConfigured: null,
    saved: "Destination saved.",
    cleared: "Destination cleared.",
    saveFailed: "Unable to save destination email.",
    blockedOutsideLive: "Email delivery is blocked outside live mode.",
    successFlag: "ok",
    fallbackOk: "Test email delivery verified.",
    fallbackNotOk: "Test email delivery remains unverified.",
    testFailed: "Test email failed.",
  },
  telegram: {
    key: "telegram",
    name: "Telegram",
    headerPrefix: "TELEGRAM CHANNEL",
    group: "inbox",
    testLabel: "SEND TEST TELEGRAM",
    cooldownNote: DEDUPE_MESSAGES,
    receipt: true,
    quietLabel: "BOT SETUP REQUIRED",
    quietWhen: "unconfigured",
    missingNote: "Missing backend Telegram prerequisites",
    infrastructureNote: " your own bot's token, saved once in Sender setup below or set as VEXA_TELEGRAM_BOT_TOKEN on the backend. It is never displayed.",
    recipientNote: " the saved chat id (numeric, or an @name for a channel).",
    setupNote:
      "1. Create a bot with @BotFather and copy its token · 2. Save the token in Sender setup · 3. Message your bot once · 4. Detect or paste your chat id · 5. Send a test · 6. Confirm the 6-digit code. The Bot API accepting a message is not delivery proof.",
    quietNote: "Connect your own Telegram bot to get alerts in a chat. Expand to set it up.",
    secrets: [{ key: "telegram_bot_token", label: "Bot token", optional: false, secret: true, placeholder: "123456:ABC-your-bot-token" }],
    inputType: "text",
    wide: false,
    placeholder: "123456789 or @channel",
    disabledPlaceholder: "Enable Telegram to edit",
    enabledField: "telegram_enabled",
    destinationField: "telegram_chat_id",
    missingFieldLabels: { bot_token: "Telegram bot token (VEXA_TELEGRAM_BOT_TOKEN)", api_base: "Telegram API base" },
    destinationMissing: "Saved Telegram chat id is missing. Message your bot first, then save the chat id.",
    unavailableLabel: "BOT TOKEN UNAVAILABLE",
    notConfigured: "Backend Telegram bot token is not configured.",
    saved: "Chat id saved.",
    cleared: "Chat id cleared.",
    saveFailed: "Unable to save Telegram chat id.",
    blockedOutsideLive: "Telegram delivery is blocked outside live mode.",
    successFlag: "ok",
    fallbackOk: "Bot accepted the request — delivery is not proven until you see it.",
    fallbackNotOk: "Bot accepted the request — delivery is not proven until you see it.",
    testFailed: "Test Telegram message failed.",
  },
  pushover: {
    key: "pushover",
    name: "Pushover",
    headerPrefix: "PUSHOVER CHANNEL",
    group: "inbox",
    testLabel: "SEND TEST PUSHOVER",
    cooldownNote: DEDUPE_MESSAGES,
    receipt: true,
    quietLabel: "PUSHOVER SETUP REQUIRED",
    quietWhen: "unconfigured",
    missingNote: "Missing backend Pushover prerequisites",
    infrastructureNote: " the Pushover application token, saved once in Sender setup below or set as VEXA_PUSHOVER_APP_TOKEN on the backend.",
    recipientNote: " your 30-character Pushover user key.",
    setupNote: "Save the app token once, paste your user key from the Pushover app, send a test and confirm the 6-digit code.",
    quietNote: "Get alerts on your phone through the Pushover app. Expand to set it up.",
    secrets: [{ key: "pushover_app_token", label: "App token", optional: false, secret: true, placeholder: "Pushover application token" }],
    inputType: "text",
    wide: false,
    placeholder: "uQiRzpo4DXghDmr9QzzfQu27cmVRsG",
    disabledPlaceholder: "Enable Pushover to edit",
    enabledField: "pushover_enabled",
    destinationField: "pushover_user_key",
    missingFieldLabels: { app_token: "Pushover app token (VEXA_PUSHOVER_APP_TOKEN)", api_base: "Pushover API base" },
    destinationMissing: "Saved Pushover user key is missing. Paste your user key from the Pushover app.",
    unavailableLabel: "APP TOKEN UNAVAILABLE",
    notConfigured: "Backend Pushover app token is not configured.",
    saved: "User key saved.",
    cleared: "User key cleared.",
    saveFailed: "Unable to save Pushover user key.",
    blockedOutsideLive: "Pushover delivery is blocked outside live mode.",
    successFlag: "provider_accepted",
    fallbackOk: accepted("Pushover"),
    fallbackNotOk: accepted("Pushover"),
    testFailed: "Test Pushover message failed.",
  },
  ntfy: {
    key: "ntfy",
    name: "ntfy",
    headerPrefix: "NTFY CHANNEL",
    group: "inbox",
    testLabel: "SEND TEST NTFY",
    cooldownNote: DEDUPE_MESSAGES,
    receipt: true,
    quietLabel: "NTFY SETUP REQUIRED",
    quietWhen: "no_destination",
    missingNote: "Missing backend ntfy prerequisites",
    infrastructureNote:
      " publishes to the configured ntfy server; an optional auth token is saved once in Sender setup below or set as VEXA_NTFY_AUTH_TOKEN on the backend.",
    recipientNote: " the saved topic. Anyone who knows a topic can read it, so make it long and random.",
    setupNote: "Choose a long, random topic, subscribe to it in the ntfy app on your phone, save it here, send a test and confirm the 6-digit code.",
    quietNote: "Get alerts through an ntfy topic on your phone. Expand to choose one.",
    secrets: [
      { key: "ntfy_auth_token", label: "Auth token", optional: true, secret: true, placeholder: "tk_… (only for protected topics)" },
      { key: "ntfy_server_url", label: "Server URL", optional: true, secret: false, placeholder: "https://ntfy.example.com" },
    ],
    inputType: "text",
    wide: false,
    placeholder: "vexa-alerts-7f3k9q2m8x",
    disabledPlaceholder: "Enable ntfy to edit",
    enabledField: "ntfy_enabled",
    destinationField: "ntfy_topic",
    missingFieldLabels: { server_url: "ntfy server URL (VEXA_NTFY_SERVER_URL)" },
    destinationMissing: "Saved ntfy topic is missing. Choose a private/random topic and subscribe to it on your phone.",
    unavailableLabel: "SERVER UNAVAILABLE",
    notConfigured: "Backend ntfy server URL is not configured.",
    saved: "Topic saved.",
    cleared: "Topic cleared.",
    saveFailed: "Unable to save ntfy topic.",
    blockedOutsideLive: "ntfy delivery is blocked outside live mode.",
    successFlag: "provider_accepted",
    fallbackOk: accepted("ntfy", "the publish"),
    fallbackNotOk: accepted("ntfy", "the publish"),
    testFailed: "Test ntfy message failed.",
  },
  slack: {
    key: "slack",
    name: "Slack",
    headerPrefix: "SLACK CHANNEL",
    group: "automation",
    testLabel: "SEND TEST SLACK",
    cooldownNote: DEDUPE_MESSAGES,
    receipt: true,
    quietLabel: "SLACK SETUP REQUIRED",
    quietWhen: "no_destination",
    missingNote: "Missing Slack webhook prerequisites",
    infrastructureNote: " none beyond the incoming-webhook address: it is both the destination and a bearer secret.",
    recipientNote: " the saved incoming-webhook address. It is stored sealed, masked in status and activity, and never shown in full.",
    setupNote: "Create an incoming webhook for a Slack channel, paste its address, send a test and confirm the 6-digit code.",
    quietNote: "Post alerts to a Slack channel through an incoming webhook. Expand to set it up.",
    secrets: [],
    inputType: "text",
    wide: true,
    placeholder: "https://hooks.slack.com/services/T000/B000/XXXXXXXX",
    disabledPlaceholder: "Enable Slack to edit",
    enabledField: "slack_enabled",
    destinationField: "slack_webhook_url",
    missingFieldLabels: { destination_url: "Slack incoming webhook URL", url_valid: "a valid https webhook URL" },
    destinationMissing: "Paste your Slack incoming webhook URL, then send a test.",
    unavailableLabel: "WEBHOOK URL INVALID",
    notConfigured: "Saved Slack webhook URL is not a valid https webhook.",
    saved: "Slack webhook saved.",
    cleared: "Slack webhook cleared.",
    saveFailed: "Unable to save Slack webhook URL.",
    blockedOutsideLive: "Slack delivery is blocked outside live mode.",
    successFlag: "provider_accepted",
    fallbackOk: accepted("Slack"),
    fallbackNotOk: accepted("Slack"),
    testFailed: "Test Slack message failed.",
  },
  discord: {
    key: "discord",
    name: "Discord",
    headerPrefix: "DISCORD CHANNEL",
    group: "automation",
    testLabel: "SEND TEST DISCORD",
    cooldownNote: DEDUPE_MESSAGES,
    receipt: true,
    quietLabel: "DISCORD SETUP REQUIRED",
    quietWhen: "no_destination",
    missingNote: "Missing Discord webhook prerequisites",
    infrastructureNote: " none beyond the channel webhook address: it is both the destination and a bearer secret.",
    recipientNote: " the saved channel webhook address. It is stored sealed, masked in status and activity, and never shown in full.",
    setupNote: "Create a webhook in the Discord channel's integrations, paste its address, send a test and confirm the 6-digit code.",
    quietNote: "Post alerts to a Discord channel through a webhook. Expand to set it up.",
    secrets: [],
    inputType: "text",
    wide: true,
    placeholder: "https://discord.com/api/webhooks/000000000000/XXXXXXXX",
    disabledPlaceholder: "Enable Discord to edit",
    enabledField: "discord_enabled",
    destinationField: "discord_webhook_url",
    missingFieldLabels: { destination_url: "Discord webhook URL", url_valid: "a valid https webhook URL" },
    destinationMissing: "Paste your Discord webhook URL, then send a test.",
    unavailableLabel: "WEBHOOK URL INVALID",
    notConfigured: "Saved Discord webhook URL is not a valid https webhook.",
    saved: "Discord webhook saved.",
    cleared: "Discord webhook cleared.",
    saveFailed: "Unable to save Discord webhook URL.",
    blockedOutsideLive: "Discord delivery is blocked outside live mode.",
    successFlag: "provider_accepted",
    fallbackOk: accepted("Discord"),
    fallbackNotOk: accepted("Discord"),
    testFailed: "Test Discord message failed.",
  },
  http_webhook: {
    key: "http_webhook",
    name: "Webhook",
    headerPrefix: "WEBHOOK CHANNEL",
    group: "automation",
    testLabel: "SEND TEST WEBHOOK",
    cooldownNote: "warning posts dedupe for 6h, limit posts dedupe for 2h.",
    receipt: false,
    quietLabel: null,
    quietWhen: "unconfigured",
    missingNote: "Missing webhook prerequisites",
    infrastructureNote: "",
    recipientNote:
      " the saved endpoint. It must be https, except loopback and private-network development targets. A 2xx answer proves only that the endpoint accepted the request.",
    setupNote: "Save an endpoint your receiver answers with 2xx, then send a test post.",
    quietNote: "",
    secrets: [],
    inputType: "url",
    wide: true,
    placeholder: "https://example.com/hooks/vexa",
    disabledPlaceholder: "Enable Webhook to edit",
    enabledField: "webhook_enabled",
    destinationField: "webhook_url",
    missingFieldLabels: { destination_url: "destination webhook URL", url_valid: "a valid http(s) webhook URL" },
    destinationMissing: "Destination webhook URL is missing.",
    unavailableLabel: "URL INVALID",
    notConfigured: "Saved webhook URL is not a valid http(s) target.",
    saved: "Webhook URL saved.",
    cleared: "Webhook URL cleared.",
    saveFailed: "Unable to save webhook URL.",
    blockedOutsideLive: "Webhook delivery is blocked outside live mode.",
    successFlag: "ok",
    fallbackOk: "Endpoint acceptance is not consumer processing or user-read proof.",
    fallbackNotOk: "Endpoint acceptance is not consumer processing or user-read proof.",
    testFailed: "Test webhook post failed.",
  },
  sms: {
    key: "sms",
    name: "SMS",
    headerPrefix: "SMS CHANNEL",
    group: "carrier",
    testLabel: "SEND TEST SMS",
    cooldownNote: "warning SMS dedupe for 6h, limit SMS dedupe for 2h.",
    receipt: false,
    quietLabel: "CARRIER SETUP REQUIRED",
    quietWhen: "unconfigured",
    missingNote: "Missing backend SMS prerequisites",
    infrastructureNote: " the Twilio account SID, auth token and sender number are set in the backend's environment.",
    recipientNote: " the saved phone number in international form.",
    setupNote: "Configure Twilio on the backend, save a phone number in international form, then send a test.",
    quietNote: CARRIER_QUIET,
    secrets: [],
    inputType: "tel",
    wide: false,
    placeholder: "+15551234567",
    disabledPlaceholder: "Enable SMS to edit",
    enabledField: "sms_enabled",
    destinationField: "sms_number",
    missingFieldLabels: {
      account_sid: "Twilio account SID",
      auth_token: "Twilio auth token",
      sender: "Twilio from number",
      api_base: "Twilio API base",
    },
    destinationMissing: "Destination phone number is missing.",
    unavailableLabel: "SMS UNAVAILABLE",
    notConfigured: "Backend SMS provider is not configured.",
    saved: "Phone number saved.",
    cleared: "Phone number cleared.",
    saveFailed: "Unable to save destination phone number.",
    blockedOutsideLive: "SMS delivery is blocked outside live mode.",
    successFlag: "ok",
    fallbackOk: "Test SMS delivery verified.",
    fallbackNotOk: "Test SMS delivery remains unverified.",
    testFailed: "Test SMS failed.",
  },
  whatsapp: {
    key: "whatsapp",
    name: "WhatsApp",
    headerPrefix: "WHATSAPP CHANNEL",
    group: "carrier",
    testLabel: "SEND TEST WHATSAPP",
    cooldownNote: "warning WhatsApp dedupe for 6h, limit WhatsApp dedupe for 2h.",
    receipt: false,
    quietLabel: "CARRIER SETUP REQUIRED",
    quietWhen: "unconfigured",
    missingNote: "Missing backend WhatsApp prerequisites",
    infrastructureNote: " the Twilio account SID, auth token and WhatsApp sender are set in the backend's environment.",
    recipientNote: ' the saved recipient, written "whatsapp:+" followed by the international number.',
    setupNote: "Configure Twilio WhatsApp on the backend, save a recipient as whatsapp:+ and the number, then send a test.",
    quietNote: CARRIER_QUIET,
    secrets: [],
    inputType: "text",
    wide: false,
    placeholder: "whatsapp:+15551234567",
    disabledPlaceholder: "Enable WhatsApp to edit",
    enabledField: "whatsapp_enabled",
    destinationField: "whatsapp_recipient",
    missingFieldLabels: {
      account_sid: "Twilio account SID",
      auth_token: "Twilio auth token",
      sender: "Twilio WhatsApp sender",
      api_base: "Twilio API base",
    },
    destinationMissing: "Destination WhatsApp recipient is missing.",
    unavailableLabel: "WHATSAPP UNAVAILABLE",
    notConfigured: "Backend WhatsApp provider is not configured.",
    saved: "WhatsApp recipient saved.",
    cleared: "WhatsApp recipient cleared.",
    saveFailed: "Unable to save WhatsApp recipient.",
    blockedOutsideLive: "WhatsApp delivery is blocked outside live mode.",
    successFlag: "ok",
    fallbackOk: "Test WhatsApp delivery verified.",
    fallbackNotOk: "Test WhatsApp delivery remains unverified.",
    testFailed: "Test WhatsApp failed.",
  },
});

// The rows of the Alerts view in their order.
export const OUTBOUND_CHANNELS: readonly OutboundChannel[] = Object.freeze([
  "email",
  "telegram",
  "pushover",
  "ntfy",
  "slack",
  "discord",
  "http_webhook",
  "sms",
  "whatsapp",
]);

export const WEBHOOK_SIGNED_NOTE = "Posts signed JSON (HMAC-SHA256 via VEXA_WEBHOOK_SECRET, X-Vexa-Signature + X-Vexa-Timestamp headers) to your endpoint.";
export const WEBHOOK_UNSIGNED_NOTE = "Posts unsigned JSON to your endpoint. Set VEXA_WEBHOOK_SECRET on the backend to add HMAC-SHA256 signing headers.";

export const DEFAULT_NTFY_SERVER = "https://ntfy.sh";

export interface CategoryDescriptor {
  key: AlertCategory;
  short: string;
  colour: string;
  hint: string;
}

export const CATEGORY_DESCRIPTORS: readonly CategoryDescriptor[] = Object.freeze([
  { key: "warning", short: "WARN", colour: "#F59E0B", hint: "Route warning alerts (spend approaching your threshold) to this channel." },
  { key: "limit", short: "LIMIT", colour: "#F87171", hint: "Route limit alerts (a spend/usage threshold was reached) to this channel." },
  {
    key: "enforcement",
    short: "ENFORCE",
    colour: "#C4B5FD",
    hint: "Route enforcement alerts (a protective block fired — enforced budget block or kill switch) to this channel.",
  },
]);
