// The hand-off readiness verdict of the monitored chat page: the fresh
// observation when it can be trusted and belongs to the tracked page, else
// the thread's remembered lower bound, else a recent same-page memory, else
// UNKNOWN. Never a guessed zero.
import { branchEpochOf, type AuxiliaryCounts, type SizeEvidence } from "./size-evidence";
import { chooseContextEvidence, emptyPressureSignal, normalizeContextPressure, type ContextPressureSignal, type PressureConfidence } from "./signal";
import {
  bandMinimumRatio,
  readinessOfRatio,
  resolveHandoffThresholds,
  UNKNOWN_CEILING_HANDOFF_TOKENS,
  type HandoffThresholds,
  type PressureBand,
  type ReadinessState,
  type ThresholdProfile,
} from "./thresholds";
import type { ThreadContextFloor } from "./thread-floor";
import {
  observationConversationId,
  pageConversationId,
  pageIdentity,
  pinFields,
  pinLabel,
  threadKeyOfIdentity,
  trackedPage,
  trackingPostureOf,
  trackingStale,
  trackingStateOf,
  type MonitoredPageIdentity,
  type PinFields,
  type TrackingPosture,
  type TrackingState,
} from "./tracking";
import { objectOf } from "./values";

export const PRESSURE_MEMORY_TTL_MS = 1_800_000;
const FLOOR_OVERRIDE_MARGIN = 0.005;

const MISMATCH_DETAIL = "Zodovira context pressure belongs to a different monitored page identity.";
const BRANCH_REPLACED_DETAIL = "This reading predates an edit that replaced the conversation's branch.";
const FLOOR_ONLY_REASON = "Fresh Zodovira pressure is unavailable; showing the remembered lower bound already observed on this thread.";
const FLOOR_HOLDS_REASON = "The visible conversation now reads lower than this thread already showed; the remembered lower bound holds.";
const MEMORY_REASON = "Using remembered same-page context pressure; fresh Zodovira pressure is unavailable.";
const STALE_REASON = "Zodovira context pressure is stale or unavailable.";

export type VisualRatioSource = "remembered_thread_floor" | "remembered_same_page_pressure" | "pressure_ratio" | "band_derived_minimum" | null;

export interface SamePagePressureMemory {
  pressure_ratio: number | null;
  visual_ratio: number | null;
  band: PressureBand;
  readiness_state: ReadinessState;
  source: string;
  confidence: string;
  timestamp_ms: number;
  provider: string;
  model: string;
  context_ceiling_tokens: number | null;
  ceiling_source_confidence: string;
  observed_tokens: number | null;
  estimated_observed_tokens: number | null;
  evidence_state: string;
  evidence_age_seconds: number | null;
  identity: MonitoredPageIdentity;
}

export interface OperationalContextReadout extends PinFields {
  state: ReadinessState;
  label: string;
  pressure_ratio: number | null;
  ratio: number | null;
  visual_ratio: number | null;
  visual_ratio_source: VisualRatioSource;
  visual_subdued: boolean;
  threshold_profile: ThresholdProfile;
  threshold_values: HandoffThresholds;
  provider: string;
  model: string;
  context_ceiling_tokens: number | null;
  ceiling_source_confidence: string;
  ceiling_source_kind: "published_api_max" | "unknown";
  evidence_source: string;
  evidence_confidence: string;
  evidence_state: string;
  evidence_age_seconds: number | null;
  observed_tokens: number | null;
  estimated_observed_tokens: number | null;
  floor_applied: boolean;
  floor_ratio: number | null;
  floor_observed_at_ms: number | null;
  fresh_pressure_ratio: number | null;
  provisional_composer_tokens: number | null;
  pending_input_tokens: number | null;
  pending_input_state: string;
  unmeasured_attachment_count: number | null;
  generated_paste_tokens: number | null;
  generated_paste_unproven_count: number | null;
  size_evidence_source: string;
  size_evidence_confidence: string;
  size_evidence_reported_source: string;
  size_evidence_reported_confidence: string;
  size_evidence_ratio: number | null;
  size_evidence_char_count: number | null;
  size_evidence_word_count: number | null;
  size_evidence_auxiliary_counts: AuxiliaryCounts | null;
  claims_exact_live_remaining_context: false;
  reason: string;
  handoff_visible: boolean;
  danger_visible: boolean;
  gauge_should_pulse: boolean;
  handoffVisible: boolean;
  dangerVisible: boolean;
  gaugeShouldPulse: boolean;
  hasPressureSignal: boolean;
  ratioSource: string | null;
  band: PressureBand;
  confidence: PressureConfidence;
  trackingState: TrackingState;
  trackingPosture: TrackingPosture;
  trackingDegraded: boolean;
  pin_label: string | null;
  page_identity: MonitoredPageIdentity;
}

export interface ContextGaugeReading extends Omit<OperationalContextReadout, "ratio"> {
  ratio: number | null;
  dimmed: boolean;
  pulse: "pulse" | "";
}

export interface ReadoutArgs {
  pressure?: unknown;
  tracking?: unknown;
  thresholdProfile?: unknown;
  customThresholds?: unknown;
  pressureMemory?: SamePagePressureMemory | null;
  pressureMemoryTtlMs?: number;
  contextFloor?: ThreadContextFloor | null;
  nowMs?: number;
  pin?: unknown;
  // Why the monitored-page status could not be read ("" when it was).
  syncError?: string;
}

interface FloorView {
  ratio: number | null;
  tokens: number | null;
  state: ReadinessState;
  floor: ThreadContextFloor;
}

function floorView(floor: ThreadContextFloor, ceiling: number | null, thresholds: HandoffThresholds): FloorView | null {
  const tokens = floor.floor_tokens !== null && floor.floor_tokens > 0 ? floor.floor_tokens : null;
  const rescaled = tokens !== null && ceiling !== null && ceiling > 0 && ceiling !== floor.floor_ceiling_tokens;
  const ratio = rescaled ? tokens / ceiling : floor.floor_ratio;
  if (ratio === null && tokens === null) return null;
  const state: ReadinessState =
    ratio !== null ? readinessOfRatio(ratio, thresholds) : tokens !== null && tokens >= UNKNOWN_CEILING_HANDOFF_TOKENS ? "HANDOFF_SOON" : "UNKNOWN";
  return { ratio, tokens, state, floor };
}

function labelOf(state: ReadinessState): string {
  return state === "HANDOFF_NOW" ? "HANDOFF NOW" : state === "HANDOFF_SOON" ? "HANDOFF SOON" : state;
}

function sizeFields(size: SizeEvidence | null) {
  return {
    provisional_composer_tokens: size?.provisional_composer_tokens ?? null,
    pending_input_tokens: size?.pending_input_tokens ?? null,
    pending_input_state: size?.pending_input_state ?? "",
    unmeasured_attachment_count: size?.unmeasured_attachment_count ?? null,
    generated_paste_tokens: size?.generated_paste_tokens ?? null,
    generated_paste_unproven_count: size?.generated_paste_unproven_count ?? null,
    size_evidence_source: size?.source ?? "",
    size_evidence_confidence: size?.confidence ?? "",
    size_evidence_reported_source: size?.reportedEvidenceSource ?? "",
    size_evidence_reported_confidence: size?.reportedEvidenceConfidence ?? "",
    size_evidence_ratio: size?.ratio ?? null,
    size_evidence_char_count: size?.char_count ?? null,
    size_evidence_word_count: size?.word_count ?? null,
    size_evidence_auxiliary_counts: size?.auxiliary ?? null,
  };
}

type Basis = "floor" | "memory" | "fresh" | "none";

export function buildOperationalReadout(args: ReadoutArgs = {}): OperationalContextReadout {
  const nowMs = args.nowMs ?? Date.now();
  const ttl = args.pressureMemoryTtlMs ?? PRESSURE_MEMORY_TTL_MS;
  const thresholds = resolveHandoffThresholds(args.thresholdProfile ?? "balanced", args.customThresholds);
  const observation = objectOf(args.pressure);
  const tracking = args.tracking;
  const page = trackedPage(tracking);
  const trackingState = trackingStateOf(tracking);
  const trackingPosture = trackingPostureOf(tracking);
  const stale = trackingStale(tracking);

  // 1. An observation of another conversation than the tracked page never
  // speaks for it.
  let signal: ContextPressureSignal = normalizeContextPressure(observation);
  const obsConversation = observationConversationId(observation).toLowerCase();
  const pageConversation = pageConversationId(page).toLowerCase();
  const mismatched =
    observation !== null &&
    observation.context_lab_fixture !== true &&
    ((obsConversation !== "" && pageConversation !== "" && obsConversation !== pageConversation) ||
      (pageConversation === "" && trackingState === "PINNED_UNAVAILABLE"));
  if (mismatched) signal = { ...signal, trustworthy: false, hasPressureSignal: false, fresh: true, detail: MISMATCH_DETAIL };
  const identity = pageIdentity(tracking, mismatched ? null : observation);
  const threadKey = threadKeyOfIdentity(identity);

  // 2. A floor from a newer branch outdates this reading.
  const floorInput = args.contextFloor ?? null;
  const readingEpoch = branchEpochOf(signal.pressure);
  const sameThread = floorInput !== null && threadKey !== null && floorInput.identity_key === threadKey;
  if (!mismatched && sameThread && floorInput!.branch_epoch > readingEpoch) {
    signal = { ...emptyPressureSignal(BRANCH_REPLACED_DETAIL), fresh: true };
  }
  const epochNow = branchEpochOf(signal.pressure);

  // 4. The floor of this thread, rescaled when the ceiling changed.
  const floor = sameThread && epochNow <= floorInput!.branch_epoch ? floorView(floorInput!, signal.contextCeilingTokens, thresholds.values) : null;

  const memory = args.pressureMemory ?? null;
  const memoryUsable = memory !== null && identity.key !== "" && memory.identity?.key === identity.key && nowMs - memory.timestamp_ms <= ttl;

  let basis: Basis;
  let state: ReadinessState;
  let reason: string;
  let band: PressureBand = signal.band;
  let freshRatio: number | null = null;
  let pressureRatio: number | null = signal.pressureRatio;
  let ratioSource = signal.ratioSource;
  let evidenceSource = signal.evidenceSource;
  let evidenceConfidence = signal.evidenceConfidence;

  if (!signal.trustworthy) {
    if (floor) {
      basis = "floor";
      state = floor.state;
      reason = FLOOR_ONLY_REASON;
    } else if (memoryUsable) {
      basis = "memory";
      state = memory!.readiness_state;
      band = memory!.band;
      reason = MEMORY_REASON;
    } else {
      basis = "none";
      state = "UNKNOWN";
      // Without a reading, a failed status request is the reason, not
      // whatever the model-only observation would say of itself.
      const failed = typeof args.syncError === "string" ? args.syncError.trim() : "";
      reason = failed ? `Context status request failed: ${failed}.` : signal.fresh ? signal.detail : STALE_REASON;
    }
  } else {
    const choice = chooseContextEvidence(observation ?? {}, signal.sizeEvidence, signal.contextCeilingTokens, signal.band, thresholds.values);
    const usable = choice !== null && choice.state !== "UNKNOWN";
    const freshState: ReadinessState = usable ? choice!.state : signal.confidence === "partial" ? "WATCH" : "UNKNOWN";
    freshRatio = choice?.ratio ?? null;
    pressureRatio = freshRatio;
    ratioSource = choice?.ratioSource ?? null;
    if (choice) {
      evidenceSource = choice.source;
      evidenceConfidence = choice.confidence;
    }
    const overrides =
      floor !== null &&
      (floor.ratio === null
        ? freshRatio === null && (signal.estimatedObservedTokens ?? 0) < (floor.tokens ?? 0)
        : freshRatio === null || floor.ratio > freshRatio + FLOOR_OVERRIDE_MARGIN);
    if (overrides) {
      basis = "floor";
      state = floor!.state;
      reason = freshRatio === null ? FLOOR_ONLY_REASON : FLOOR_HOLDS_REASON;
    } else {
      basis = "fresh";
      state = freshState;
      band = signal.band === "" ? "CLEAR" : signal.band;
      reason = signal.detail;
    }
  }

  // 7. What the gauge draws. Another page's ratio is carried in the record
  // but never drawn for this one.
  let visualRatio: number | null = null;
  let visualSource: VisualRatioSource = null;
  if (basis === "floor" && floor!.ratio !== null) {
    visualRatio = floor!.ratio;
    visualSource = "remembered_thread_floor";
  } else if (basis === "memory" && memory!.visual_ratio !== null) {
    visualRatio = memory!.visual_ratio;
    visualSource = "remembered_same_page_pressure";
  } else if (pressureRatio !== null && !mismatched) {
    visualRatio = pressureRatio;
    visualSource = "pressure_ratio";
  } else if (state !== "UNKNOWN" && state !== "OK" && bandMinimumRatio(band) !== null) {
    visualRatio = bandMinimumRatio(band);
    visualSource = "band_derived_minimum";
  }

  // 8. Which evidence the readout names.
  let evidenceState: string = signal.evidenceState;
  let evidenceAge = signal.evidenceAgeSeconds;
  let observedTokens = signal.observedTokens;
  let estimatedTokens = signal.estimatedObservedTokens;
  let ceiling = signal.contextCeilingTokens;
  let ceilingConfidence = signal.ceilingSourceConfidence;
  let provider = signal.provider;
  let model = signal.model;
  if (basis === "floor") {
    const f = floor!.floor;
    evidenceSource = "remembered_thread_floor";
    evidenceConfidence = "remembered_lower_bound";
    evidenceState = "remembered";
    evidenceAge = (nowMs - f.floor_observed_at_ms) / 1000;
    observedTokens = null;
    estimatedTokens = floor!.tokens;
    ceiling = f.floor_ceiling_tokens ?? ceiling;
  } else if (basis === "memory") {
    const m = memory!;
    evidenceSource = "remembered_same_page_pressure";
    evidenceConfidence = "remembered";
    evidenceState = "remembered";
    evidenceAge = m.evidence_age_seconds;
    observedTokens = m.observed_tokens;
    estimatedTokens = m.estimated_observed_tokens;
    ceiling = m.context_ceiling_tokens;
    ceilingConfidence = m.ceiling_source_confidence;
    provider = m.provider || provider;
    model = m.model || model;
  }

  const handoff = state === "HANDOFF_SOON" || state === "HANDOFF_NOW";
  const danger = state === "HANDOFF_NOW";
  const pins = pinFields(args.pin, tracking, identity.key);
  return {
    state,
    label: labelOf(state),
    pressure_ratio: pressureRatio,
    ratio: pressureRatio,
    visual_ratio: visualRatio,
    visual_ratio_source: visualSource,
    visual_subdued: basis === "memory",
    threshold_profile: thresholds.profile,
    threshold_values: thresholds.values,
    provider,
    model,
    context_ceiling_tokens: ceiling,
    ceiling_source_confidence: ceilingConfidence,
    ceiling_source_kind: ceiling !== null && ceiling > 0 ? "published_api_max" : "unknown",
    evidence_source: evidenceSource,
    evidence_confidence: evidenceConfidence,
    evidence_state: evidenceState,
    evidence_age_seconds: evidenceAge,
    observed_tokens: observedTokens,
    estimated_observed_tokens: estimatedTokens,
    floor_applied: basis === "floor",
    floor_ratio: basis === "floor" ? floor!.ratio : null,
    floor_observed_at_ms: basis === "floor" ? floor!.floor.floor_observed_at_ms : null,
    fresh_pressure_ratio: freshRatio,
    ...sizeFields(signal.sizeEvidence),
    claims_exact_live_remaining_context: false,
    reason,
    handoff_visible: handoff,
    danger_visible: danger,
    gauge_should_pulse: danger,
    handoffVisible: handoff,
    dangerVisible: danger,
    gaugeShouldPulse: danger,
    hasPressureSignal: basis === "floor" || basis === "memory" ? true : signal.hasPressureSignal,
    ratioSource,
    band,
    confidence: signal.confidence,
    trackingState,
    trackingPosture,
    trackingDegraded: trackingState !== "SELECTED" || trackingPosture !== "HEALTHY" || stale,
    pin_label: pinLabel(pins.pinned_active, trackingState),
    page_identity: identity,
    ...pins,
  };
}

export function buildContextGaugeReading(args: ReadoutArgs = {}): ContextGaugeReading {
  const readout = buildOperationalReadout(args);
  return {
    ...readout,
    ratio: readout.visual_ratio,
    dimmed: readout.visual_ratio === null || readout.state === "UNKNOWN" || readout.visual_subdued,
    pulse: readout.gauge_should_pulse ? "pulse" : "",
  };
}

export function captureSamePageMemory(readout: OperationalContextReadout | null | undefined, nowMs: number = Date.now()): SamePagePressureMemory | null {
  if (!readout || readout.page_identity.key === "" || !readout.hasPressureSignal || readout.state === "UNKNOWN") return null;
  return {
    pressure_ratio: readout.pressure_ratio,
    visual_ratio: readout.visual_ratio,
    band: readout.band,
    readiness_state: readout.state,
    source: readout.evidence_source,
    confidence: readout.evidence_confidence,
    timestamp_ms: nowMs,
    provider: readout.provider,
    model: readout.model,
    context_ceiling_tokens: readout.context_ceiling_tokens,
    ceiling_source_confidence: readout.ceiling_source_confidence,
    observed_tokens: readout.observed_tokens,
    estimated_observed_tokens: readout.estimated_observed_tokens,
    evidence_state: readout.evidence_state,
    evidence_age_seconds: readout.evidence_age_seconds,
    identity: readout.page_identity,
  };
}
