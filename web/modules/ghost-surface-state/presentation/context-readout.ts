// The five context lines of the Ghost's Context preset (CONTEXT, PAGE, USE,
// READY, EVIDENCE) and the details text behind them, from the page data and
// the readiness verdict.
import { pressureFromStatus } from "../context-pressure/monitored-page";
import type { SamePagePressureMemory } from "../context-pressure/readout";
import type { ThreadContextFloor } from "../context-pressure/thread-floor";
import { pageConversationId, pageHost, pagePath, pageTitle } from "../context-pressure/tracking";
import { objectOf, textOf, type Json } from "../context-pressure/values";
import { ageText, compactCount, epochMsOf, estimatePercent, providerDisplayName } from "./formats";
import { buildTrackingReadout, type TrackingReadout } from "./tracking-readout";
import { buildContextPressureVisual, readinessText, type ContextPressureVisual, type SemanticTone } from "./visual";

// The ChatGPT web app's chat hosts: its primary host and the legacy one.
export const CHATGPT_PRIMARY_HOST = "chatgpt.com";
export const CHATGPT_LEGACY_HOST = "chat.openai.com";
const CHATGPT_HOSTS = [CHATGPT_PRIMARY_HOST, `www.${CHATGPT_PRIMARY_HOST}`, CHATGPT_LEGACY_HOST];

export const PRESSURE_NOTE = "Note: Pressure and token estimate are separate evidence sources.";

export interface ContextLine {
  label: string;
  display: string;
  tone: SemanticTone;
  title: string;
  pinnedSource?: boolean;
}

export interface ContextReadout {
  version: 1;
  repeated_context_label_allowed: false;
  readout: Pick<TrackingReadout, "state" | "posture" | "provider" | "confidence" | "stale" | "remembered" | "pinned" | "mode" | "reason" | "runtime">;
  visual: ContextPressureVisual;
  details: string;
  lines: { ctxPressure: ContextLine; ctxState: ContextLine; ctxPage: ContextLine; ctxTitle: ContextLine; ctxAge: ContextLine };
}

export interface ContextReadoutOptions {
  pressure?: unknown;
  pressureMemory?: SamePagePressureMemory | null;
  contextFloor?: ThreadContextFloor | null;
  thresholdProfile?: unknown;
  nowMs?: number;
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// Drops "ChatGPT - " in front and " | Claude" behind, with the page's own
// provider name or, when unknown, any of the three.
export function cleanPageTitle(title: string, provider: unknown): string {
  const own = providerDisplayName(provider);
  const names = (own ? [own] : ["ChatGPT", "Claude", "Gemini"]).map(escapeForPattern).join("|");
  const sep = "[-–—:|]";
  return title
    .replace(new RegExp(`^\\s*(?:${names})\\s*${sep}\\s*`, "i"), "")
    .replace(new RegExp(`\\s*${sep}\\s*(?:${names})\\s*$`, "i"), "")
    .trim();
}

function middleShorten(text: string, max: number): string {
  if (text.length <= max) return text;
  return `${text.slice(0, Math.ceil((max - 1) / 2))}…${text.slice(text.length - Math.floor((max - 1) / 2))}`;
}

function shortId(id: string): string {
  return id.length > 24 ? `${id.slice(0, 8)}…${id.slice(-8)}` : id;
}

interface PageRoute {
  display: string;
  tooltipLabel: "URL" | "Tracked route";
  tooltipValue: string;
  conversationId: string;
}

export function pageRoute(page: Json | null, hasTitle: boolean): PageRoute {
  const host = pageHost(page);
  const conversation = pageConversationId(page);
  let path = pagePath(page);
  if (path.replace(/\/+$/, "") === "/c" && conversation) path = `/c/${conversation}`;
  const url = textOf(page?.url);
  const route = `${host || "unknown"}${path}`;
  let display: string;
  if (hasTitle && CHATGPT_HOSTS.includes(host.toLowerCase()) && path.startsWith("/c/")) {
    display = `/c/${shortId(path.slice(3).split(/[/?#]/)[0])}`;
  } else {
    display = middleShorten(route, hasTitle ? 36 : 48);
  }
  const safePath = path.startsWith("/") ? path.split("#")[0].slice(0, 260) : "";
  return {
    display,
    tooltipLabel: url ? "URL" : "Tracked route",
    tooltipValue: url || safePath,
    conversationId: conversation,
  };
}

function floorWithoutRatio(v: ContextPressureVisual): boolean {
  return v.raw.floor_applied && v.raw.floor_ratio === null;
}

function windowSuffix(percent: number): string {
  if (percent > 100) return ` · ~${percent - 100}% past published window`;
  return percent === 100 ? " · at published window" : "";
}

export function contextUseText(v: ContextPressureVisual): string {
  const raw = v.raw;
  const tokens = compactCount(raw.estimated_observed_tokens);
  if (floorWithoutRatio(v)) return tokens ? `≥${tokens} tokens observed · stale` : "LOWER BOUND";
  if (raw.state === "UNKNOWN" || v.source_treatment === "none") return "—";
  if (v.evidence_quality_category === "lower_bound_observed" || v.evidence_quality_category === "lower_bound_remembered") {
    const ceiling = raw.context_ceiling_tokens;
    const ratio =
      raw.pressure_ratio ??
      raw.size_evidence_ratio ??
      (raw.estimated_observed_tokens !== null && ceiling !== null && ceiling > 0 ? raw.estimated_observed_tokens / ceiling : null);
    if (ratio === null) return tokens ? `≥${tokens} observed` : "LOWER BOUND";
    const percent = Math.floor(ratio * 100 + 0.000000001);
    return `≥${percent}% observed${windowSuffix(percent)}${raw.floor_applied ? " · stale" : ""}`;
  }
  if (raw.visual_ratio_source === "band_derived_minimum" || (raw.pressure_ratio === null && raw.band !== "" && raw.band !== "CLEAR")) {
    return raw.band ? `${raw.band} band` : "band only";
  }
  const ratio = raw.pressure_ratio ?? raw.visual_ratio;
  if (ratio === null) return "—";
  return v.source_treatment === "remembered" ? `~${estimatePercent(ratio)}% remembered` : `~${estimatePercent(ratio)}% est`;
}

function useTitleLines(v: ContextPressureVisual, use: string): string[] {
  const tokens = compactCount(v.raw.estimated_observed_tokens);
  const ceiling = compactCount(v.raw.context_ceiling_tokens);
  return [
    `Context pressure: ${use === "—" ? "unavailable" : use}`,
    `Token estimate: ${tokens ? `~${tokens} rough source estimate` : "unavailable"}`,
    `Model ceiling: ${ceiling ? `${ceiling} published metadata` : "unavailable"}`,
    PRESSURE_NOTE,
    v.lower_bound_context_usage_note ?? "",
  ].filter((line) => line !== "");
}

function whyText(t: TrackingReadout, v: ContextPressureVisual): string {
  if (t.state === "PINNED_UNAVAILABLE") return "Pinned page is unavailable; Ghost will not switch pages silently.";
  if (t.remembered || v.source_treatment === "remembered") return "Using remembered same-page evidence; treat it as stale.";
  if (t.stale || t.state === "PINNED_STALE") return "Page evidence is stale, so confidence is reduced.";
  switch (v.readiness_band) {
    case "HANDOFF_NOW":
      return "Context pressure indicates handoff should happen now.";
    case "HANDOFF_SOON":
      return "Context pressure indicates a handoff should be prepared soon.";
    case "WATCH":
      return "Context pressure or page tracking needs attention.";
    case "OK":
      return "Current context evidence is within the normal range.";
    default:
      return "Reliable context evidence is unavailable.";
  }
}

interface EvidenceLine {
  display: string;
  freshness: string;
  confidence: string;
}

function evidenceLine(t: TrackingReadout, v: ContextPressureVisual, nowMs: number): EvidenceLine {
  const updated = epochMsOf(t.page?.updated_ts);
  const seconds = v.evidence_age_seconds ?? (updated !== null ? (nowMs - updated) / 1000 : null);
  const age = seconds === null ? "UNKNOWN" : ageText(seconds);
  const unavailable = !t.page || t.state === "UNAVAILABLE" || t.state === "PINNED_UNAVAILABLE" || age === "UNKNOWN";
  const remembered = t.remembered || v.source_treatment === "remembered";
  const stale = t.stale || t.state === "PINNED_STALE";
  const freshness = unavailable ? "Unavailable" : remembered ? `Remembered ${age}` : stale ? `Stale ${age}` : `Fresh ${age}`;
  const confidence = unavailable
    ? "Unknown"
    : remembered
      ? "Medium"
      : stale
        ? "Low"
        : t.confidence === "FULL"
          ? "High"
          : t.confidence === "PARTIAL"
            ? "Medium"
            : "Unknown";
  return { display: unavailable ? "Unavailable" : `${freshness} · ${confidence}`, freshness, confidence };
}

// "Runtime: …" from the runtime diagnostics, or nothing.
export function runtimeLine(runtime: unknown): string {
  const r = objectOf(runtime);
  const reasons = Array.isArray(r?.runtime_reasons) ? (r!.runtime_reasons as unknown[]).filter((x): x is string => typeof x === "string") : [];
  const source = textOf(r?.model_readout_source);
  if (reasons.length === 0 && (source === "" || source === "active_turn_model")) return "";
  if (source === "ledger_calculation_model") return "Runtime: MODEL SOURCE: LEDGER";
  if (reasons.includes("ambiguous_page_selection")) return "Runtime: PAGE AMBIGUOUS";
  if (reasons.includes("no_observed_turn_model")) return "Runtime: NO OBSERVED TURN YET";
  if (reasons.includes("heartbeat_current_but_model_missing")) return "Runtime: RUNTIME WATCH";
  return "";
}

export function buildContextReadout(pageData: unknown, options: ContextReadoutOptions = {}): ContextReadout {
  const data = objectOf(pageData) ?? {};
  const nowMs = options.nowMs ?? Date.now();
  const gauge = objectOf(data.contextGauge);
  const visual = buildContextPressureVisual({
    pressure: options.pressure !== undefined ? options.pressure : pressureFromStatus(data),
    tracking: gauge,
    pressureMemory: options.pressureMemory !== undefined ? options.pressureMemory : ((data.__ghostPressureMemory as SamePagePressureMemory | null) ?? null),
    contextFloor: options.contextFloor !== undefined ? options.contextFloor : ((data.__ghostContextFloor as ThreadContextFloor | null) ?? null),
    thresholdProfile: options.thresholdProfile ?? data.thresholdProfile ?? "balanced",
    nowMs,
    syncError: typeof data.contextGaugeSyncError === "string" ? data.contextGaugeSyncError : "",
  });
  const t = buildTrackingReadout(data, visual.evidence_state);
  const tone = visual.text_tone;
  const providerWord = t.provider === "UNAVAILABLE" || t.provider === "UNKNOWN" ? "Unknown" : t.provider;

  const rawTitle = pageTitle(t.page);
  const title = cleanPageTitle(rawTitle, t.page?.provider);
  const route = pageRoute(t.page, title !== "");
  const pageDisplay = t.state === "PINNED_UNAVAILABLE" ? "Pinned page unavailable" : !t.page ? "—" : [title, route.display].filter((x) => x !== "").join(" · ");
  const routeLine = `${route.tooltipLabel}: ${route.tooltipValue || "—"}`;
  const conversationLine = route.conversationId && !route.tooltipValue.includes(route.conversationId) ? `Conversation: ${route.conversationId}` : "";

  const use = contextUseText(visual);
  const useLines = useTitleLines(visual, use);
  const ready = readinessText(visual.readiness_band);
  const why = whyText(t, visual);
  const evidence = evidenceLine(t, visual, nowMs);
  const model = visual.raw.model && visual.raw.model !== "unknown" ? visual.raw.model : "";

  const details = [
    "CONTEXT DETAILS",
    `Page: ${title || "—"}`,
    routeLine,
    conversationLine,
    `Provider: ${providerWord}${model ? ` · ${model}` : ""}`,
    `Mode: ${t.mode.toUpperCase()} · ${t.pinned ? "pinned" : "unpinned"}`,
    `Recommendation: ${ready}`,
    ...useLines.slice(0, 3),
    runtimeLine(t.runtime),
    PRESSURE_NOTE,
    visual.lower_bound_context_usage_note ?? "",
    `Evidence: ${visual.evidence_source_label}`,
    `Why: ${why}`,
  ]
    .filter((line) => line !== "")
    .join("\n");

  return {
    version: 1,
    repeated_context_label_allowed: false,
    readout: {
      state: t.state,
      posture: t.posture,
      provider: t.provider,
      confidence: t.confidence,
      stale: t.stale,
      remembered: t.remembered,
      pinned: t.pinned,
      mode: t.mode,
      reason: t.reason,
      runtime: t.runtime,
    },
    visual,
    details,
    lines: {
      ctxPressure: {
        label: "CONTEXT",
        display: [t.mode.toUpperCase(), providerWord, visual.pinned_source_visible ? "PIN" : ""].filter((x) => x !== "").join(" · "),
        tone,
        title: details,
        pinnedSource: visual.pinned_source_visible,
      },
      ctxState: {
        label: "PAGE",
        display: pageDisplay,
        tone,
        title: [rawTitle, routeLine, conversationLine].filter((x) => x !== "").join("\n"),
      },
      ctxPage: { label: "USE", display: use, tone, title: useLines.join("\n") },
      ctxTitle: { label: "READY", display: ready, tone, title: `Recommendation: ${ready}\nWhy: ${why}` },
      ctxAge: {
        label: "EVIDENCE",
        display: evidence.display,
        tone,
        title: `Evidence: ${visual.evidence_source_label}\nFreshness: ${evidence.freshness}\nConfidence: ${evidence.confidence}`,
      },
    },
  };
}
