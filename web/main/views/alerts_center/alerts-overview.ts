// The facts the Alerts view states across its rows: the status tiles, the
// destination facts, the activity lines and the Web Push facts. Each one says
// only what the backend's status and this runtime prove.

export interface Tile {
  label: string;
  value: string;
  tone: string;
  detail: string;
}

const GREEN = "#6EE7B7";
const AMBER = "#FCD34D";
const VIOLET = "#C4B5FD";
const GREY = "#94A3B8";

export function activeChannelsTile(channels: Record<OutboundChannel, ChannelState>, readyCount: number): Tile {
  const names = OUTBOUND_CHANNELS.filter((c) => channels[c].effectiveEnabled && channels[c].ready).map((c) => CHANNEL_DESCRIPTORS[c].name);
  return {
    label: "ACTIVE CHANNELS",
    value: names.length > 0 ? names.join(", ") : "NONE",
    tone: names.length > 0 ? GREEN : AMBER,
    detail: `${readyCount} ready for Live requests`,
  };
}

export function receiptHistoryTile(receiptSummaries: Record<string, string>): Tile {
  const names = OUTBOUND_CHANNELS.filter((c) => CHANNEL_DESCRIPTORS[c].receipt && receiptSummaries[c]).map((c) => CHANNEL_DESCRIPTORS[c].name);
  return {
    label: "RECEIPT CONFIRMED · HISTORY",
    value: names.length > 0 ? names.join(", ") : "NONE",
    tone: names.length > 0 ? GREEN : GREY,
    detail: "Past user confirmation; not current readiness or provider proof",
  };
}

// Which categories reach at least one enabled row.
export function routeCoverageTile(rows: ReadonlyArray<{ enabled: boolean; routes: readonly string[] }>): Tile {
  const covered = (category: string) => rows.some((r) => r.enabled && r.routes.includes(category));
  const parts = [
    ["Warning", "warning"],
    ["Limit", "limit"],
    ["Enforcement", "enforcement"],
  ].map(([label, key]) => `${label} ${covered(key) ? "ON" : "OFF"}`);
  return { label: "ROUTE COVERAGE", value: "Warning / Limit / Enforcement", tone: VIOLET, detail: parts.join(" / ") };
}

export function nextActionTile(checklist: readonly ChecklistItem[]): Tile {
  const open = checklist.find((item) => item.state !== "done");
  return open
    ? { label: "NEXT ACTION", value: open.title, tone: open.tone, detail: open.detail }
    : { label: "NEXT ACTION", value: "READY", tone: GREEN, detail: "No missing setup action detected" };
}

export function liveScopeFact(appMode: string): Tile {
  return appMode === "live"
    ? { label: "LIVE SCOPE", value: "LIVE DELIVERY PATH", tone: GREEN, detail: "Outbound sends can be truthful here if a real channel is armed." }
    : {
        label: "LIVE SCOPE",
        value: `${appMode.toUpperCase()} QUARANTINED`,
        tone: VIOLET,
        detail: "Showcase and Sandbox keep outbound delivery inert even if preferences exist.",
      };
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function coverageFact(counts: { ready: number; enabled: number; blocked: number; activeCooldowns: number }): Tile {
  const detail =
    counts.blocked > 0
      ? `${plural(counts.blocked, "enabled channel")} still blocked by setup prerequisites.`
      : counts.activeCooldowns > 0
        ? `${plural(counts.activeCooldowns, "cooldown")} active from recent sends.`
        : "No hidden blend: readiness only counts real live-capable channels.";
  return { label: "CHANNEL COVERAGE", value: `${counts.ready} ready / ${counts.enabled} enabled`, tone: counts.ready > 0 ? GREEN : AMBER, detail };
}

export function lastActivityFact(activity: Row | null, summary: string): Tile & { eventDetail: string } {
  if (!activity) return { label: "LAST DELIVERY ACTIVITY", value: "NO EVENTS", tone: GREY, detail: summary, eventDetail: "" };
  const channel = text(activity.channel) || "unknown";
  const kind = text(activity.kind) || "event";
  return {
    label: "LAST DELIVERY ACTIVITY",
    value: `${channel} · ${kind}`.toUpperCase(),
    tone: kind === "failure" ? "#FCA5A5" : kind === "sent" ? GREEN : AMBER,
    detail: summary,
    eventDetail: text(activity.detail),
  };
}

// "SENT · Dec 27 · 2:30 AM · test_warning_email · detail"
export function attemptLine(event: Row): string {
  const detail = text(event.detail);
  return `${eventSummary(event)} · ${text(event.event_type)}${detail ? ` · ${detail}` : ""}`;
}

export function activityLine(event: Row): string {
  return `${text(event.channel).toUpperCase()} · ${attemptLine(event)}`;
}

export function activeCooldownsText(cooldowns: readonly Row[]): string {
  return cooldowns
    .map((c) => {
      const minutes = Number(c.remaining_minutes ?? c.minutes_remaining);
      return `${text(c.event_type)} (${Number.isFinite(minutes) ? Math.ceil(minutes) : "?"}m)`;
    })
    .join(" · ");
}

// ---- Web Push facts ---------------------------------------------------------

export function backendPushLine(channel: Row | null): string {
  const d = record(channel?.diagnostics) ?? {};
  const count = Number(channel?.subscription_count ?? d.subscription_count ?? 0) || 0;
  if (d.vapid_keys_present && d.send_library_present) return `configured (VAPID keys + send library) · ${count} subscription(s) saved.`;
  if (d.vapid_keys_present) return "VAPID keys are set, but the backend's push send library is not installed, so nothing can send yet.";
  return "not set (VEXA_WEB_PUSH_VAPID_PUBLIC_KEY / VEXA_WEB_PUSH_VAPID_PRIVATE_KEY).";
}

export interface RuntimeFacts {
  serviceWorker: boolean;
  pushManager: boolean;
  secureContext: boolean;
  permission: string;
}

export function runtimeLine(r: RuntimeFacts): string {
  const av = (v: boolean) => (v ? "available" : "unavailable");
  return `service worker ${av(r.serviceWorker)} · push API ${av(r.pushManager)} · secure context ${r.secureContext ? "yes" : "no"} · notification permission ${r.permission}. These are capability facts about this window only.`;
}

export function endpointCheckLine(fingerprint: string, host: string, channel: Row | null, keyMatches: boolean): string {
  const prints = list(record(channel?.diagnostics)?.accepted_endpoint_fingerprints).filter((p): p is string => typeof p === "string" && p !== "");
  return `browser ${fingerprint || "none"}${host ? ` (${host})` : ""} · backend ${prints.length > 0 ? prints.join(", ") : "none"}. VAPID key ${keyMatches ? "current" : "stale — resubscribe this browser"}. Fingerprints are hashes only; matching values mean this browser is the saved target.`;
}

export function doctorLine(doctor: Row | null): string {
  const d = doctor ?? {};
  const script = text(d.activeScriptUrl).split("/").pop() ?? "";
  const parse = d.lastParseOk === true ? "ok" : text(d.lastParseError) ? `failed (${text(d.lastParseError)})` : "not observed";
  const show = d.lastShowOk === true ? "ok" : text(d.lastShowError) || "not observed";
  const shape = list(d.lastPayloadShape).filter((k): k is string => typeof k === "string");
  return `SW ${text(d.version) || "not reported"} · ${script}. Last real push event ${text(d.lastPushEventAt) || "none"} · payload ${text(d.lastPayloadType) || "none"} · parse ${parse} · show attempted ${d.lastShowAttempted === true ? "yes" : "no"} · show result ${show}${shape.length > 0 ? ` · last payload shape ${shape.join(", ")}` : ""}.`;
}

// ---- sender secrets --------------------------------------------------------

export interface SecretView {
  badge: string;
  tone: string;
  saved: boolean;
  configured: boolean;
  fingerprint: string;
  value: string;
}

// One secret's state from the service's secret status: saved in the sealed
// store, taken from the backend's environment, or not set.
export function secretView(status: Row | null, name: string, optional: boolean): SecretView {
  const entry = record(record(status?.secrets)?.[name]) ?? record(status?.[name]);
  if (!entry) return { badge: "STATUS UNKNOWN", tone: GREY, saved: false, configured: false, fingerprint: "", value: "" };
  const source = text(entry.source);
  const saved = source === "store" || source === "saved" || entry.saved === true;
  const configured = saved || source === "env" || entry.configured === true;
  const [badge, tone] = saved ? ["SAVED", GREEN] : configured ? ["ENV FALLBACK", "#67E8F9"] : optional ? ["NOT SET · OPTIONAL", GREY] : ["NOT SET", AMBER];
  return { badge, tone, saved, configured, fingerprint: text(entry.fingerprint), value: text(entry.value) };
}

// Whether sender secrets may be edited, or the note that says why not.
export function secretsAccess(appMode: string, status: Row | null): { editable: boolean; note: string } {
  if (appMode !== "live") return { editable: false, note: "Sender setup is live-mode only — demo modes never touch real sender credentials." };
  if (!status) return { editable: false, note: "Sender secret status unavailable — the backend did not answer." };
  if (status.available === false) return { editable: false, note: text(status.detail) || "Sender secret store unavailable." };
  return { editable: true, note: "" };
}
import {
  CHANNEL_DESCRIPTORS,
  OUTBOUND_CHANNELS,
  type OutboundChannel,
  eventSummary,
  listOf as list,
  textOf as text,
  type ChannelState,
  type AlertRow as Row,
  type ChecklistItem,
} from "../../shared";
import { objectOrNull as record } from "../../../runtime/json";
