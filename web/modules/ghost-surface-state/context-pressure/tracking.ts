// The backend's monitored-page tracking snapshot: which chat page is
// selected, how certain that is, and the identity and thread keys built
// from it.
import { normalizeProvider } from "./ceilings";
import { firstText, numberOf, objectOf, textOf, type Json } from "./values";

export type TrackingState = "SELECTED" | "PERSISTED" | "AMBIGUOUS" | "PINNED_STALE" | "PINNED_UNAVAILABLE" | "UNAVAILABLE";
export type TrackingPosture = "HEALTHY" | "WATCH" | "DANGER" | "UNKNOWN";

const STATES: readonly TrackingState[] = ["SELECTED", "PERSISTED", "AMBIGUOUS", "PINNED_STALE", "PINNED_UNAVAILABLE", "UNAVAILABLE"];
const POSTURES: readonly TrackingPosture[] = ["HEALTHY", "WATCH", "DANGER", "UNKNOWN"];

export type TargetType = "conversation" | "page_id" | "path" | "title" | "unknown";

export interface MonitoredPageIdentity {
  key: string;
  provider: string;
  host: string;
  conversation_id: string;
  page_id: string;
  path: string;
  title: string;
  target_type: TargetType;
  has_identity: boolean;
}

// The selected page: `page`, else `monitored_page`, else the snapshot itself.
export function trackedPage(tracking: unknown): Json | null {
  const src = objectOf(tracking);
  if (!src) return null;
  return objectOf(src.page) ?? objectOf(src.monitored_page) ?? src;
}

export function trackingStateOf(tracking: unknown): TrackingState {
  const src = objectOf(tracking);
  const page = trackedPage(tracking);
  const text = (textOf(src?.state) || textOf(page?.state)).toUpperCase();
  return (STATES as readonly string[]).includes(text) ? (text as TrackingState) : "UNAVAILABLE";
}

export function trackingPostureOf(tracking: unknown): TrackingPosture {
  const src = objectOf(tracking);
  const page = trackedPage(tracking);
  const text = (textOf(src?.posture) || textOf(page?.posture)).toUpperCase();
  return (POSTURES as readonly string[]).includes(text) ? (text as TrackingPosture) : "UNKNOWN";
}

export function trackingStale(tracking: unknown): boolean {
  return objectOf(tracking)?.stale === true || trackedPage(tracking)?.stale === true;
}

// The conversation id a chat page's path carries after "/c/".
export function conversationIdFromPath(path: string): string {
  const match = /\/c\/([^/?#]+)/.exec(path);
  return match ? match[1] : "";
}

export const pageHost = (page: Json | null) => firstText(page, ["url_host", "host"]);
export const pagePath = (page: Json | null) => firstText(page, ["url_path_head", "url_path", "path"]);
export const pagePageId = (page: Json | null) => firstText(page, ["selected_page_id", "page_id", "id"]);
export const pageTitle = (page: Json | null) => firstText(page, ["title_trunc", "title"]);

export function pageConversationId(page: Json | null): string {
  return firstText(page, ["conversation_id", "conversationId"]) || conversationIdFromPath(pagePath(page));
}

export function observationConversationId(observation: Json | null): string {
  return firstText(observation, ["conversationId", "conversation_id"]);
}

export function pageIdentity(tracking: unknown, observation: Json | null): MonitoredPageIdentity {
  const src = objectOf(tracking);
  const page = trackedPage(tracking);
  const provider = normalizeProvider(textOf(observation?.provider) || textOf(src?.provider) || textOf(page?.provider));
  const host = pageHost(page);
  const conversation = observationConversationId(observation) || pageConversationId(page);
  const pageId = pagePageId(page);
  const path = pagePath(page);
  const title = pageTitle(page);
  const targets: [TargetType, string][] = [
    ["conversation", conversation],
    ["page_id", pageId],
    ["path", path],
    ["title", title],
  ];
  const target = targets.find(([, value]) => value !== "");
  return {
    key: target ? [provider, host, target[0], target[1]].join("|") : "",
    provider,
    host,
    conversation_id: conversation,
    page_id: pageId,
    path,
    title,
    target_type: target ? target[0] : "unknown",
    has_identity: target !== undefined,
  };
}

function threadKeyOf(provider: string, host: string, conversation: string): string | null {
  const p = normalizeProvider(provider);
  if (p === "unknown" || p === "unavailable" || host === "" || conversation === "") return null;
  return [p, host.toLowerCase(), "conversation", conversation.toLowerCase()].join("|");
}

// The key a thread floor is stored under; none without provider, host and
// conversation id.
export function threadKeyOfTracking(tracking: unknown): string | null {
  const src = objectOf(tracking);
  const page = trackedPage(tracking);
  return threadKeyOf(textOf(page?.provider) || textOf(src?.provider), pageHost(page), pageConversationId(page));
}

export function threadKeyOfIdentity(identity: MonitoredPageIdentity): string | null {
  return threadKeyOf(identity.provider, identity.host, identity.conversation_id);
}

export interface PinFields {
  pin_target_identity: string | null;
  pin_state: string;
  pinned_active: boolean;
  pinned_away: boolean;
  pinned_away_behavior: "do_not_silently_switch" | "none";
  pin_remembered: boolean;
  pin_expires_in_seconds: number | null;
  pin_released_reason: string;
}

function pinTargetOf(pin: Json | null): string | null {
  if (!pin) return null;
  for (const key of ["targetIdentity", "target_identity", "identity"]) {
    const value = pin[key];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
    const nested = textOf(objectOf(value)?.key);
    if (nested !== "") return nested;
  }
  return null;
}

export function pinFields(pinInput: unknown, tracking: unknown, identityKey: string): PinFields {
  const pin = objectOf(pinInput);
  const page = trackedPage(tracking);
  const target = pinTargetOf(pin);
  const active = pin !== null && (pin.active === true || pin.pinned === true);
  const pinState = firstText(page, ["pin_state", "pinState"]);
  const pinnedAway = active && target !== null && target !== identityKey;
  const pinnedActive = (active && target !== null && target === identityKey) || (!pinnedAway && (page?.pinned === true || pinState !== ""));
  return {
    pin_target_identity: target,
    pin_state: pinState,
    pinned_active: pinnedActive,
    pinned_away: pinnedAway,
    pinned_away_behavior: pinnedAway ? "do_not_silently_switch" : "none",
    pin_remembered: page?.pin_remembered === true,
    pin_expires_in_seconds: numberOf(page?.pin_expires_in_seconds),
    pin_released_reason: textOf(objectOf(page?.pin_released)?.reason),
  };
}

export function pinLabel(pinnedActive: boolean, state: TrackingState): string | null {
  if (!pinnedActive) return null;
  if (state === "PINNED_STALE") return "PIN STALE";
  if (state === "PINNED_UNAVAILABLE") return "PIN MISSING";
  return "PINNED";
}
