// Size counts of the monitored conversation (tokens, words, characters)
// turned into one estimated token count, and a fill ratio when the ceiling
// is known. A word or character estimate is never an exact count.
import { clampedOrNull, type Json, numberOf, objectOf, textOf } from "./values";
import { isFiniteNumber } from "../../../runtime/json";

export interface AuxiliaryCounts {
  message_count: number | null;
  block_count: number | null;
  response_count: number | null;
  dom_snapshot_count: number | null;
}

export interface SizeEvidence {
  source: string;
  confidence: string;
  reportedEvidenceSource: string;
  reportedEvidenceConfidence: string;
  estimatedObservedTokens: number;
  exactObservedTokens: number | null;
  ratio: number | null;
  char_count: number | null;
  word_count: number | null;
  auxiliary: AuxiliaryCounts;
  accepted_history_aware: boolean;
  provisional_composer_tokens: number | null;
  pending_input_tokens: number | null;
  pending_input_state: string;
  unmeasured_attachment_count: number | null;
  branch_epoch: number | null;
  generated_paste_tokens: number | null;
  generated_paste_unproven_count: number | null;
  claimsExactLiveRemainingContext: false;
}

const TOKEN_KEYS = [
  "observedTokens",
  "observed_tokens",
  "estimatedTokens",
  "estimated_tokens",
  "roughEstimatedTokens",
  "rough_estimated_tokens",
  "tokenCount",
  "token_count",
  "tokensUsed",
  "tokens_used",
  "usedTokens",
  "used_tokens",
  "tokens",
  "dev_override_tokens",
];
const WORD_KEYS = [
  "visibleWordCount",
  "visible_word_count",
  "harvestedWordCount",
  "harvested_word_count",
  "bodyWordCount",
  "body_word_count",
  "wordCount",
  "word_count",
  "words",
  "visible_words",
  "harvested_words",
  "dev_override_words",
];
const CHAR_KEYS = [
  "visibleCharCount",
  "visible_char_count",
  "harvestedCharCount",
  "harvested_char_count",
  "bodyCharCount",
  "body_char_count",
  "characterCount",
  "character_count",
  "charCount",
  "char_count",
  "chars",
  "visible_chars",
  "harvested_chars",
  "body_chars",
  "text_len",
  "textLength",
  "text_length",
  "dev_override_chars",
];
const MESSAGE_KEYS = ["messageCount", "message_count", "messages"];
const BLOCK_KEYS = ["blockCount", "block_count", "blocks"];
const RESPONSE_KEYS = ["responseCount", "response_count", "responses"];
const SNAPSHOT_KEYS = ["domSnapshotCount", "dom_snapshot_count", "snapshotCount", "snapshot_count"];

interface Found {
  field: string;
  value: number;
}

// The observation first, then its size_evidence object; within each the
// keys in order; the first non-negative number wins.
function findCount(sources: readonly [string, Json | null][], keys: readonly string[]): Found | null {
  for (const [prefix, source] of sources) {
    if (!source) continue;
    for (const key of keys) {
      const n = numberOf(source[key]);
      if (n !== null && n >= 0) return { field: `${prefix}${key}`, value: n };
    }
  }
  return null;
}

// Wording that marks a count or a source as a lower bound only.
export const LOWER_BOUND_WORDING = /lower[_\- ]?bound|partial[_\- ]?estimate|partial[_\- ]?observation/i;

interface Candidate {
  estimate: number;
  exact: number | null;
  source: string;
  confidence: string;
}

function isDevOverride(field: string): boolean {
  return field.replace(/^size_evidence\./, "").startsWith("dev_override");
}

export function collectSizeEvidence(observation: unknown, ceiling: number | null): SizeEvidence | null {
  const obs = objectOf(observation);
  if (!obs) return null;
  const nested = objectOf(obs.size_evidence);
  const sources: [string, Json | null][] = [
    ["", obs],
    ["size_evidence.", nested],
  ];
  const reportedSource = textOf(nested?.evidence_source) || textOf(obs.evidence_source);
  const reportedConfidence = textOf(nested?.evidence_confidence) || textOf(obs.evidence_confidence);
  const historyAware = nested !== null && isFiniteNumber(nested.accepted_estimated_tokens);

  const tokens = findCount(sources, TOKEN_KEYS);
  const words = findCount(sources, WORD_KEYS);
  const chars = findCount(sources, CHAR_KEYS);

  // Order matters for ties: token, then word, then character.
  const candidates: Candidate[] = [];
  if (tokens) {
    const bare = tokens.field.replace(/^size_evidence\./, "");
    const lowerBound = /estimated|rough/i.test(bare) || LOWER_BOUND_WORDING.test(reportedSource) || LOWER_BOUND_WORDING.test(reportedConfidence);
    candidates.push({
      estimate: tokens.value,
      exact: lowerBound ? null : tokens.value,
      source: tokens.field,
      confidence: isDevOverride(tokens.field) ? "dev_override" : "explicit_or_rough_token_count",
    });
  }
  if (!historyAware && words) {
    candidates.push({
      estimate: Math.round(words.value * 1.3),
      exact: null,
      source: words.field,
      confidence: isDevOverride(words.field) ? "dev_override_estimated_from_words" : "estimated_from_word_count",
    });
  }
  if (!historyAware && chars) {
    candidates.push({
      estimate: Math.round(chars.value / 4),
      exact: null,
      source: chars.field,
      confidence: isDevOverride(chars.field) ? "dev_override_estimated_from_chars" : "estimated_from_char_count",
    });
  }
  if (candidates.length === 0) return null;
  const best = candidates.reduce((a, b) => (b.estimate > a.estimate ? b : a));

  const nestedCount = (key: string) => clampedOrNull(numberOf(nested?.[key]), 0, Infinity);
  const count = (keys: readonly string[]) => findCount(sources, keys)?.value ?? null;
  return {
    source: best.source,
    confidence: best.confidence,
    reportedEvidenceSource: reportedSource,
    reportedEvidenceConfidence: reportedConfidence,
    estimatedObservedTokens: best.estimate,
    exactObservedTokens: best.exact,
    ratio: ceiling !== null && ceiling > 0 ? Math.max(0, best.estimate / ceiling) : null,
    char_count: chars?.value ?? null,
    word_count: words?.value ?? null,
    auxiliary: {
      message_count: count(MESSAGE_KEYS),
      block_count: count(BLOCK_KEYS),
      response_count: count(RESPONSE_KEYS),
      dom_snapshot_count: count(SNAPSHOT_KEYS),
    },
    accepted_history_aware: historyAware,
    provisional_composer_tokens: nestedCount("composer_estimated_tokens"),
    pending_input_tokens: nestedCount("pending_input_estimated_tokens"),
    pending_input_state: textOf(nested?.pending_input_state),
    unmeasured_attachment_count: nestedCount("history_attachment_count"),
    branch_epoch: nestedCount("branch_epoch"),
    generated_paste_tokens: nestedCount("generated_paste_estimated_tokens"),
    generated_paste_unproven_count: nestedCount("generated_paste_unproven_count"),
    claimsExactLiveRemainingContext: false,
  };
}

// The branch epoch a reading was taken on; an edit that replaces the
// conversation's branch raises it. Read even when no size count came along.
export function branchEpochOf(observation: unknown): number {
  return clampedOrNull(numberOf(objectOf(objectOf(observation)?.size_evidence)?.branch_epoch), 0, Infinity) ?? 0;
}
