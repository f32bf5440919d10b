// The "Zodovira context pressure" observation normalised into one signal,
// and the choice of the evidence a readiness verdict rests on.
import { lookupPublishedCeiling, type PublishedModelCeiling } from "./ceilings";
import { collectSizeEvidence, type SizeEvidence } from "./size-evidence";
import {
  normalizeBand,
  readinessOfBand,
  readinessOfRatio,
  readinessRank,
  resolveHandoffThresholds,
  UNKNOWN_CEILING_HANDOFF_TOKENS,
  type HandoffThresholds,
  type PressureBand,
  type ReadinessState,
} from "./thresholds";
import { clampedOrNull, firstNumber, type Json, numberOf, objectOf, textOf } from "./values";

export type PressureConfidence = "observed" | "partial" | "standby" | "unknown" | "dev_override" | "dev_fixture";
export type EvidenceState = "fresh" | "remembered" | "export_backed" | "unavailable" | "";

export interface ChosenEvidence {
  state: ReadinessState;
  ratio: number | null;
  ratioSource: string | null;
  source: string;
  confidence: string;
  bandSource?: string;
}

export interface ContextPressureSignal {
  pressure: Json | null;
  fresh: boolean;
  band: PressureBand;
  confidence: PressureConfidence;
  score: number | null;
  observedFillRatio: number | null;
  observedTokens: number | null;
  estimatedObservedTokens: number | null;
  sizeEvidence: SizeEvidence | null;
  pressureRatio: number | null;
  ratioSource: string | null;
  provider: string;
  model: string;
  contextCeilingTokens: number | null;
  ceilingSourceConfidence: string;
  metadata: PublishedModelCeiling | null;
  hasPressureSignal: boolean;
  trustworthy: boolean;
  evidenceState: EvidenceState;
  evidenceAgeSeconds: number | null;
  evidenceSource: string;
  evidenceConfidence: string;
  chosenEvidence: ChosenEvidence | null;
  detail: string;
}

const CONFIDENCES: readonly PressureConfidence[] = ["observed", "partial", "standby", "unknown", "dev_override", "dev_fixture"];
const CEILING_KEYS = ["contextLimit", "context_limit", "contextCeilingTokens", "context_ceiling_tokens", "ctx", "limit"];
const REMEMBERED_LOWER_BOUND = "remembered_numeric_lower_bound";

export const NO_OBSERVATION_DETAIL = "No Zodovira context-pressure observation is available.";
const AVAILABLE_DETAIL = "Zodovira context pressure is available.";

export function pressureConfidence(observation: Json): PressureConfidence {
  const raw = observation.confidence === undefined || observation.confidence === null ? observation.state : observation.confidence;
  const text = textOf(raw).toLowerCase();
  return (CONFIDENCES as readonly string[]).includes(text) ? (text as PressureConfidence) : "unknown";
}

function evidenceStateOf(value: unknown): EvidenceState {
  const text = textOf(value).toLowerCase();
  return text === "fresh" || text === "remembered" || text === "export_backed" || text === "unavailable" ? text : "";
}

export function observedFillRatioOf(observation: Json): number | null {
  return clampedOrNull(numberOf(observation.observedFillRatio), 0, Infinity) ?? clampedOrNull(numberOf(observation.observed_fill_ratio), 0, Infinity);
}

export function reportedCeilingOf(observation: Json): number | null {
  return firstNumber(observation, CEILING_KEYS);
}

function bandSourceOf(band: PressureBand): string {
  return band === "BUILDING" ? "weak_band_only" : "frontier_pressure_band";
}

// The evidence a verdict rests on, strongest first: an observed fill ratio,
// then the size estimate (when it ranks higher), then the band.
export function chooseContextEvidence(
  observation: Json,
  size: SizeEvidence | null,
  ceiling: number | null,
  band: PressureBand,
  thresholds: HandoffThresholds,
): ChosenEvidence | null {
  let choice: ChosenEvidence | null = null;
  const fill = observedFillRatioOf(observation);
  if (fill !== null) {
    choice = {
      state: readinessOfRatio(fill, thresholds),
      ratio: fill,
      ratioSource: "observed_fill_ratio",
      source: "frontier_observed_fill_ratio",
      confidence: "observed",
    };
  }
  if (size) {
    const source = size.source.replace(/^size_evidence\./, "").startsWith("dev_override") ? "dev_override_size_estimate" : "size_evidence_estimate";
    const sized: ChosenEvidence =
      ceiling !== null && ceiling > 0
        ? {
            state: readinessOfRatio(size.ratio, thresholds),
            ratio: size.ratio,
            ratioSource: "size_evidence_ratio",
            source,
            confidence: size.reportedEvidenceConfidence || size.confidence,
          }
        : {
            state: size.estimatedObservedTokens >= UNKNOWN_CEILING_HANDOFF_TOKENS ? "HANDOFF_SOON" : "UNKNOWN",
            ratio: null,
            ratioSource: null,
            source,
            confidence: "partial_unknown_ceiling",
          };
    if (!choice) choice = sized;
    else {
      const rankUp = readinessRank(sized.state) - readinessRank(choice.state);
      if (rankUp > 0 || (rankUp === 0 && (sized.ratio ?? -1) > (choice.ratio ?? -1))) choice = sized;
    }
  }
  if (band !== "" && (!choice || choice.ratio === null)) {
    const bandState = readinessOfBand(band);
    if (!choice) {
      choice = { state: bandState, ratio: null, ratioSource: null, source: bandSourceOf(band), confidence: "observed" };
    } else if (readinessRank(bandState) > readinessRank(choice.state)) {
      choice = { ...choice, state: bandState, bandSource: bandSourceOf(band) };
    }
  }
  if (!choice) return null;

  const ledger = objectOf(observation.ledger_evidence);
  if (textOf(observation.evidence_source) === REMEMBERED_LOWER_BOUND || textOf(ledger?.source) === REMEMBERED_LOWER_BOUND) {
    choice = {
      ...choice,
      source: REMEMBERED_LOWER_BOUND,
      confidence: textOf(observation.evidence_confidence) || textOf(ledger?.confidence) || "remembered_partial_lower_bound",
    };
  }
  if (observation.dev_override === true && !choice.source.startsWith("dev_override")) {
    choice = { ...choice, source: "dev_override", confidence: "dev_override" };
  } else if (observation.context_lab_fixture === true) {
    choice = { ...choice, source: "context_lab_fixture", confidence: "dev_fixture" };
  }
  return choice;
}

export function emptyPressureSignal(detail: string = NO_OBSERVATION_DETAIL): ContextPressureSignal {
  return {
    pressure: null,
    fresh: false,
    band: "",
    confidence: "unknown",
    score: null,
    observedFillRatio: null,
    observedTokens: null,
    estimatedObservedTokens: null,
    sizeEvidence: null,
    pressureRatio: null,
    ratioSource: null,
    provider: "unknown",
    model: "unknown",
    contextCeilingTokens: null,
    ceilingSourceConfidence: "unknown",
    metadata: null,
    hasPressureSignal: false,
    trustworthy: false,
    evidenceState: "unavailable",
    evidenceAgeSeconds: null,
    evidenceSource: "none",
    evidenceConfidence: "unknown",
    chosenEvidence: null,
    detail,
  };
}

export function normalizeContextPressure(observation: unknown, thresholds?: HandoffThresholds): ContextPressureSignal {
  const obs = objectOf(observation);
  if (!obs) return emptyPressureSignal();
  const values = thresholds ?? resolveHandoffThresholds("balanced").values;
  const confidence = pressureConfidence(obs);
  const band = normalizeBand(obs.band);
  const fresh = obs.stale !== true;
  const provider = textOf(obs.provider) || "unknown";
  const model = textOf(obs.model) || "unknown";
  const metadata = lookupPublishedCeiling(provider, model);
  const reported = reportedCeilingOf(obs);
  const ceiling = reported ?? metadata.context_ceiling_tokens;
  const size = collectSizeEvidence(obs, ceiling);
  const choice = chooseContextEvidence(obs, size, ceiling, band, values);
  const chosenRatio = choice?.ratio ?? null;
  const hasPressureSignal =
    fresh && confidence !== "standby" && (chosenRatio !== null || (band !== "" && band !== "CLEAR") || confidence === "partial" || size !== null);
  const trustworthy =
    hasPressureSignal && (confidence === "observed" || confidence === "partial" || confidence === "dev_override" || confidence === "dev_fixture");
  const age = numberOf(obs.evidence_age_seconds);
  return {
    pressure: obs,
    fresh,
    band,
    confidence,
    score: clampedOrNull(numberOf(obs.score), 0, 1),
    observedFillRatio: observedFillRatioOf(obs),
    observedTokens: size?.exactObservedTokens ?? null,
    estimatedObservedTokens: size?.estimatedObservedTokens ?? null,
    sizeEvidence: size,
    pressureRatio: chosenRatio,
    ratioSource: choice?.ratioSource ?? null,
    provider,
    model,
    contextCeilingTokens: ceiling,
    ceilingSourceConfidence: reported !== null ? "frontier_reported_context_limit" : metadata.confidence,
    metadata,
    hasPressureSignal,
    trustworthy,
    evidenceState: evidenceStateOf(obs.evidence_state),
    evidenceAgeSeconds: age === null ? null : Math.max(0, Math.round(age)),
    evidenceSource: choice?.source ?? (band !== "" && band !== "CLEAR" ? "frontier_pressure_band" : "none"),
    evidenceConfidence: choice?.confidence ?? confidence,
    chosenEvidence: choice,
    detail: textOf(obs.detail) || AVAILABLE_DETAIL,
  };
}
