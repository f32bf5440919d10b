// The terminal feed's rules: the feed state, each line's provenance tag and
// level colour, the demo modes' events from the demo engine's calls, and how
// received events join the list.
import { isObject, type JsonObject as Json } from "../../../runtime/json";
import { terminalRecentPath } from "../../../runtime/index";
import { demoCalls, demoCallId } from "../../terminal/demo-calls";

export interface TerminalEvent {
  id?: string;
  ts?: string;
  level?: string;
  class?: string;
  msg?: string;
  meta?: Json;
  provenance?: Json;
  [key: string]: unknown;
}

export type FeedMode = "live" | "showcase" | "sandbox";

export function feedMode(appMode: unknown): FeedMode {
  return appMode === "showcase" || appMode === "sandbox" ? appMode : "live";
}

export function modeLabel(mode: FeedMode): string {
  return mode === "showcase" ? "Showcase" : mode === "sandbox" ? "Sandbox" : "Live";
}

export type FetchState = "loading" | "loaded" | "error";
export type StreamState = "connecting" | "open" | "error";

export interface FeedState {
  label: string;
  detail: string;
  color: string;
  pulses: boolean;
}

export function feedState(appMode: unknown, fetchState: FetchState, streamState: StreamState, lineCount: number): FeedState {
  if (feedMode(appMode) !== "live") return { label: "DEMO", detail: "Mode-local demo events; not live shell output.", color: "#C4B5FD", pulses: false };
  if (fetchState === "error" && streamState === "error")
    return { label: "OFFLINE", detail: "Recent fetch and terminal stream are unavailable.", color: "#EF4444", pulses: false };
  if (streamState === "open" && lineCount > 0)
    return { label: "STREAMING", detail: "Stream connected with grounded terminal events in this window.", color: "#10B981", pulses: true };
  if (streamState === "open")
    return { label: "IDLE", detail: "Stream connected; no grounded terminal events in this window.", color: "#F59E0B", pulses: false };
  if (fetchState === "error" || streamState === "error")
    return { label: "DEGRADED", detail: "Terminal feed is source-limited; one live channel failed.", color: "#F59E0B", pulses: false };
  return { label: "CHECKING", detail: "Checking recent events and opening the terminal stream.", color: "#22D3EE", pulses: true };
}

export interface Tag {
  label: string;
  color: string;
  background: string;
  border: string;
}

export type TagKey = "demo" | "bug" | "unverified" | "dom" | "api" | "ruleObserve" | "ruleReroute" | "ruleFail";

const AMBER: Omit<Tag, "label"> = { color: "#F59E0B", background: "rgba(245,158,11,0.10)", border: "rgba(245,158,11,0.28)" };
const GREEN: Omit<Tag, "label"> = { color: "#34D399", background: "rgba(16,185,129,0.10)", border: "rgba(16,185,129,0.28)" };

export const TAGS: Readonly<Record<TagKey, Tag>> = {
  demo: { label: "[DEMO]", color: "#C4B5FD", background: "rgba(167,139,250,0.12)", border: "rgba(167,139,250,0.28)" },
  bug: { label: "[BUG]", color: "#FCA5A5", background: "rgba(248,113,113,0.12)", border: "rgba(248,113,113,0.28)" },
  unverified: { label: "[UNVERIFIED]", ...AMBER },
  dom: { label: "[DOM]", ...AMBER },
  api: { label: "[API]", ...GREEN },
  ruleObserve: { label: "[RULE:OBS]", color: "#818CF8", background: "rgba(129,140,248,0.10)", border: "rgba(129,140,248,0.28)" },
  ruleReroute: { label: "[RULE:RTR]", ...GREEN },
  ruleFail: { label: "[RULE:FAIL]", ...AMBER },
};

function provenanceOf(event: TerminalEvent): Json | null {
  if (isObject(event.provenance)) return event.provenance;
  const meta = isObject(event.meta) ? event.meta : null;
  return meta && isObject(meta.provenance) ? meta.provenance : null;
}

export function tagOf(event: TerminalEvent, appMode: unknown): TagKey {
  if (feedMode(appMode) !== "live") return "demo";
  const provenance = provenanceOf(event);
  if (!provenance) return "bug";
  const kind = provenance.kind;
  if (kind === "api_proxy") return "api";
  if (kind === "frontier_dom") return "dom";
  const meta = isObject(event.meta) ? event.meta : {};
  const cls = typeof event.class === "string" && event.class !== "" ? event.class : meta.terminal_class;
  if (cls === "flight_rules" || kind === "flight_rules") {
    if (meta.action === "observe") return "ruleObserve";
    if (meta.action === "reroute") return meta.status === "attempt" || meta.status === "executed" ? "ruleReroute" : "ruleFail";
  }
  return "unverified";
}

export function levelColor(level: unknown): string {
  if (level === "ERROR" || level === "CRITICAL") return "#EF4444";
  if (level === "WARN" || level === "WARNING") return "#F59E0B";
  if (level === "SYSTEM") return "#818CF8";
  return "#22D3EE";
}

// Local time in 24-hour en-US form, "--:--:--" without a time.
export function lineTime(ts: unknown): string {
  const ms = typeof ts === "string" ? Date.parse(ts) : Number.NaN;
  if (!Number.isFinite(ms)) return "--:--:--";
  return new Date(ms).toLocaleTimeString("en-US", { hour12: false, hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

export function demoEvents(appMode: unknown, activity: unknown, nowMs: number): TerminalEvent[] {
  const mode = feedMode(appMode);
  if (mode === "live") return [];
  const label = modeLabel(mode);
  return demoCalls(activity).map((c, i) => {
    const tokens = c.totalTokens !== null && c.totalTokens > 0 ? ` · ${c.totalTokens.toLocaleString("en-US")} tokens` : "";
    const cost = c.cost !== null && c.cost > 0 ? ` · $${c.cost.toFixed(4)}` : "";
    const project = c.projectName ? ` · ${c.projectName}` : "";
    return {
      id: demoCallId(mode, c, i, c.modelLabel),
      ts: c.at ?? new Date(c.atMs ?? nowMs).toISOString(),
      level: "INFO",
      class: "demo_activity",
      msg: `${label} demo API call: ${c.providerId} / ${c.modelLabel}${tokens}${cost}${project}`,
      meta: {
        mode,
        terminal_class: "demo_activity",
        telemetry_source: "demo_data_engine",
        demo_activity: true,
        provider: c.providerId,
        model: c.modelId ?? c.modelName ?? null,
        project: c.projectName ?? null,
      },
      provenance: {
        kind: "demo_api",
        label: `${label.toUpperCase()} DEMO / LOCAL`,
        origin: "demo_data_engine",
        mode,
        backend_authored: false,
        monitored_traffic: false,
      },
      mode,
      persisted: false,
    };
  });
}

export const RECEIVED_KEPT = 400;

// The received list: the recent answer first, then the streamed events in
// arrival order; an event whose id is already listed is dropped (the stream
// may repeat what the recent answer held), and the newest 400 are kept.
export function receivedList(recent: readonly TerminalEvent[], streamed: readonly TerminalEvent[]): TerminalEvent[] {
  const seen = new Set<string>();
  const out: TerminalEvent[] = [];
  for (const e of [...recent, ...streamed]) {
    if (typeof e.id === "string" && e.id !== "") {
      if (seen.has(e.id)) continue;
      seen.add(e.id);
    }
    out.push(e);
  }
  return out.slice(-RECEIVED_KEPT);
}

// Appends one streamed event, keeping at most the newest 400 of them.
export function withStreamed(streamed: readonly TerminalEvent[], event: TerminalEvent): TerminalEvent[] {
  return [...streamed.slice(-(RECEIVED_KEPT - 1)), event];
}

export function parseStreamMessage(data: unknown): TerminalEvent | null {
  if (typeof data !== "string") return null;
  try {
    const parsed: unknown = JSON.parse(data);
    return isObject(parsed) ? (parsed as TerminalEvent) : null;
  } catch {
    return null;
  }
}

export function recentAnswer(body: unknown): TerminalEvent[] {
  return Array.isArray(body) ? (body.filter(isObject) as TerminalEvent[]) : [];
}

function mergeKey(e: TerminalEvent, position: number): string {
  return typeof e.id === "string" && e.id !== "" ? e.id : `${e.ts}:${e.class}:${e.msg}:${position}`;
}

// What the feed shows: Live shows the received list as it is; a demo mode
// merges it with its demo events (one per key, the later one wins), in time
// order, equal times by id.
export function shownEvents(appMode: unknown, received: readonly TerminalEvent[], demo: readonly TerminalEvent[]): TerminalEvent[] {
  if (feedMode(appMode) === "live") return [...received];
  const byKey = new Map<string, TerminalEvent>();
  [...received, ...demo].forEach((e, i) => byKey.set(mergeKey(e, i), e));
  const str = (v: unknown) => (typeof v === "string" ? v : String(v ?? ""));
  return [...byKey.values()].sort((a, b) => {
    const ta = str(a.ts);
    const tb = str(b.ts);
    if (ta !== tb) return ta < tb ? -1 : 1;
    const ia = str(a.id);
    const ib = str(b.id);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
  });
}

export function recentUrl(base: string, appMode: unknown): string {
  return `${base}${terminalRecentPath(appMode)}`;
}

export function streamPath(base: string, appMode: unknown): string {
  return `${base}/stream/terminal?mode=${encodeURIComponent(String(appMode ?? "live").toLowerCase())}`;
}
