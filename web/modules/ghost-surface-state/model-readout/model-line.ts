// The Ghost's MODEL line: which model the user works with right now and on
// what evidence (a recent API call, the API side, the monitored chat page),
// saying when a shown model is retained history rather than current, and
// dropping an older model once newer activity on another provider proves
// it stale. Also the spend-delta chip of a very recent API call. Pure.
import {
  DETECTING_LABEL,
  effortToken,
  interactionMode,
  modelPresentation,
  modelReadout,
  providerFamily,
  type ActiveModel,
  type ReadoutPrefs,
} from "../../useCockpitProjectScope/index";
import { PROVIDER_META } from "../../../runtime/index";
import { objectOf, textOf } from "../context-pressure/values";
import { providerDisplayName } from "../presentation/formats";

export const LATEST_CALL_WINDOW_MS = 10_000;

export type ModelRecord = Omit<Partial<ActiveModel>, "status" | "source"> & {
  status?: string;
  source?: string | null;
  latestCall?: boolean;
  latestCallCost?: number | null;
  lastKnown?: boolean;
  retained?: boolean;
  liveProvider?: string;
};

export interface LiveWebActivity {
  provider: "chatgpt" | "claude" | "gemini";
  activityMs: number;
}

export interface GroundedModelMemory {
  readout: ModelRecord;
  fallbackSource: FallbackSource;
  sourceLabel: "API" | "WEB";
  activityMs: number;
  mode: string;
  timestamp_ms: number;
}

export interface ModelReadoutInput {
  currentModel?: ModelRecord | null;
  apiActiveModel?: ModelRecord | null;
  frontierActiveModel?: ModelRecord | null;
  frontierHeartbeatCurrent?: boolean;
  frontierActiveTurnModelPresent?: boolean;
  latestCallModel?: string | null;
  latestCallTimestamp?: string | number | null;
  latestCallProvider?: string | null;
  latestCallCost?: number | null;
  nowMs?: number;
  mode?: string;
  rememberedGroundedModel?: GroundedModelMemory | null;
  liveWebActivity?: LiveWebActivity | null;
  displayPrefs?: ReadoutPrefs | null;
}

export type FallbackSource = "api" | "frontier" | "";

export interface ModelChoice {
  readout: ModelRecord | null;
  fallbackSource: FallbackSource;
}

export interface ResolvedModelChoice extends ModelChoice {
  retained: boolean;
  supersededApi?: boolean;
  supersededRemembered?: boolean;
}

export interface WebDecoration {
  label: string;
  effort: string;
  fast: boolean;
  modeCue: string;
  thinking: boolean;
  color: string | null;
  title: string;
}

export interface ModelLine {
  display: string;
  modelText: string;
  sourceLabel: "API" | "WEB" | "LEDGER" | "";
  rowLabel: "API" | "WEB" | "";
  evidenceSuffix: "EST" | "";
  costSuffix?: string;
  retained: boolean;
  lastKnown?: boolean;
  title: string;
  web?: WebDecoration;
}

export interface SpendDelta {
  hasDelta: boolean;
  display: string;
  title: string;
  tone: "accent" | "subdued";
}

const WEB_SOURCES = new Set(["frontier", "dom", "ledger"]);
const EMPTY_LABELS = new Set(["", "—", "--"]);

export function timeMsOf(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

export function sourceLabelOf(readout: ModelRecord | null, fallback: FallbackSource): ModelLine["sourceLabel"] {
  if (!readout) return "";
  const source = textOf(readout.source);
  if (source === "api" || (source === "" && fallback === "api")) return "API";
  if (readout.modelSignalSource === "ledger_calculation_model") return "LEDGER";
  if (WEB_SOURCES.has(source) || fallback === "frontier") return "WEB";
  return "";
}

function lowerConfidence(readout: ModelRecord): boolean {
  return readout.lowerConfidence === true || readout.modelSignalSource === "ledger_calculation_model";
}

const active = (m: ModelRecord | null | undefined): m is ModelRecord => !!m && m.status === "active";

function latestCallReadout(input: ModelReadoutInput, nowMs: number): ModelRecord | null {
  const model = textOf(input.latestCallModel);
  const at = timeMsOf(input.latestCallTimestamp);
  if (model === "" || at === null) return null;
  const age = nowMs - at;
  if (age < 0 || age > LATEST_CALL_WINDOW_MS) return null;
  return {
    status: "active",
    source: "api",
    model,
    label: model,
    provider: input.latestCallProvider ?? null,
    lastActivity: new Date(at).toISOString(),
    latestCall: true,
    latestCallCost: input.latestCallCost ?? null,
  };
}

export function chooseModelReadout(input: ModelReadoutInput): ModelChoice {
  const nowMs = input.nowMs ?? Date.now();
  const call = latestCallReadout(input, nowMs);
  if (call) return { readout: call, fallbackSource: "api" };

  const api = active(input.apiActiveModel)
    ? input.apiActiveModel
    : active(input.currentModel) && input.currentModel.source === "api"
      ? input.currentModel
      : null;
  const webCandidates = [input.frontierActiveModel, input.currentModel].filter(
    (m, i): m is ModelRecord => active(m) && (i === 0 || WEB_SOURCES.has(textOf(m.source))),
  );
  const strong = webCandidates.find((m) => !lowerConfidence(m)) ?? null;
  const weak = webCandidates.find((m) => lowerConfidence(m)) ?? null;
  const apiAt = timeMsOf(api?.lastActivity);

  if (api && strong) {
    const webAt = timeMsOf(strong.lastActivity);
    return apiAt !== null && webAt !== null && webAt > apiAt ? { readout: strong, fallbackSource: "frontier" } : { readout: api, fallbackSource: "api" };
  }
  if (api) {
    const weakAt = timeMsOf(weak?.lastActivity);
    const webSessionWithoutModel = input.frontierHeartbeatCurrent === true && input.frontierActiveTurnModelPresent !== true;
    if (webSessionWithoutModel && (!weak || (apiAt !== null && weakAt !== null && apiAt < weakAt))) {
      return { readout: { ...api, lastKnown: true }, fallbackSource: "api" };
    }
    return { readout: api, fallbackSource: "api" };
  }
  if (strong) return { readout: strong, fallbackSource: "frontier" };
  if (weak) return { readout: weak, fallbackSource: "frontier" };
  if (input.currentModel?.status === "detecting" || input.frontierActiveModel?.status === "detecting") {
    return { readout: { status: "detecting", label: DETECTING_LABEL }, fallbackSource: "" };
  }
  return { readout: null, fallbackSource: "" };
}

export function captureGroundedModel(input: ModelReadoutInput, nowMs: number = input.nowMs ?? Date.now()): GroundedModelMemory | null {
  const { readout, fallbackSource } = chooseModelReadout({ ...input, nowMs });
  if (!active(readout) || readout.lastKnown === true) return null;
  if (EMPTY_LABELS.has(textOf(readout.label))) return null;
  const sourceLabel = sourceLabelOf(readout, fallbackSource);
  if (sourceLabel !== "API" && sourceLabel !== "WEB") return null;
  const activityMs = timeMsOf(readout.lastActivity);
  if (activityMs === null) return null;
  return { readout, fallbackSource, sourceLabel, activityMs, mode: textOf(input.mode).toLowerCase(), timestamp_ms: nowMs };
}

export function liveWebActivityFrom(args: { pressure?: unknown; contextReadout?: unknown; heartbeatCurrent?: boolean }): LiveWebActivity | null {
  if (args.heartbeatCurrent !== true) return null;
  const pressure = objectOf(args.pressure);
  if (!pressure || pressure.stale === true) return null;
  const turns = Number(pressure.turnCount ?? pressure.turn_count);
  if (!Number.isFinite(turns) || turns <= 0) return null;
  const provider = providerFamily(pressure.provider);
  if (provider !== "chatgpt" && provider !== "claude" && provider !== "gemini") return null;
  const readout = objectOf(objectOf(args.contextReadout)?.readout) ?? objectOf(args.contextReadout);
  if (!readout || readout.state !== "SELECTED" || readout.stale === true) return null;
  if (providerFamily(readout.provider) !== provider) return null;
  const activityMs = timeMsOf(pressure.updatedAt ?? pressure.updated_at);
  return activityMs === null ? null : { provider, activityMs };
}

export function webActivitySupersedes(memory: GroundedModelMemory | null | undefined, activity: LiveWebActivity | null | undefined): boolean {
  if (!memory || !activity) return false;
  const remembered = providerFamily(memory.readout.provider);
  return remembered !== "" && remembered !== activity.provider && activity.activityMs > memory.activityMs;
}

function plain(choice: ModelChoice): ResolvedModelChoice {
  return { ...choice, retained: choice.readout?.lastKnown === true };
}

export function resolveModelReadout(input: ModelReadoutInput): ResolvedModelChoice {
  const nowMs = input.nowMs ?? Date.now();
  const choice = chooseModelReadout({ ...input, nowMs });
  const live = input.liveWebActivity ?? null;
  const webWithoutModel = input.frontierHeartbeatCurrent === true && input.frontierActiveTurnModelPresent !== true;
  const detecting = (provider: string): ModelRecord => ({ status: "detecting", label: DETECTING_LABEL, liveProvider: provider });

  if (live && active(choice.readout) && choice.readout.source === "api" && providerFamily(choice.readout.provider) === live.provider && webWithoutModel) {
    return { readout: detecting(live.provider), fallbackSource: "frontier", retained: false, supersededApi: true };
  }
  const memory = input.rememberedGroundedModel ?? null;
  if (!memory || !Number.isFinite(memory.activityMs) || memory.mode !== textOf(input.mode).toLowerCase()) return plain(choice);
  const capture = captureGroundedModel(input, nowMs);
  if (capture && capture.activityMs >= memory.activityMs) return plain(choice);
  if (live && live.provider !== providerFamily(memory.readout.provider) && live.activityMs > memory.activityMs) {
    const r = choice.readout;
    if (active(r) && r.lastKnown !== true && providerFamily(r.provider) === live.provider) return { ...choice, retained: false, supersededRemembered: true };
    return { readout: detecting(live.provider), fallbackSource: "frontier", retained: false, supersededRemembered: true };
  }
  return { readout: memory.readout, fallbackSource: memory.fallbackSource, retained: true };
}

// The page's memory step on every data change.
export function nextGroundedModelMemory(
  memory: GroundedModelMemory | null,
  input: ModelReadoutInput,
  nowMs: number = input.nowMs ?? Date.now(),
): GroundedModelMemory | null {
  const capture = captureGroundedModel(input, nowMs);
  if (!capture) return webActivitySupersedes(memory, input.liveWebActivity) ? null : memory;
  if (!memory || memory.mode !== capture.mode || capture.activityMs >= memory.activityMs) return capture;
  return memory;
}

export function costText(cost: number | null | undefined): string {
  if (cost === null || cost === undefined || !Number.isFinite(cost) || cost <= 0) return "";
  return `+$${cost.toFixed(cost < 0.01 ? 4 : 2)}`;
}

function capitalise(word: string): string {
  return word ? word[0].toUpperCase() + word.slice(1) : word;
}

function providerColor(provider: unknown): string | null {
  const family = providerFamily(provider);
  const key = family === "chatgpt" ? "openai" : family === "claude" ? "anthropic" : family === "gemini" ? "google" : family;
  return PROVIDER_META[key]?.color ?? null;
}

function webDecoration(readout: ModelRecord, compact: string, full: string, effort: string, retained: boolean, prefs: ReadoutPrefs): WebDecoration {
  const family = providerFamily(readout.provider);
  const label = family === "claude" ? compact.replace(/^Claude /, "") : family === "gemini" ? compact.replace(/^Gemini /, "") : compact;
  const text = modelReadout({ ...(readout as ActiveModel), label: readout.label ?? "" }, prefs);
  const mode = interactionMode(readout.interactionMode);
  const modeWord = mode ? capitalise(mode) : family === "chatgpt" ? "Chat/Work unknown" : "Mode unknown";
  return {
    label,
    effort,
    fast: text.fast,
    modeCue: text.modeBadge ? text.modeBadge.toLowerCase() : "",
    thinking: text.thinking,
    color: retained ? null : providerColor(readout.provider),
    title: [effort ? `${full} · ${effort}` : full, modeWord, text.thinking ? "Thinking on" : "", text.fast ? "Fast" : ""].filter((x) => x !== "").join(" · "),
  };
}

const KIND_WORDS: Record<string, string> = { API: "API model", LEDGER: "WEB ledger model", WEB: "WEB model", "": "Model" };

export function buildModelLine(input: ModelReadoutInput): ModelLine {
  const resolved = resolveModelReadout(input);
  const readout = resolved.readout;
  const none: ModelLine = {
    display: "—",
    modelText: "—",
    sourceLabel: "",
    rowLabel: "",
    evidenceSuffix: "",
    retained: false,
    title: "No active API or WEB model evidence is available.",
  };
  if (!readout || EMPTY_LABELS.has(textOf(readout.label))) return none;

  if (readout.status === "detecting") {
    const live = readout.liveProvider ? providerDisplayName(readout.liveProvider) : null;
    if (live) {
      return {
        display: `${live} · Detecting`,
        modelText: "Detecting",
        sourceLabel: "WEB",
        rowLabel: "WEB",
        evidenceSuffix: "",
        retained: false,
        title: `Current WEB activity is ${live}, but no grounded model identity has been captured yet (capture-needed). Older model evidence from another provider was superseded and is not shown as current.`,
      };
    }
    const source = sourceLabelOf(readout, resolved.fallbackSource);
    return {
      display: source ? `Detecting · ${source}` : "Detecting",
      modelText: "Detecting",
      sourceLabel: source,
      rowLabel: source === "API" ? "API" : source ? "WEB" : "",
      evidenceSuffix: "",
      retained: false,
      title: "WEB model detection is active; no observed model is available yet.",
    };
  }

  const source = sourceLabelOf(readout, resolved.fallbackSource);
  const rowLabel: ModelLine["rowLabel"] = source === "API" ? "API" : source === "WEB" || source === "LEDGER" ? "WEB" : "";
  const evidenceSuffix: ModelLine["evidenceSuffix"] = source === "LEDGER" ? "EST" : "";
  const presentation = modelPresentation(readout.label, source);
  const compact = presentation.isStructured ? presentation.compactWithTier : presentation.fullLabel;
  const full = presentation.fullLabel;
  const kind = KIND_WORDS[source];
  const web = source === "WEB" || source === "LEDGER";
  const effortInfo = web ? effortToken(readout.effort) : null;
  const effortInLabel = effortInfo !== null && new RegExp(`\\b${effortInfo.label}\\b`, "i").test(textOf(readout.label));
  const effort = effortInfo && !effortInLabel ? effortInfo.token : "";
  const effortWord = effortInfo && !effortInLabel ? effortInfo.label : "";
  const modelText = effort ? `${compact} · ${effort}` : compact;
  const joined = [modelText, source].filter((x) => x !== "").join(" · ");
  const retained = resolved.retained || readout.retained === true || readout.lastKnown === true;
  const decoration = web ? webDecoration(readout, compact, full, effort, retained, input.displayPrefs ?? {}) : undefined;

  if (retained) {
    const why = readout.lastKnown === true ? "a current WEB session has no detected model yet" : "no newer grounded API or WEB model event has been observed";
    return {
      display: joined,
      modelText,
      sourceLabel: source,
      rowLabel,
      evidenceSuffix,
      retained: true,
      lastKnown: true,
      title: `Last grounded ${kind} ${full}${effortWord ? ` · ${effortWord} reasoning effort` : ""}; ${why}, so this is shown as retained historical evidence, not current.`,
      ...(decoration ? { web: decoration } : {}),
    };
  }
  if (readout.latestCall === true) {
    const cost = costText(readout.latestCallCost);
    const provider = textOf(readout.provider);
    return {
      display: `${compact} · ${source} ${cost || "call"}`,
      modelText: compact,
      sourceLabel: source,
      rowLabel,
      evidenceSuffix,
      costSuffix: cost || "call",
      retained: false,
      title: `Recent grounded API call model ${full}${provider ? ` via ${provider}` : ""}${cost ? ` (${cost.slice(1)})` : ""}.`,
    };
  }
  const title =
    lowerConfidence(readout) || source === "LEDGER"
      ? `${kind} ${full}; lower-confidence model evidence.`
      : effortWord
        ? `${kind} ${full} · ${effortWord} reasoning effort (grounded WEB observation).`
        : `${kind} ${full}`;
  return { display: joined, modelText, sourceLabel: source, rowLabel, evidenceSuffix, retained: false, title, ...(decoration ? { web: decoration } : {}) };
}

export function buildSpendDelta(input: ModelReadoutInput): SpendDelta {
  const nowMs = input.nowMs ?? Date.now();
  const call = latestCallReadout(input, nowMs);
  const cost = call ? costText(call.latestCallCost) : "";
  if (!call || cost === "") return { hasDelta: false, display: "", title: "", tone: "subdued" };
  const provider = textOf(call.provider);
  return { hasDelta: true, display: cost, title: `Recent grounded API call cost: ${cost}${provider ? ` via ${provider}` : ""}.`, tone: "accent" };
}
