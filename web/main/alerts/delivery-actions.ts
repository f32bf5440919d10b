// The main window's actions on alert delivery: preference writes (master
// switch, content toggles, routes, destinations), test sends, receipt
// confirmation, Telegram chat-id detection and the sender secrets. Demo
// modes refuse every send and secret change before any request is made.
// Each action answers with a note for its own state record and never throws.
import { answerBody, type ApiClient, reached } from "../../runtime/api/client";
import {
  clearNotificationSecret,
  detectTelegramChatId as detectChatIds,
  saveNotificationSecret,
  sendTestNotification,
  verifyNotificationReceipt,
} from "../../runtime/api/notifications";
import { CHANNEL_DESCRIPTORS, type OutboundChannel } from "./channel-descriptors";
import { objectOrNull as record } from "../../runtime/json";
import { text, type Row } from "./delivery-status";
import {
  ALERT_CATEGORIES,
  CHANNEL_KEYS,
  normalizeContent,
  normalizeNotificationSettings,
  normalizeSeverities,
  type AlertCategory,
  type NotificationContentPrefs,
  type WarningNotificationSettings,
} from "./notification-prefs";

export type NoteTone = "success" | "warning";

export interface ActionNote {
  tone: NoteTone;
  message: string;
}

export const NOTE_COLOURS: Readonly<Record<NoteTone, string>> = Object.freeze({ success: "#6EE7B7", warning: "#FCD34D" });

const ok = (message: string): ActionNote => ({ tone: "success", message });
const warn = (message: string): ActionNote => ({ tone: "warning", message });

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

// A partial preference change; channels entries may carry enabled, recipient and severities.
export type PreferencePatch = Partial<Omit<WarningNotificationSettings, "channels" | "content">> & {
  channels?: Record<string, Partial<{ enabled: boolean; recipient: string; severities: AlertCategory[] }>>;
  content?: Partial<NotificationContentPrefs>;
};

// The whole preference record after a change: each channel's fields come from
// the change's channel entry, else its flat key, else what is saved now.
export function buildWarningNotificationPayload(current: WarningNotificationSettings, patch: PreferencePatch): WarningNotificationSettings {
  const given = patch as Row;
  const givenChannels = record(patch.channels) ?? {};
  const channels: Row = { ...current.channels };
  for (const [key, enabledKey, recipientKey] of CHANNEL_KEYS) {
    const now = current.channels[key];
    const change = record(givenChannels[key]) ?? {};
    const pick = (field: string, flat: string | null) =>
      change[field] !== undefined ? change[field] : flat && given[flat] !== undefined ? given[flat] : now?.[field];
    channels[key] = {
      ...now,
      ...change,
      enabled: pick("enabled", enabledKey),
      recipient: recipientKey ? pick("recipient", recipientKey) : "",
      severities: normalizeSeverities(change.severities !== undefined ? change.severities : now?.severities),
    };
  }
  for (const [key, entry] of Object.entries(givenChannels)) if (!(key in channels)) channels[key] = entry;
  const { channels: _c, content, ...rest } = patch;
  return normalizeNotificationSettings({
    ...current,
    ...rest,
    master_enabled: patch.master_enabled ?? current.master_enabled ?? true,
    in_app: patch.in_app ?? current.in_app ?? true,
    content: normalizeContent({ ...current.content, ...(content ?? {}) }),
    channels,
  });
}

// The routes after toggling one category, kept in canonical order.
export function toggledRoutes(current: readonly AlertCategory[], category: AlertCategory): AlertCategory[] {
  const next = current.includes(category) ? current.filter((c) => c !== category) : [...current, category];
  return ALERT_CATEGORIES.filter((c) => next.includes(c));
}

// The drafts after the saved destinations were read again: a draft whose
// saved value changed follows it, the others stay as typed. Returns the
// drafts and the saved values to compare against next time.
export function followSavedDestinations(
  drafts: Readonly<Record<string, string>>,
  lastSaved: Readonly<Record<string, string>>,
  saved: Readonly<Record<string, string>>,
): { drafts: Record<string, string>; lastSaved: Record<string, string> } {
  const next = { ...drafts };
  for (const [channel, value] of Object.entries(saved)) if (lastSaved[channel] !== value) next[channel] = value;
  return { drafts: next, lastSaved: { ...saved } };
}

// Only digits, at most six.
export function receiptCodeDraft(value: string): string {
  return value.replace(/\D/g, "").slice(0, 6);
}

export interface DeliveryActionDeps {
  appMode: string;
  client: ApiClient;
  prefs(): WarningNotificationSettings;
  updateSetting(key: string, value: unknown): Promise<boolean>;
  reloadStatus(): Promise<unknown>;
  reloadSecrets(): Promise<unknown>;
}

export interface TelegramCandidate {
  chat_id: string;
  label: string;
  type: string;
}

export interface DetectResult extends ActionNote {
  candidates: TelegramCandidate[];
}

export function candidateLabel(c: TelegramCandidate): string {
  return `${c.label ? `${c.label} · ` : ""}${c.chat_id}${c.type && c.type !== "private" ? ` (${c.type})` : ""}`;
}

function candidates(value: unknown): TelegramCandidate[] {
  const out: TelegramCandidate[] = [];
  for (const item of Array.isArray(value) ? value : []) {
    const c = record(item);
    const id = c ? String(c.chat_id ?? c.id ?? "").trim() : "";
    if (c && id) out.push({ chat_id: id, label: text(c.label ?? c.title ?? c.username), type: text(c.type) });
  }
  return out;
}

const SECRETS_LIVE_ONLY = "Sender setup is live-mode only — demo modes never touch real sender credentials.";
export const SECRET_SAVED_TEXT = "Saved to Vexa's sealed secret store on this computer. It is never shown again — replace or clear it any time.";

export function deliveryActions(deps: DeliveryActionDeps) {
  const live = deps.appMode === "live";
  const write = (patch: PreferencePatch) => deps.updateSetting("warning_notifications", buildWarningNotificationPayload(deps.prefs(), patch));
  const reload = () => deps.reloadStatus().catch(() => null);

  // Saves a destination; null when nothing changed (no request is made).
  async function commitDestination(channel: OutboundChannel, draft: string): Promise<ActionNote | null> {
    const d = CHANNEL_DESCRIPTORS[channel];
    const value = draft.trim();
    const saved = (deps.prefs().channels[channel]?.recipient ?? "").trim();
    if (value === saved) return null;
    try {
      if (!(await write({ [d.destinationField]: value }))) return warn(d.saveFailed);
    } catch {
      return warn(d.saveFailed);
    }
    await reload();
    return ok(value === "" ? d.cleared : d.saved);
  }

  // Master switch, content toggles and routes change only in Live.
  async function toggleMaster(): Promise<boolean> {
    if (!live) return false;
    return write({ master_enabled: !deps.prefs().master_enabled });
  }

  async function toggleContent(key: keyof NotificationContentPrefs): Promise<boolean> {
    if (!live) return false;
    return write({ content: { [key]: !deps.prefs().content[key] } });
  }

  async function toggleRoute(channel: string, category: AlertCategory): Promise<boolean> {
    if (!live) return false;
    const current = deps.prefs().channels[channel]?.severities ?? [...ALERT_CATEGORIES];
    return write({ channels: { [channel]: { severities: toggledRoutes(current, category) } } });
  }

  // The in-app banners are the page's own; demo modes change their local copy.
  async function toggleInApp(): Promise<boolean> {
    return write({ in_app: !deps.prefs().in_app });
  }

  // The row's switch: writes the channel's enabled flag (in demo modes the page's own copy only).
  async function toggleEnabled(channel: OutboundChannel): Promise<boolean> {
    return write({ channels: { [channel]: { enabled: !deps.prefs().channels[channel]?.enabled } } });
  }

  async function sendTest(channel: OutboundChannel): Promise<ActionNote> {
    const d = CHANNEL_DESCRIPTORS[channel];
    if (!live) return warn(d.blockedOutsideLive);
    if (deps.prefs().master_enabled !== true) return warn("Alerts are off — test sends are paused with the master switch.");
    try {
      const answer = reached(await sendTestNotification(deps.client, channel === "email" ? undefined : channel));
      const body = record(answerBody(answer));
      if (!answer.ok && text(body?.detail)) throw new Error(text(body?.detail));
      const delivery = record(record(body?.deliveries)?.[channel]) ?? {};
      const success = delivery[d.successFlag] === true;
      const detail = text(delivery.detail);
      return { tone: success ? "success" : "warning", message: detail || (success ? d.fallbackOk : d.fallbackNotOk) };
    } catch (error) {
      return warn(errorText(error, d.testFailed));
    } finally {
      await reload();
    }
  }

  async function verifyReceipt(channel: OutboundChannel, code: string): Promise<ActionNote & { confirmed: boolean }> {
    if (!live) return { ...warn("Receipt verification is live-mode only."), confirmed: false };
    if (!/^\d{6}$/.test(code)) return { ...warn("Enter the 6-digit code shown on your device."), confirmed: false };
    try {
      const answer = reached(await verifyNotificationReceipt(deps.client, channel, code));
      const body = record(answerBody(answer)) ?? {};
      if (answer.ok && body.ok === true) {
        return {
          ...ok("Receipt confirmed — you verified you saw it on your device. Not provider delivery or read proof."),
          confirmed: true,
        };
      }
      // A refusal (a demo mode's 403) says why in its detail.
      if (!answer.ok && text(body.detail)) return { ...warn(text(body.detail)), confirmed: false };
      const reason = text(body.reason);
      const why =
        reason === "code_mismatch"
          ? "That code doesn't match the latest test. Check the message on your device."
          : reason === "no_pending_test"
            ? "Send a test first, then enter the code you receive."
            : "Could not verify the receipt code.";
      return { ...warn(why), confirmed: false };
    } catch (error) {
      return { ...warn(errorText(error, "Receipt verification failed.")), confirmed: false };
    } finally {
      await reload();
    }
  }

  async function detectTelegramChatId(): Promise<DetectResult> {
    if (!live) return { ...warn("Chat id detection is live-mode only."), candidates: [] };
    try {
      const answer = reached(await detectChatIds(deps.client));
      const body = record(answerBody(answer)) ?? {};
      if (!answer.ok) throw new Error(text(body.detail) || `Chat id detection failed (${answer.status}).`);
      const found = candidates(body.candidates);
      const detail = text(body.detail);
      return found.length > 0
        ? { ...ok(detail || "Chat id candidates found."), candidates: found }
        : { ...warn(detail || "No chat id candidates found."), candidates: [] };
    } catch (error) {
      return { ...warn(errorText(error, "Chat id detection failed.")), candidates: [] };
    }
  }

  async function secretAction(run: () => Promise<ActionNote>, fallback: string): Promise<ActionNote> {
    try {
      return await run();
    } catch (error) {
      return warn(errorText(error, fallback));
    } finally {
      await deps.reloadSecrets().catch(() => null);
      await reload();
    }
  }

  async function saveSecret(name: string, draft: string): Promise<ActionNote & { saved: boolean }> {
    if (!live) return { ...warn(SECRETS_LIVE_ONLY), saved: false };
    if (draft.trim() === "") return { ...warn("Paste a value first."), saved: false };
    let saved = false;
    const note = await secretAction(async () => {
      const answer = reached(await saveNotificationSecret(deps.client, name, draft.trim()));
      const body = record(answerBody(answer)) ?? {};
      if (answer.ok && body.ok === true) {
        saved = true;
        return ok(SECRET_SAVED_TEXT);
      }
      return warn(text(body.detail) || `Save failed (${answer.status}).`);
    }, "Save failed.");
    return { ...note, saved };
  }

  async function clearSecret(name: string): Promise<ActionNote> {
    if (!live) return warn(SECRETS_LIVE_ONLY);
    return secretAction(async () => {
      const answer = reached(await clearNotificationSecret(deps.client, name));
      const body = record(answerBody(answer)) ?? {};
      if (answer.ok && body.ok === true) {
        return ok(
          record(body.secret)?.source === "env" ? "Saved value cleared. A backend environment value is still set and now applies." : "Saved value cleared.",
        );
      }
      return warn(text(body.detail) || `Clear failed (${answer.status}).`);
    }, "Clear failed.");
  }

  return {
    commitDestination,
    toggleMaster,
    toggleContent,
    toggleInApp,
    toggleRoute,
    toggleEnabled,
    sendTest,
    verifyReceipt,
    detectTelegramChatId,
    saveSecret,
    clearSecret,
  };
}

export type DeliveryActions = ReturnType<typeof deliveryActions>;
