// The context proof snapshot: what the Ghost saw and derived, reduced to
// picked fields so it can never carry transcript text, tokens or query
// strings, with evidence-quality labels and ages. Copied as text with a
// JSON appendix. Pure.
import { finiteOrNull } from "../../../runtime/json";
import { buildOperationalReadout, type OperationalContextReadout } from "../context-pressure/readout";
import { objectOf, textOf, type Json } from "../context-pressure/values";
import { epochMsOf, providerDisplayName } from "../presentation/formats";
import { buildTrackingReadout, type TrackingReadout } from "../presentation/tracking-readout";
import { buildContextPressureVisual, type ContextPressureVisual } from "../presentation/visual";
import { exportHistoryLine, type CheckedEvidence, type SourceEvidenceDiagnostics } from "./historical-evidence";

type Picked = Record<string, string | number | boolean | null>;

// Null when absent; finite numbers; booleans; other values trimmed text or null.
export function pickFields(source: unknown, fields: readonly string[]): Picked {
  const src = objectOf(source) ?? {};
  const out: Picked = {};
  for (const key of fields) {
    const v = src[key];
    if (typeof v === "number") out[key] = Number.isFinite(v) ? v : null;
    else if (typeof v === "boolean") out[key] = v;
    else if (typeof v === "string") out[key] = v.trim() === "" ? null : v.trim();
    else out[key] = null;
  }
  return out;
}

const PAGE_FIELDS = [
  "state",
  "posture",
  "posture_reason",
  "provider",
  "title_trunc",
  "source_label",
  "selected_page_id",
  "page_id",
  "signature",
  "conversation_id",
  "provider_project_id",
  "provider_project_url_path",
  "provider_scope_type",
  "provider_scope_id",
  "provider_scope_url_path",
  "url_host",
  "url_path_head",
  "mode",
  "updated_ts",
  "last_heartbeat_ts",
  "heartbeat_age_seconds",
  "snapshot_age_seconds",
  "score",
  "runner_up_score",
  "identity_confidence",
  "signal_confidence",
  "stale",
  "pinned",
  "pin_state",
] as const;
const PRESSURE_FIELDS = [
  "has_signal",
  "band",
  "confidence",
  "state",
  "score",
  "model",
  "provider",
  "turn_count",
  "conversation_id",
  "ctx",
  "context_limit",
  "observed_fill_ratio",
  "estimated_tokens",
  "cumulative_estimated_tokens",
  "context_lab_fixture",
  "evidence_source",
  "evidence_confidence",
  "updated_at",
  "stale",
] as const;
const SIZE_FIELDS = [
  "estimated_tokens",
  "cumulative_estimated_tokens",
  "observed_tokens",
  "visible_char_count",
  "visible_word_count",
  "body_char_count",
  "body_word_count",
  "harvested_char_count",
  "harvested_word_count",
  "message_count",
  "block_count",
  "turn_count",
  "observed_fill_ratio",
  "context_limit",
  "assumed_context_limit",
  "context_limit_basis",
  "evidence_source",
  "evidence_confidence",
  "collected_at",
] as const;
const DIAGNOSTIC_FIELDS = [
  "selected_pressure_source",
  "score_treatment",
  "page_selection_score_treatment",
  "provider",
  "model",
  "selected_provider",
  "selected_host",
  "selected_conversation_id",
  "remembered_key",
  "remembered_identity_type",
  "published_model_ceiling_known",
  "context_limit",
  "lower_bound_estimated_tokens",
  "lower_bound_observed_fill_ratio",
  "remembered_max_estimated_tokens",
  "remembered_max_observed_fill_ratio",
  "remembered_record_age_seconds",
  "remembered_lookup_reason",
  "ignored_stronger_remembered_reason",
] as const;
const LEDGER_FIELDS = [
  "source",
  "confidence",
  "ttl_seconds",
  "sample_count",
  "max_estimated_tokens",
  "max_visible_char_count",
  "max_visible_word_count",
  "max_message_count",
  "max_block_count",
  "max_observed_fill_ratio",
  "max_pressure_ratio",
  "context_limit",
  "first_seen",
  "last_seen",
] as const;
const READOUT_FIELDS = ["state", "posture", "provider", "confidence", "prefix", "display", "reason", "stale", "pinned"] as const;
const DISPLAY_FIELDS = [
  "readiness_band",
  "readiness_label",
  "semantic_tone",
  "color_token",
  "ring_fill_ratio",
  "ring_fill_percent",
  "ring_fill_kind",
  "pulse_mode",
  "handoff_arrow_visible",
  "danger_visible",
  "evidence_source_label",
  "source_treatment",
  "evidence_quality_category",
  "lower_bound_context_usage_note",
  "reason_codes",
  "pinned_source_visible",
  "pinned_source_label",
  "pinned_source_tone",
  "remembered_pressure",
  "stale_or_degraded_tracking",
  "fixture_evidence",
] as const;
const RAW_VISUAL_FIELDS = [
  "state",
  "label",
  "pressure_ratio",
  "visual_ratio",
  "visual_ratio_source",
  "threshold_profile",
  "evidence_source",
  "evidence_confidence",
  "size_evidence_source",
  "size_evidence_confidence",
  "size_evidence_reported_source",
  "size_evidence_reported_confidence",
  "size_evidence_ratio",
  "estimated_observed_tokens",
  "context_ceiling_tokens",
  "ceiling_source_confidence",
  "ceiling_source_kind",
  "evidence_quality_category",
  "claims_exact_live_remaining_context",
  "reason",
  "has_pressure_signal",
  "tracking_state",
  "tracking_posture",
  "tracking_degraded",
  "visual_subdued",
] as const;
const IDENTITY_FIELDS = [
  "provider",
  "title_trunc",
  "source_label",
  "selected_page_id",
  "page_id",
  "signature",
  "conversation_id",
  "url_host",
  "url_path_head",
] as const;
const REQUEST_HEADERS = ["X-Vexa-Mode", "Cache-Control", "Pragma", "Accept", "Content-Type"] as const;

export interface ProofRequest {
  mode?: string;
  method?: string;
  endpoint?: string;
  url?: string;
  apiBase?: string;
  query?: Json;
  headers?: Record<string, string>;
  cache?: string;
}

export interface ProofDerived {
  operational?: OperationalContextReadout;
  visuals?: ContextPressureVisual;
  contextReadout?: Partial<TrackingReadout> & { display?: string };
  handoffRisk?: { state: string; visible: boolean; danger_visible: boolean };
}

export interface ProofInput {
  status?: unknown;
  contextGauge?: unknown;
  pressure?: unknown;
  sourceEvidence?: CheckedEvidence | null;
  sourceEvidenceDiagnostics?: SourceEvidenceDiagnostics | null;
  derived?: ProofDerived;
  request?: ProofRequest | null;
  capturedAt?: number;
}

export type ContextProofSnapshot = Json & {
  kind: "ghost_ctx_proof_snapshot";
  version: 1;
};

function originOf(url: unknown): string | null {
  if (typeof url !== "string" || url === "") return null;
  try {
    const origin = new URL(url).origin;
    return origin === "null" ? null : origin;
  } catch {
    return null;
  }
}

function requestBlock(request: ProofRequest | null | undefined): Json {
  const r = request ?? {};
  const mode = textOf(r.mode) || "live";
  const given = r.headers ?? {};
  const headers: Record<string, string> = { "X-Vexa-Mode": mode };
  for (const name of REQUEST_HEADERS) {
    const value = given[name] ?? given[name.toLowerCase()];
    if (typeof value === "string") headers[name] = value;
  }
  const query = objectOf(r.query) ?? {};
  return {
    mode,
    method: textOf(r.method) || "GET",
    endpoint: textOf(r.endpoint) || "/background/status",
    api_origin: originOf(r.url) ?? originOf(r.apiBase),
    query: { mode: textOf(query.mode) || mode, _vexa_ctx_ts: query._vexa_ctx_ts !== undefined && query._vexa_ctx_ts !== null ? "present" : null },
    headers,
    cache: textOf(r.cache) || "no-store",
  };
}

function ageSeconds(capturedAt: number, value: unknown): number | null {
  const at = epochMsOf(value);
  return at === null ? null : Math.max(0, Math.round((capturedAt - at) / 1000));
}

function candidateSummary(gauge: Json | null, page: Json | null): Json {
  const list = Array.isArray(gauge?.candidates) ? (gauge!.candidates as unknown[]).map(objectOf).filter((c): c is Json => c !== null) : [];
  const providers: Record<string, number> = {};
  for (const c of list) {
    const key = textOf(c.provider) || "unknown";
    providers[key] = (providers[key] ?? 0) + 1;
  }
  const selected = finiteOrNull(page?.score);
  const runnerUp = finiteOrNull(page?.runner_up_score);
  return {
    total_count: list.length,
    stale_count: list.filter((c) => c.stale === true).length,
    pinned_count: list.filter((c) => c.pinned === true).length,
    provider_counts: providers,
    selected_score: selected,
    runner_up_score: runnerUp,
    score_margin: selected !== null && runnerUp !== null ? selected - runnerUp : null,
  };
}

function candidateCount(gauge: Json | null): number | null {
  const n = finiteOrNull(gauge?.candidate_count);
  if (n !== null) return n;
  return Array.isArray(gauge?.candidates) ? (gauge!.candidates as unknown[]).length : null;
}

function pressureBlock(pressure: Json | null): Json {
  return {
    ...pickFields(pressure, PRESSURE_FIELDS),
    size_evidence: objectOf(pressure?.size_evidence) ? pickFields(pressure!.size_evidence, SIZE_FIELDS) : null,
    pressure_diagnostics: objectOf(pressure?.pressure_diagnostics) ? pickFields(pressure!.pressure_diagnostics, DIAGNOSTIC_FIELDS) : null,
    ledger_evidence: objectOf(pressure?.ledger_evidence) ? pickFields(pressure!.ledger_evidence, LEDGER_FIELDS) : null,
  };
}

function displayBlock(visual: ContextPressureVisual): Json {
  const out: Json = {};
  const v = visual as unknown as Json;
  for (const key of DISPLAY_FIELDS) out[key] = key === "reason_codes" ? [...visual.reason_codes] : (v[key] ?? null);
  return out;
}

function evidenceQuality(t: TrackingReadout, visual: ContextPressureVisual, pressure: Json | null) {
  const state = t.state;
  const labels = new Set<string>();
  const source = visual.raw.evidence_source.toLowerCase();
  const confidence = visual.raw.evidence_confidence.toLowerCase();
  const lowerCategory = visual.evidence_quality_category === "lower_bound_observed" || visual.evidence_quality_category === "lower_bound_remembered";
  const unavailable = state === "UNAVAILABLE" || state === "PINNED_UNAVAILABLE" || visual.readiness_band === "UNKNOWN";
  const stale = t.stale || state.includes("STALE") || pressure?.stale === true;
  const pinned = state.includes("PINNED") || t.pinned;
  const degraded = t.posture === "WATCH" || t.posture === "DANGER" || visual.stale_or_degraded_tracking;
  if (unavailable) labels.add("unavailable");
  if (state === "AMBIGUOUS") labels.add("ambiguous");
  if (pinned) labels.add("pinned");
  if (stale) labels.add("stale");
  if (degraded) labels.add("degraded");
  if (visual.source_treatment === "fixture") labels.add("fixture");
  if (visual.source_treatment === "dev_override") labels.add("dev_override");
  if (visual.source_treatment === "remembered") labels.add("remembered");
  labels.add(visual.evidence_quality_category);
  if (lowerCategory || visual.source_treatment === "partial_unknown_ceiling" || confidence.includes("lower") || source.includes("lower"))
    labels.add("lower_bound");
  if (confidence.includes("observed") || source.includes("observed")) labels.add("observed");

  const sizeSource = textOf(objectOf(pressure?.size_evidence)?.evidence_source) || textOf(pressure?.evidence_source);
  const sizeConfidence = textOf(objectOf(pressure?.size_evidence)?.evidence_confidence) || textOf(pressure?.evidence_confidence);
  const domVisible = sizeSource.includes("dom_visible") && (sizeSource.includes("lower_bound") || sizeConfidence.includes("lower"));
  const lowerBound = labels.has("lower_bound");
  const note = domVisible
    ? "Visible DOM lower bound only; reopened or virtualized old ChatGPT history may be undercounted. Compare with a local export audit for full-export counts."
    : lowerBound
      ? "Observed lower-bound evidence only; this is not full conversation context usage."
      : null;
  return {
    labels: [...labels].sort(),
    category: visual.evidence_quality_category || "unknown",
    lower_bound_only: lowerBound,
    dom_visible_lower_bound_only: domVisible,
    dom_virtualized_history_undercount_possible: domVisible,
    diagnostic_note: note,
    lower_bound_capped_below_handoff_now: lowerBound && visual.readiness_band === "HANDOFF_SOON" && !visual.danger_visible,
    claims_exact_live_remaining_context: false,
    unavailable,
    stale,
    pinned,
    ambiguous: state === "AMBIGUOUS",
    degraded,
  };
}

export function trackingDisplay(t: TrackingReadout): string {
  const prefix = t.prefix && t.prefix !== "UNAVAILABLE" ? `${t.prefix} ` : "";
  return `${prefix}${t.provider} · ${t.posture} (${t.confidence})`;
}

export function buildContextProofSnapshot(input: ProofInput): ContextProofSnapshot {
  const status = objectOf(input.status) ?? {};
  const capturedAt = input.capturedAt ?? Date.now();
  const gauge = objectOf(input.contextGauge !== undefined ? input.contextGauge : status.context_gauge);
  const pressure = objectOf(input.pressure !== undefined ? input.pressure : objectOf(status.frontier)?.context_pressure);
  const page = objectOf(gauge?.monitored_page);
  const operational = input.derived?.operational ?? buildOperationalReadout({ pressure, tracking: gauge, nowMs: capturedAt });
  const visual = input.derived?.visuals ?? buildContextPressureVisual({ operational });
  const t = buildTrackingReadout({ contextGauge: gauge }, visual.evidence_state);
  const readout = { ...t, display: trackingDisplay(t), ...(input.derived?.contextReadout ?? {}) };
  const risk = input.derived?.handoffRisk ?? { state: visual.readiness_band, visible: visual.handoff_arrow_visible, danger_visible: visual.danger_visible };

  const generated = epochMsOf(gauge?.generated_at ?? gauge?.updated_at);
  const snapshotAge = finiteOrNull(gauge?.snapshot_age_seconds) ?? (generated === null ? null : Math.max(0, Math.round((capturedAt - generated) / 1000)));
  const heartbeatAge = finiteOrNull(page?.heartbeat_age_seconds) ?? ageSeconds(capturedAt, page?.last_heartbeat_ts);

  const snapshot: Json = {
    kind: "ghost_ctx_proof_snapshot",
    version: 1,
    capture: { timestamp: new Date(capturedAt).toISOString(), source: "ghost_surface" },
    request: requestBlock(input.request),
    raw_safe: {
      context_gauge: gauge
        ? {
            ...pickFields(gauge, ["mode", "state", "generated_at", "updated_at", "snapshot_age_seconds", "stale_age_seconds"]),
            candidate_count: candidateCount(gauge),
            candidate_summary: candidateSummary(gauge, page),
            monitored_page: page ? pickFields(page, PAGE_FIELDS) : null,
          }
        : null,
      frontier_context_pressure: pressure ? pressureBlock(pressure) : null,
    },
    derived: {
      context_readout: pickFields(readout, READOUT_FIELDS),
      display: displayBlock(visual),
      handoff: { state: risk.state, visible: risk.visible, danger_visible: risk.danger_visible },
      raw_visuals: pickFields(visual.raw, RAW_VISUAL_FIELDS),
    },
    evidence_quality: evidenceQuality(t, visual, pressure),
    monitored_page_identity: pickFields(page, IDENTITY_FIELDS),
    ages: {
      snapshot_age_seconds: snapshotAge,
      stale_age_seconds: finiteOrNull(gauge?.stale_age_seconds),
      monitored_page_updated_age_seconds: ageSeconds(capturedAt, page?.updated_ts),
      last_heartbeat_age_seconds: heartbeatAge,
    },
    privacy: {
      raw_transcript_included: false,
      raw_prompt_included: false,
      raw_page_body_included: false,
      auth_material_included: false,
      url_policy: "origin_host_and_sanitized_path_only",
      claims_exact_live_remaining_context: false,
    },
  };
  const evidence = input.sourceEvidence ?? null;
  if (evidence?.attached) {
    snapshot.source_evidence = {
      ...(evidence as unknown as Json),
      attached: true,
      attachment_state: evidence.attachment_state || "trusted_match",
      attachment_reason: evidence.attachment_reason,
      provider_compatible: evidence.provider_compatible,
      host_compatible: evidence.host_compatible,
    };
  }
  const diagnostics = input.sourceEvidenceDiagnostics ?? null;
  snapshot.source_evidence_status = {
    ...(diagnostics ?? { state: "missing", label: "SOURCE EVIDENCE MISSING" }),
    raw_text_included: false,
    claims_exact_live_remaining_context: false,
    drives_live_readiness: false,
  };
  return snapshot as ContextProofSnapshot;
}

const upper = (text: unknown) => textOf(text).toUpperCase().replace(/_/g, " ");

function providerName(value: unknown): string {
  return providerDisplayName(value) ?? (textOf(value) || "unknown");
}

export function contextProofText(snapshot: ContextProofSnapshot): string {
  const s = snapshot as Json;
  const raw = objectOf(objectOf(s.raw_safe)?.context_gauge);
  const page = objectOf(raw?.monitored_page) ?? {};
  const derived = objectOf(s.derived) ?? {};
  const readout = objectOf(derived.context_readout) ?? {};
  const display = objectOf(derived.display) ?? {};
  const visuals = objectOf(derived.raw_visuals) ?? {};
  const handoff = objectOf(derived.handoff) ?? {};
  const quality = objectOf(s.evidence_quality) ?? {};
  const labels = Array.isArray(quality.labels) ? (quality.labels as string[]) : [];
  const sourceStatus = objectOf(s.source_evidence_status) ?? {};
  const evidence = objectOf(s.source_evidence);
  const label = textOf(display.evidence_source_label);
  const count = finiteOrNull(raw?.candidate_count);
  const lines = [
    "Ghost CTX Proof Snapshot",
    `Mode: ${textOf(raw?.mode) || textOf(objectOf(s.request)?.mode) || "unknown"}`,
    `Page: ${providerName(page.provider)} · ${textOf(page.title_trunc) || textOf(page.source_label) || textOf(page.provider) || "unavailable"}`,
    `Tracking: ${textOf(readout.state) || "UNKNOWN"} / ${textOf(readout.posture) || "UNKNOWN"}`,
    `Readiness: ${textOf(display.readiness_label) || textOf(display.readiness_band) || "UNKNOWN"}`,
    label ? `Evidence: ${label}${labels.length ? `; ${labels.join(", ")}` : ""}` : "Evidence: unavailable",
    quality.diagnostic_note ? `Evidence note: ${quality.diagnostic_note}` : "",
    `Source evidence: ${textOf(sourceStatus.label) || textOf(sourceStatus.state) || "SOURCE EVIDENCE MISSING"}`,
    evidence ? exportHistoryLine(evidence, { liveDomLowerBoundOnly: quality.dom_visible_lower_bound_only === true }) : "",
    `Handoff: ${handoff.visible === true ? "yes" : "no"}`,
    `Danger: ${handoff.danger_visible === true ? "yes" : "no"}`,
    count !== null ? `Candidates: ${count} total` : "Candidates: unavailable",
    `Reason: ${textOf(visuals.reason) || textOf(readout.reason) || "unavailable"}`,
  ].filter((line) => line !== "");
  return [...lines, "", "JSON:", JSON.stringify(snapshot, null, 2)].join("\n");
}

function evidenceKind(label: string): string {
  for (const prefix of ["SIZE EST", "WEB BAND", "WEB SCORE", "OBS FILL"]) if (label.startsWith(prefix)) return prefix;
  if (label.startsWith("DEV ")) return "DEV EVIDENCE";
  return label || "EVIDENCE";
}

export function contextProofCompactLine(snapshot: ContextProofSnapshot): string {
  const s = snapshot as Json;
  const derived = objectOf(s.derived) ?? {};
  const readout = objectOf(derived.context_readout) ?? {};
  const display = objectOf(derived.display) ?? {};
  const raw = objectOf(objectOf(s.raw_safe)?.context_gauge);
  const count = finiteOrNull(raw?.candidate_count);
  const percent = typeof display.ring_fill_ratio === "number" ? ` ${display.ring_fill_percent}%` : "";
  return [
    `CTX ${upper(display.readiness_band) || "UNKNOWN"}`,
    `${upper(readout.state) || "UNKNOWN"}/${upper(readout.posture) || "UNKNOWN"}`,
    `${upper(evidenceKind(textOf(display.evidence_source_label)))}${percent}`,
    count !== null ? `${count} CAND` : "CAND UNKNOWN",
    display.danger_visible === true ? "DANGER" : "",
    display.handoff_arrow_visible === true ? "HANDOFF" : "",
  ]
    .filter((part) => part !== "")
    .join(" · ");
}
