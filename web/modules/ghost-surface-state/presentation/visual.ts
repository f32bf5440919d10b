// How a readiness verdict is shown and explained: ring fill and its kind,
// tone, a short evidence qualifier, the evidence label, the pinned-source
// badge, reason codes and the tooltip that says what the reading is and is
// not. Pure; builds the readout itself when given the readout arguments.
import { buildOperationalReadout, type OperationalContextReadout, type ReadoutArgs } from "../context-pressure/readout";
import { LOWER_BOUND_WORDING } from "../context-pressure/size-evidence";
import type { ReadinessState } from "../context-pressure/thresholds";
import { clampedOrNull, numberOf, percentOfRatio } from "../context-pressure/values";
import { ageText, compactCount, percentText } from "./formats";

export type SourceTreatment = "fixture" | "dev_override" | "remembered" | "partial_unknown_ceiling" | "size_estimate" | "live" | "none";
export type EvidenceQuality = "lower_bound_remembered" | "lower_bound_observed" | "observed_pressure" | "metadata_only" | "unknown";
export type VisualEvidenceState = "fresh" | "remembered" | "export_backed" | "unavailable";
export type SemanticTone = "critical" | "warning" | "ok" | "muted";
export type RingFillKind = "unavailable" | "export_backed" | "lower_bound" | "remembered" | "fresh";
export type QualifierTone = "muted" | "export" | "remembered" | "caution" | "none";
export type PinnedTone = "missing" | "attention" | "quiet" | "";

type RawFromReadout =
  | "state"
  | "label"
  | "provider"
  | "model"
  | "pressure_ratio"
  | "visual_ratio"
  | "visual_ratio_source"
  | "band"
  | "threshold_profile"
  | "evidence_age_seconds"
  | "evidence_source"
  | "evidence_confidence"
  | "size_evidence_source"
  | "size_evidence_confidence"
  | "size_evidence_reported_source"
  | "size_evidence_reported_confidence"
  | "size_evidence_ratio"
  | "estimated_observed_tokens"
  | "context_ceiling_tokens"
  | "ceiling_source_confidence"
  | "ceiling_source_kind"
  | "claims_exact_live_remaining_context"
  | "reason"
  | "visual_subdued"
  | "floor_applied"
  | "floor_ratio"
  | "floor_observed_at_ms"
  | "fresh_pressure_ratio"
  | "provisional_composer_tokens"
  | "pending_input_tokens"
  | "pending_input_state"
  | "unmeasured_attachment_count";

// The readout's own values, with the evidence state as resolved here.
export type VisualRaw = Pick<OperationalContextReadout, RawFromReadout> & {
  evidence_state: VisualEvidenceState;
  evidence_quality_category: EvidenceQuality;
  has_pressure_signal: boolean;
  tracking_state: string;
  tracking_posture: string;
  tracking_degraded: boolean;
};

export interface ContextPressureVisual {
  readiness_band: ReadinessState;
  readiness_label: string;
  semantic_tone: SemanticTone;
  color_token: SemanticTone;
  ring_fill_ratio: number | null;
  ring_fill_percent: number;
  pressure_ratio: number | null;
  pressure_percent: number | null;
  over_limit: boolean;
  over_limit_percent: number;
  ring_fill_kind: RingFillKind;
  evidence_state: VisualEvidenceState;
  evidence_age_seconds: number | null;
  qualifier_label: string;
  qualifier_short: string;
  qualifier_tone: QualifierTone;
  text_tone: SemanticTone;
  pulse_mode: "pulse" | "none";
  handoff_arrow_visible: boolean;
  danger_visible: boolean;
  tooltip_summary: string;
  evidence_source_label: string;
  source_treatment: SourceTreatment;
  evidence_quality_category: EvidenceQuality;
  source_limited: boolean;
  lower_bound_context_usage_note: string | null;
  reason_codes: string[];
  pinned_source_visible: boolean;
  pinned_source_label: string;
  pinned_source_tone: PinnedTone;
  pinned_source_tooltip: string;
  pinned_source_reason_codes: string[];
  pin_remembered: boolean;
  pin_released_reason: string;
  remembered_pressure: boolean;
  stale_or_degraded_tracking: boolean;
  fixture_evidence: boolean;
  raw: VisualRaw;
}

export const LOWER_BOUND_NOTES = {
  thread:
    "Cumulative thread lower bound: the most conversation text ever visible on this thread, accepted turns across reloads, and the observed length of pastes the provider turned into attachments; this is observed lower-bound evidence, not full conversation context usage.",
  dom: "Visible DOM lower-bound evidence; this is observed lower-bound evidence, not full conversation context usage.",
  remembered: "Remembered lower-bound evidence; this is observed lower-bound evidence, not full conversation context usage.",
  observed: "Observed lower-bound evidence; this is not full conversation context usage.",
} as const;

export function readinessText(state: unknown): string {
  if (state === "HANDOFF_SOON") return "HANDOFF SOON";
  if (state === "HANDOFF_NOW") return "HANDOFF NOW";
  if (state === "OK" || state === "WATCH") return state;
  return "UNKNOWN";
}

function treatmentOf(r: OperationalContextReadout): SourceTreatment {
  const s = r.evidence_source;
  const c = r.evidence_confidence;
  if (s === "context_lab_fixture" || c === "dev_fixture") return "fixture";
  if (s === "dev_override" || s === "dev_override_size_estimate" || c === "dev_override") return "dev_override";
  if (s === "remembered_same_page_pressure" || s === "remembered_numeric_lower_bound" || c.startsWith("remembered") || r.visual_subdued) return "remembered";
  if (c === "partial_unknown_ceiling") return "partial_unknown_ceiling";
  if (s === "size_evidence_estimate") return "size_estimate";
  return r.hasPressureSignal ? "live" : "none";
}

function isLowerBound(r: OperationalContextReadout): boolean {
  return [
    r.evidence_source,
    r.evidence_confidence,
    r.size_evidence_source,
    r.size_evidence_confidence,
    r.size_evidence_reported_source,
    r.size_evidence_reported_confidence,
  ].some((text) => LOWER_BOUND_WORDING.test(text ?? ""));
}

function categoryOf(r: OperationalContextReadout, treatment: SourceTreatment, lowerBound: boolean): EvidenceQuality {
  if (r.evidence_source === "remembered_numeric_lower_bound" || (treatment === "remembered" && lowerBound)) return "lower_bound_remembered";
  if (lowerBound || treatment === "partial_unknown_ceiling") return "lower_bound_observed";
  if (r.hasPressureSignal && treatment !== "none") return "observed_pressure";
  if (r.context_ceiling_tokens !== null && r.context_ceiling_tokens > 0) return "metadata_only";
  return "unknown";
}

function evidenceStateOf(r: OperationalContextReadout, treatment: SourceTreatment, category: EvidenceQuality): VisualEvidenceState {
  const own = r.evidence_state;
  if (own === "fresh" || own === "remembered" || own === "export_backed" || own === "unavailable") return own;
  if (/export/.test(r.evidence_source) || /export/.test(r.evidence_confidence)) return "export_backed";
  if (treatment === "remembered") return "remembered";
  if (r.state === "UNKNOWN" || treatment === "none" || category === "unknown") return "unavailable";
  return "fresh";
}

const isLowerBoundCategory = (c: EvidenceQuality) => c === "lower_bound_remembered" || c === "lower_bound_observed";

interface Qualifier {
  label: string;
  tone: QualifierTone;
  short: string;
}

function qualifierOf(state: VisualEvidenceState, treatment: SourceTreatment, category: EvidenceQuality, age: string): Qualifier {
  const withAge = (label: string) => (age ? `${label} · ${age}` : label);
  const short = (...parts: string[]) => parts.filter((p) => p !== "").join("·");
  if (state === "unavailable") return { label: "unavailable", tone: "muted", short: "" };
  if (state === "export_backed") return { label: withAge("export"), tone: "export", short: short("EXP", age) };
  if (state === "remembered" && isLowerBoundCategory(category))
    return { label: withAge("remembered · lower bound"), tone: "remembered", short: short("MEM", "LB", age) };
  if (state === "remembered") return { label: withAge("remembered"), tone: "remembered", short: short("MEM", age) };
  if (treatment === "partial_unknown_ceiling" || treatment === "size_estimate") return { label: "source-limited", tone: "caution", short: "LTD" };
  if (isLowerBoundCategory(category)) return { label: "lower bound", tone: "caution", short: "LB" };
  return { label: "", tone: "none", short: "" };
}

function toneOf(state: ReadinessState): SemanticTone {
  if (state === "HANDOFF_NOW") return "critical";
  if (state === "HANDOFF_SOON" || state === "WATCH") return "warning";
  if (state === "OK") return "ok";
  return "muted";
}

function lowerBoundNote(r: OperationalContextReadout, category: EvidenceQuality): string | null {
  if (!isLowerBoundCategory(category)) return null;
  const source = r.evidence_source.toLowerCase();
  const size = r.size_evidence_source.toLowerCase();
  const reported = r.size_evidence_reported_source.toLowerCase();
  if (source.includes("thread_cumulative") || reported.includes("thread_cumulative")) return LOWER_BOUND_NOTES.thread;
  if (source.includes("dom_visible") || reported.includes("dom_visible") || size.includes("visible")) return LOWER_BOUND_NOTES.dom;
  if (category === "lower_bound_remembered") return LOWER_BOUND_NOTES.remembered;
  return LOWER_BOUND_NOTES.observed;
}

function evidenceSourceLabel(r: OperationalContextReadout, treatment: SourceTreatment, category: EvidenceQuality, note: string | null): string {
  const tokens = compactCount(r.estimated_observed_tokens);
  const anyRatio = r.pressure_ratio ?? r.visual_ratio;
  if (treatment === "fixture") return "CONTEXT LAB FIXTURE";
  if (treatment === "dev_override") return tokens ? `DEV SIZE ${tokens} TOK` : anyRatio !== null ? `DEV ${percentText(anyRatio)}` : "DEV OVERRIDE";
  if (treatment === "remembered") {
    if (category === "lower_bound_remembered") return "REMEMBERED LOWER BOUND";
    const ratio = r.visual_ratio ?? r.pressure_ratio;
    return ratio !== null ? `REMEMBERED ${percentText(ratio)}` : "REMEMBERED PRESSURE";
  }
  if (category === "lower_bound_observed") {
    if (note === LOWER_BOUND_NOTES.thread) return "THREAD LOWER BOUND";
    if (note === LOWER_BOUND_NOTES.dom) return "VISIBLE DOM LOWER BOUND";
    return tokens ? `LOWER BOUND ${tokens} TOK` : "LOWER BOUND";
  }
  if (treatment === "size_estimate") return tokens ? `SIZE EST ${tokens} TOK` : "SIZE EST";
  if (r.visual_ratio_source === "band_derived_minimum" && r.visual_ratio !== null) return `WEB BAND ${percentText(r.visual_ratio)}`;
  if (r.ratioSource === "observed_fill_ratio" && r.pressure_ratio !== null) return `OBS FILL ${percentText(r.pressure_ratio)}`;
  if (r.context_ceiling_tokens !== null && r.context_ceiling_tokens > 0) {
    const ceiling = compactCount(r.context_ceiling_tokens);
    return ceiling ? `CTX ${ceiling} META` : "CTX META";
  }
  return "PRESS UNKNOWN";
}

function reasonCodes(r: OperationalContextReadout, treatment: SourceTreatment, category: EvidenceQuality): string[] {
  const codes: string[] = [];
  const add = (code: string, when: boolean) => when && !codes.includes(code) && codes.push(code);
  add("no_trustworthy_pressure", !r.hasPressureSignal || r.state === "UNKNOWN");
  add("tracking_not_readiness", r.trackingDegraded);
  add("fixture_evidence", treatment === "fixture");
  add("dev_override_evidence", treatment === "dev_override");
  add("remembered_pressure", treatment === "remembered");
  add("lower_bound_observed", category === "lower_bound_observed");
  add("lower_bound_remembered", category === "lower_bound_remembered");
  add("metadata_only", category === "metadata_only");
  add("partial_size_estimate", treatment === "size_estimate");
  add("partial_unknown_ceiling", treatment === "partial_unknown_ceiling");
  add("subdued_remembered_visual", r.visual_subdued);
  add("watch_not_handoff", r.state === "WATCH");
  add("handoff_soon", r.state === "HANDOFF_SOON");
  add("handoff_now", r.state === "HANDOFF_NOW");
  return codes;
}

interface PinnedBadge {
  visible: boolean;
  label: string;
  tone: PinnedTone;
  tooltip: string;
  codes: string[];
}

function pinExpiry(seconds: number | null): string {
  if (seconds === null) return "";
  if (seconds < 90) return "; the pin is about to be released";
  const m = Math.round(seconds / 60);
  return m >= 120 ? `; the pin is released after about ${Math.round(m / 60)}h unseen` : `; the pin is released after about ${m}m unseen`;
}

function pinnedBadge(r: OperationalContextReadout): PinnedBadge {
  if (!r.pinned_active) return { visible: false, label: "", tone: "", tooltip: "", codes: [] };
  const pinState = r.pin_state.toUpperCase();
  if (r.trackingState === "PINNED_UNAVAILABLE" || pinState === "UNAVAILABLE" || pinState === "MISSING") {
    const codes = ["pinned_source", "pinned_source_missing"];
    if (r.pin_remembered) codes.push("pinned_source_remembered");
    const tooltip = r.pin_remembered
      ? `Ghost is locked to a pinned source, but that monitored page is unavailable. The pin is remembered identity only: no live context is shown, and Ghost reconnects when the same thread reports again${pinExpiry(r.pin_expires_in_seconds)}. This does not imply handoff danger.`
      : "Ghost is locked to a pinned source, but that monitored page is unavailable. This does not imply handoff danger.";
    return { visible: true, label: "PIN MISSING", tone: "missing", tooltip, codes };
  }
  if (r.trackingState === "PINNED_STALE" || pinState === "STALE") {
    return {
      visible: true,
      label: "PIN STALE",
      tone: "attention",
      tooltip: "Ghost is locked to a pinned source, but the pinned monitored-page signal is stale or degraded. This does not imply handoff danger.",
      codes: ["pinned_source", "pinned_source_stale"],
    };
  }
  return {
    visible: true,
    label: "PIN",
    tone: "quiet",
    tooltip: "Ghost is intentionally tracking this pinned source.",
    codes: ["pinned_source", "pinned_source_current"],
  };
}

function countNotes(r: OperationalContextReadout): string[] {
  const notes: string[] = [];
  const positive = (n: number | null): n is number => n !== null && n > 0;
  const n = (v: number) => compactCount(v);
  if (positive(r.provisional_composer_tokens)) notes.push(`Composer draft ~${n(r.provisional_composer_tokens)} tokens is provisional and not counted.`);
  if (positive(r.pending_input_tokens)) {
    notes.push(
      r.pending_input_state === "not_accepted"
        ? `The last send (~${n(r.pending_input_tokens)} tokens) was not accepted by the provider and is not counted.`
        : `A sent message (~${n(r.pending_input_tokens)} tokens) is not counted until the provider starts replying.`,
    );
  }
  if (positive(r.generated_paste_tokens))
    notes.push(
      `Includes ~${n(r.generated_paste_tokens)} tokens from pasted text the provider turned into an attachment (its observed paste length, tied to that attachment).`,
    );
  const k = r.generated_paste_unproven_count;
  if (positive(k)) {
    notes.push(
      k === 1
        ? `${k} large paste was turned into an attachment by the provider; its size cannot be proven from the page, so it is not counted and real usage is higher.`
        : `${k} large pastes were turned into attachments by the provider; their size cannot be proven from the page, so it is not counted and real usage is higher.`,
    );
  }
  const a = r.unmeasured_attachment_count;
  if (positive(a))
    notes.push(`${a} attachment-style ${a === 1 ? "item" : "items"} in this thread; their content size is unknown and not counted, so real usage is higher.`);
  return notes;
}

interface SummaryParts {
  badge: PinnedBadge;
  evidenceLabel: string;
  ringRatio: number | null;
  ringKind: RingFillKind;
  treatment: SourceTreatment;
  note: string | null;
}

function tooltipSummary(r: OperationalContextReadout, p: SummaryParts): string {
  const ceiling = compactCount(r.context_ceiling_tokens);
  const overRatio = r.pressure_ratio ?? r.visual_ratio;
  const sentences: string[] = [
    `Operational handoff guidance: ${r.label || "UNKNOWN"}.`,
    `Evidence: ${p.evidenceLabel}.`,
    p.badge.visible ? `Pinned source: ${p.badge.label} (${p.badge.tone}).` : "",
    r.pin_released_reason === "ttl_expired" && !p.badge.visible
      ? "The pin was released after its page went unseen past the pin window; Ghost follows the active page again."
      : "",
    `Ring fill: ${p.ringRatio !== null ? percentText(p.ringRatio) : "unavailable"} (${p.ringKind}).`,
  ];
  if (overRatio !== null && overRatio >= 1) {
    const pct = percentOfRatio(overRatio);
    sentences.push(
      `Estimated lower-bound pressure has reached ${pct}% of the published ${ceiling || r.model} context window${pct > 100 ? ` (about ${pct - 100}% past it)` : ""}. This is observed thread evidence against published metadata, not exact provider usage: the provider may compact, summarize or drop history rather than send all of it. Hand off now.`,
    );
  }
  sentences.push(
    `Monitored page freshness: ${r.trackingState || "UNAVAILABLE"} / ${r.trackingPosture || "UNKNOWN"}${r.trackingDegraded ? " / degraded" : ""}.`,
  );
  if (r.threshold_profile) sentences.push(`Threshold profile: ${r.threshold_profile}.`);
  sentences.push(
    ceiling
      ? `Context ceiling: Published API model maximum ${ceiling} (source: ${r.ceiling_source_confidence || "unspecified"}); not an observed limit for your subscription.`
      : "Context ceiling unknown: no published or observed window is available for this model.",
  );
  if (r.size_evidence_source)
    sentences.push(
      `Size evidence: ${r.size_evidence_source} (${r.size_evidence_confidence}); estimates classify pressure only and are not exact live remaining context.`,
    );
  if (p.treatment === "partial_unknown_ceiling")
    sentences.push("Ceiling confidence is unknown; size evidence is partial and can warn without claiming a measured ratio.");
  if (p.treatment === "fixture") sentences.push("Context Lab fixture is active; this is dev/test evidence.");
  if (p.treatment === "dev_override") sentences.push("Developer override is active; this is not live measured evidence.");
  if (r.evidence_source === "remembered_numeric_lower_bound")
    sentences.push("Using remembered numeric lower-bound evidence; this is not exact live remaining context.");
  if (p.note) sentences.push(p.note);
  if (r.floor_applied) {
    if (r.floor_ratio === null) {
      sentences.push(
        `Remembered lower bound for this thread: at least ${compactCount(r.estimated_observed_tokens) || "some"} tokens were already observed; the context ceiling is unknown, so no percentage is shown.`,
      );
    } else {
      const fresh =
        r.fresh_pressure_ratio === null ? "; fresh pressure is unavailable" : `; the fresh visible reading is ${percentText(r.fresh_pressure_ratio)}`;
      sentences.push(
        `Remembered lower bound for this thread: at least ${percentText(r.floor_ratio)} was already observed${fresh}. A smaller visible window cannot erase what the thread already contained.`,
      );
    }
  }
  sentences.push(...countNotes(r));
  if (r.visual_subdued) sentences.push("Fresh pressure is unavailable; same-page pressure was remembered.");
  if (r.reason) sentences.push(`Reason: ${r.reason}`);
  return sentences.filter((s) => s !== "").join(" ");
}

export type VisualArgs = { operational: OperationalContextReadout } | ReadoutArgs;

export function buildContextPressureVisual(args: VisualArgs = {}): ContextPressureVisual {
  const r = "operational" in args && args.operational ? args.operational : buildOperationalReadout(args as ReadoutArgs);
  const treatment = treatmentOf(r);
  const lowerBound = isLowerBound(r);
  const category = categoryOf(r, treatment, lowerBound);
  const evidenceState = evidenceStateOf(r, treatment, category);
  const qualifier = qualifierOf(evidenceState, treatment, category, ageText(r.evidence_age_seconds));
  const unknown = r.state === "UNKNOWN";
  const ringRatio = unknown ? null : clampedOrNull(numberOf(r.visual_ratio), 0, 1);
  const ringKind: RingFillKind =
    r.visual_ratio === null || unknown
      ? "unavailable"
      : evidenceState === "export_backed"
        ? "export_backed"
        : isLowerBoundCategory(category)
          ? "lower_bound"
          : evidenceState === "remembered" || treatment === "remembered"
            ? "remembered"
            : "fresh";
  const pressureRatio = unknown ? null : clampedOrNull(numberOf(r.pressure_ratio ?? r.visual_ratio), 0, Infinity);
  const pressurePercent = pressureRatio === null ? null : percentOfRatio(pressureRatio);
  const overLimit = pressureRatio !== null && pressureRatio >= 1 && r.context_ceiling_tokens !== null && r.context_ceiling_tokens > 0;
  const tone = toneOf(r.state);
  const note = lowerBoundNote(r, category);
  const evidenceLabel = evidenceSourceLabel(r, treatment, category, note);
  const badge = pinnedBadge(r);
  return {
    readiness_band: r.state,
    readiness_label: readinessText(r.state),
    semantic_tone: tone,
    color_token: tone,
    ring_fill_ratio: ringRatio,
    ring_fill_percent: ringRatio === null ? 0 : Math.round(ringRatio * 100),
    pressure_ratio: pressureRatio,
    pressure_percent: pressurePercent,
    over_limit: overLimit,
    over_limit_percent: overLimit && pressurePercent !== null ? pressurePercent - 100 : 0,
    ring_fill_kind: ringKind,
    evidence_state: evidenceState,
    evidence_age_seconds: r.evidence_age_seconds,
    qualifier_label: qualifier.label,
    qualifier_short: qualifier.short,
    qualifier_tone: qualifier.tone,
    text_tone: tone,
    pulse_mode: r.gauge_should_pulse && r.state === "HANDOFF_NOW" ? "pulse" : "none",
    handoff_arrow_visible: r.state === "HANDOFF_SOON" || r.state === "HANDOFF_NOW",
    danger_visible: r.state === "HANDOFF_NOW",
    tooltip_summary: tooltipSummary(r, { badge, evidenceLabel, ringRatio, ringKind, treatment, note }),
    evidence_source_label: evidenceLabel,
    source_treatment: treatment,
    evidence_quality_category: category,
    source_limited: qualifier.label === "source-limited" || isLowerBoundCategory(category) || treatment === "partial_unknown_ceiling",
    lower_bound_context_usage_note: note,
    reason_codes: reasonCodes(r, treatment, category),
    pinned_source_visible: badge.visible,
    pinned_source_label: badge.label,
    pinned_source_tone: badge.tone,
    pinned_source_tooltip: badge.tooltip,
    pinned_source_reason_codes: badge.codes,
    pin_remembered: r.pin_remembered,
    pin_released_reason: r.pin_released_reason,
    remembered_pressure: treatment === "remembered" || evidenceState === "remembered",
    stale_or_degraded_tracking: r.trackingDegraded,
    fixture_evidence: treatment === "fixture",
    raw: {
      state: r.state,
      label: r.label,
      provider: r.provider,
      model: r.model,
      pressure_ratio: r.pressure_ratio,
      visual_ratio: r.visual_ratio,
      visual_ratio_source: r.visual_ratio_source,
      band: r.band,
      threshold_profile: r.threshold_profile,
      evidence_state: evidenceState,
      evidence_age_seconds: r.evidence_age_seconds,
      evidence_source: r.evidence_source,
      evidence_confidence: r.evidence_confidence,
      size_evidence_source: r.size_evidence_source,
      size_evidence_confidence: r.size_evidence_confidence,
      size_evidence_reported_source: r.size_evidence_reported_source,
      size_evidence_reported_confidence: r.size_evidence_reported_confidence,
      size_evidence_ratio: r.size_evidence_ratio,
      estimated_observed_tokens: r.estimated_observed_tokens,
      context_ceiling_tokens: r.context_ceiling_tokens,
      ceiling_source_confidence: r.ceiling_source_confidence,
      ceiling_source_kind: r.ceiling_source_kind,
      evidence_quality_category: category,
      claims_exact_live_remaining_context: false,
      reason: r.reason,
      has_pressure_signal: r.hasPressureSignal,
      tracking_state: r.trackingState,
      tracking_posture: r.trackingPosture,
      tracking_degraded: r.trackingDegraded,
      visual_subdued: r.visual_subdued,
      floor_applied: r.floor_applied,
      floor_ratio: r.floor_ratio,
      floor_observed_at_ms: r.floor_observed_at_ms,
      fresh_pressure_ratio: r.fresh_pressure_ratio,
      provisional_composer_tokens: r.provisional_composer_tokens,
      pending_input_tokens: r.pending_input_tokens,
      pending_input_state: r.pending_input_state,
      unmeasured_attachment_count: r.unmeasured_attachment_count,
    },
  };
}
