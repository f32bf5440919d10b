// Which model is active on the API side (last call the backend saw) and on
// the monitored chat page (the background status's evidence), and which of
// the two the surfaces name as the current model. Pure.
import { type JsonObject as Json, numericOr, objectOrNull } from "../../../../runtime/json";
import { modelLabel, providerFamily, interactionMode } from "./model-label";

export type ActiveModelStatus = "active" | "detecting" | "unavailable";

export interface ActiveModel {
  status: ActiveModelStatus;
  source: "api" | "frontier" | null;
  model: string | null;
  provider: string | null;
  label: string;
  lastActivity: string | null;
  modelSignalSource?: string;
  lowerConfidence?: boolean;
  effort?: string | null;
  reasoningMode?: string | null;
  interactionMode?: string | null;
  evidenceSurfaceMode?: string | null;
  speedMode?: "fast" | null;
  thinking?: boolean | null;
  rawModelLabel?: string | null;
  rawEffortLabel?: string | null;
  submittedModel?: string | null;
  resolvedModel?: string | null;
  conversationLastUsedModel?: string | null;
  routeKey?: string | null;
  routeKind?: string | null;
  historical?: boolean;
  freshnessInvalidated?: boolean;
  invalidatedAt?: string | null;
  lastMeaningfulWebActivity?: string | null;
  ownershipReleased?: boolean;
  selectedModelFreshness?: string | null;
  runtimeReasons?: string[];
  supersededSource?: string;
  supersededProvider?: string;
  providerScopedReset?: boolean;
}

export const DETECTING_LABEL = "Detecting…";
export const UNAVAILABLE_LABEL = "—";

function text(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const t = value.trim();
  return t === "" ? null : t;
}

export function unavailableModel(): ActiveModel {
  return { status: "unavailable", source: null, model: null, provider: null, label: UNAVAILABLE_LABEL, lastActivity: null };
}

export function detectingModel(provider: string | null = null): ActiveModel {
  return { status: "detecting", source: "frontier", model: null, provider, label: DETECTING_LABEL, lastActivity: null };
}

interface Candidate {
  model: string;
  provider: string;
  lastActivity: string;
  requests: number;
  tokens: number;
}

function candidates(stats: unknown): Candidate[] {
  const providers = objectOrNull(objectOrNull(stats)?.providers);
  if (!providers) return [];
  const out: Candidate[] = [];
  for (const [provider, raw] of Object.entries(providers)) {
    const p = objectOrNull(raw);
    const models = objectOrNull(p?.models);
    if (!p || !models) continue;
    for (const [model, rawModel] of Object.entries(models)) {
      const m = objectOrNull(rawModel) ?? {};
      out.push({
        model,
        provider,
        lastActivity: text(m.last_activity) ?? text(p.last_activity) ?? "",
        requests: numericOr(m.requests, 0),
        tokens: numericOr(m.tokens, 0),
      });
    }
  }
  return out;
}

// ISO times compare as text; the tie-breaker differs per side.
function latest(list: Candidate[], tie: (c: Candidate) => number): Candidate | null {
  let best: Candidate | null = null;
  for (const c of list) {
    if (!best || c.lastActivity > best.lastActivity || (c.lastActivity === best.lastActivity && tie(c) > tie(best))) best = c;
  }
  return best;
}

export function apiActiveModel(stats: unknown): ActiveModel {
  const best = latest(candidates(stats), (c) => c.requests);
  if (!best) return unavailableModel();
  return {
    status: "active",
    source: "api",
    model: best.model,
    provider: best.provider,
    label: modelLabel(best.model),
    lastActivity: best.lastActivity || null,
  };
}

export function statsHaveActivity(stats: unknown): boolean {
  const providers = objectOrNull(objectOrNull(stats)?.providers);
  if (!providers) return false;
  return Object.values(providers).some((raw) => {
    const p = objectOrNull(raw);
    if (!p) return false;
    if (numericOr(p.requests, 0) > 0 || numericOr(p.tokens, 0) > 0 || numericOr(p.cost, 0) > 0) return true;
    const models = objectOrNull(p.models);
    return (
      models !== null &&
      Object.values(models).some((rm) => {
        const m = objectOrNull(rm);
        return m !== null && (numericOr(m.requests, 0) > 0 || numericOr(m.tokens, 0) > 0 || numericOr(m.cost, 0) > 0 || text(m.last_activity) !== null);
      })
    );
  });
}

// Fallback from the monitored page's usage statistics.
export function frontierStatsActiveModel(stats: unknown, connected: boolean): ActiveModel {
  const best = statsHaveActivity(stats) ? latest(candidates(stats), (c) => c.tokens) : null;
  if (!best) return connected ? detectingModel() : unavailableModel();
  return {
    status: "active",
    source: "frontier",
    model: best.model,
    provider: best.provider,
    label: modelLabel(best.model),
    lastActivity: best.lastActivity || null,
  };
}

// Two ids name the same model when equal, or when one is the chat page's
// "gemini-ui-<variant>" and the other a versioned id of the same variant.
export function sameModelId(a: unknown, b: unknown): boolean {
  const x = (text(a) ?? "").toLowerCase();
  const y = (text(b) ?? "").toLowerCase();
  if (x === "" || y === "") return false;
  if (x === y) return true;
  const ui = (s: string) => /^gemini-ui-(.+?)(?:-extended)?$/.exec(s)?.[1] ?? null;
  const versioned = (s: string) => /^gemini-\d+(?:-\d+)?-(.+?)(?:-preview)?$/.exec(s)?.[1] ?? null;
  const left = ui(x) ?? versioned(x);
  const right = ui(y) ?? versioned(y);
  return left !== null && left === right && (ui(x) !== null) !== (ui(y) !== null);
}

function frontierActive(model: string, provider: string | null, observedAt: unknown, extra: Partial<ActiveModel>): ActiveModel {
  return {
    status: "active",
    source: "frontier",
    model,
    provider,
    label: modelLabel(model),
    lastActivity: text(observedAt),
    ...extra,
  };
}

function evidenceFields(e: Json): Partial<ActiveModel> {
  return {
    effort: text(e.effort),
    rawModelLabel: text(e.raw_model_label),
    rawEffortLabel: text(e.raw_effort_label),
    submittedModel: text(e.submitted_model),
    resolvedModel: text(e.resolved_model),
    conversationLastUsedModel: text(e.conversation_last_used_model),
    interactionMode: interactionMode(e.interaction_mode),
    evidenceSurfaceMode: text(e.evidence_surface_mode),
    speedMode: text(e.surface_mode) === "fast" || text(e.speed_mode) === "fast" ? "fast" : null,
    routeKey: text(e.route_key),
    routeKind: text(e.route_kind),
  };
}

const INSTANT_ROUTE = /^openai:(?:blank|c:[0-9a-f]{8,64})$/;

function bareInstant(current: Json | null, routeKey: string | null, connected: boolean, invalidatedAt: string | null): boolean {
  if (!connected || !current || text(current.model) !== null) return false;
  if ((text(current.effort) ?? "").toLowerCase() !== "instant") return false;
  if (text(current.source) !== "selected_composer_model_control" || text(current.basis) !== "live_event") return false;
  if (!routeKey || !INSTANT_ROUTE.test(routeKey)) return false;
  const ownRoute = text(current.route_key);
  if (ownRoute !== null && ownRoute !== routeKey) return false;
  const observed = text(current.observed_at);
  if (!observed || (invalidatedAt !== null && observed <= invalidatedAt)) return false;
  const known = (a: unknown, b: unknown) => text(a) === null || text(b) === null || text(a) === text(b);
  return known(current.interaction_mode, current.expected_interaction_mode) && known(current.evidence_surface_mode, current.expected_evidence_surface_mode);
}

// The model of the monitored chat page from the background status's frontier
// record, by a fixed ladder of evidence: live page evidence first, then the
// active turn, the ledger's calculation model, the selected model, and at
// last "detecting" while the link is up.
export function resolveFrontierModel(record: unknown, fallback: ActiveModel): ActiveModel {
  const frontier = objectOrNull(record);
  if (!frontier) return fallback;
  const connected = frontier.connected === true;
  const context = objectOrNull(frontier.context_pressure) ?? {};
  const diagnostics = objectOrNull(frontier.runtime_diagnostics) ?? objectOrNull(context.runtime_diagnostics);
  const family = providerFamily(context.provider) || providerFamily(frontier.last_provider);
  const webEvidence = text(context.provider)?.toLowerCase() === "openai" && family === "chatgpt" ? objectOrNull(context.web_model_evidence) : null;

  if (webEvidence) {
    const current = objectOrNull(webEvidence.current);
    const latestMeaningful = objectOrNull(webEvidence.latest_meaningful);
    const routeKey = text(webEvidence.route_key) ?? text(current?.route_key);
    const invalidatedAt = text(webEvidence.invalidated_at);
    if (!routeKey) {
      return {
        ...(connected ? detectingModel("openai") : { ...unavailableModel(), provider: "openai" }),
        ownershipReleased: true,
        lastMeaningfulWebActivity: text(latestMeaningful?.observed_at),
      };
    }
    const currentModel = text(current?.model);
    if (current && currentModel) {
      return frontierActive(currentModel, "openai", current.observed_at, {
        ...evidenceFields(current),
        modelSignalSource: text(current.source) ?? "web_runtime_evidence",
        routeKey,
      });
    }
    if (bareInstant(current, routeKey, connected, invalidatedAt) && current) {
      return {
        status: "active",
        source: "frontier",
        model: null,
        provider: "openai",
        label: "Instant",
        lastActivity: text(current.observed_at),
        ...evidenceFields(current),
        effort: "instant",
        reasoningMode: "instant",
        rawEffortLabel: (text(current.raw_effort_label) ?? "").slice(0, 120) || null,
        modelSignalSource: "selected_composer_model_control",
        routeKey,
      };
    }
    if (connected) return { ...detectingModel("openai"), routeKey, freshnessInvalidated: invalidatedAt !== null, invalidatedAt };
    const latestModel = text(latestMeaningful?.model);
    if (latestMeaningful && latestModel) {
      return frontierActive(latestModel, "openai", latestMeaningful.observed_at, {
        ...evidenceFields(latestMeaningful),
        modelSignalSource: text(latestMeaningful.source) ?? "web_runtime_evidence",
        historical: true,
        routeKey,
      });
    }
  }

  const selected = objectOrNull(context.selected_model);
  const selectedModel = text(selected?.model);
  const selectedFresh = selected !== null && selectedModel !== null && selected.stale !== true;
  const selectedFamily = providerFamily(selected?.provider) || family;
  const turnModel = text(context.model);
  const turnActive = turnModel !== null && numericOr(context.turn_count, 0) > 0 && context.stale !== true;
  if (turnActive && turnModel && !(selectedFresh && selectedFamily === family && !sameModelId(selectedModel, turnModel))) {
    const gemini = family === "gemini";
    const selectedTier = text(selected?.thinking_tier);
    const turnTier = text(context.thinking_tier);
    const showSelected = gemini && selectedFresh && selectedTier !== null && selectedTier !== turnTier;
    const effort = gemini ? selectedTier : (selectedTier ?? (turnTier === "extended" ? null : turnTier));
    return frontierActive(showSelected && selectedModel ? selectedModel : turnModel, family || null, context.updated_at, {
      modelSignalSource: showSelected ? "selected_model" : "active_turn_model",
      effort,
      reasoningMode: text(selected?.reasoning_mode) ?? text(context.reasoning_mode),
      thinking: typeof context.thinking === "boolean" ? context.thinking : typeof selected?.thinking === "boolean" ? (selected.thinking as boolean) : null,
    });
  }

  const ledger = objectOrNull(context.ledger_evidence);
  const ledgerModel = text(ledger?.calculation_model) ?? (text(diagnostics?.readout_source) === "ledger" ? text(diagnostics?.calculation_model) : null);
  if (ledgerModel && !selectedFresh) {
    const reasons = Array.isArray(diagnostics?.runtime_reasons)
      ? (diagnostics.runtime_reasons as unknown[]).filter((r): r is string => typeof r === "string")
      : [];
    return frontierActive(ledgerModel, providerFamily(ledger?.calculation_provider) || family || null, ledger?.last_seen, {
      modelSignalSource: "ledger_calculation_model",
      lowerConfidence: true,
      runtimeReasons: reasons.length > 0 ? reasons : ["ledger_model_only"],
    });
  }

  if (selectedFresh && selected && selectedModel) {
    return frontierActive(selectedModel, selectedFamily || null, selected.observed_at, {
      modelSignalSource: "selected_model",
      effort: text(selected.thinking_tier),
      reasoningMode: text(selected.reasoning_mode),
      rawModelLabel: text(selected.raw_model_label),
      rawEffortLabel: text(selected.raw_effort_label),
      selectedModelFreshness: text(selected.freshness),
    });
  }

  if (diagnostics || context.has_signal === true || connected) return connected ? detectingModel(family || null) : unavailableModel();
  return fallback;
}

export function currentModel(api: ActiveModel | null, frontier: ActiveModel | null): ActiveModel {
  if (frontier?.status === "active") return { ...frontier, source: "frontier", modelSignalSource: frontier.modelSignalSource ?? "active_turn_model" };
  const detecting = frontier?.status === "detecting";
  if (!api || api.status !== "active") return detecting ? detectingModel(frontier?.provider ?? null) : unavailableModel();
  const webActivity = frontier?.lastMeaningfulWebActivity ?? null;
  if (detecting && webActivity !== null && webActivity > (api.lastActivity ?? "")) {
    return { ...detectingModel(frontier?.provider ?? null), supersededSource: "api" };
  }
  return { ...api, source: "api" };
}

// The monitored page's provider family, from the context gauge's selected page.
export function monitoredPageFamily(contextGauge: unknown): string {
  const page = objectOrNull(objectOrNull(contextGauge)?.monitored_page);
  if (!page) return "";
  const state = text(page.state) ?? "";
  if (state !== "" && state !== "SELECTED") return "";
  return providerFamily(page.provider);
}

// A model of another family than the monitored page, or a stale API model of
// the same family while the page's own model is still being detected, gives
// way to "Detecting…".
export function scopeModelToMonitoredPage(current: ActiveModel, monitoredFamily: string, frontier: ActiveModel | null): ActiveModel {
  if (current.status !== "active" || monitoredFamily === "") return current;
  const family = providerFamily(current.provider);
  if (current.source === "api" && family === monitoredFamily) {
    const frontierActiveHere = frontier?.status === "active" && providerFamily(frontier.provider) === monitoredFamily;
    if (frontier && !frontierActiveHere) return { ...detectingModel(monitoredFamily), providerScopedReset: true, supersededSource: "api" };
    return current;
  }
  if (family !== "" && family !== monitoredFamily) {
    return { ...detectingModel(monitoredFamily), supersededProvider: current.provider ?? family };
  }
  return current;
}
