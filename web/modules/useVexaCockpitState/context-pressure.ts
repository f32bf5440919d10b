// The monitored chat page's context pressure as the background status reports
// it, reduced to the fields the surfaces read. Figures without evidence stay
// null; empty texts count as absent.
import { finiteOrNull, type JsonObject as Json, objectOrNull } from "../../runtime/json";

function textOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  return value.trim() === "" ? null : value;
}

const SIZE_NUMBERS = [
  "estimated_tokens",
  "cumulative_estimated_tokens",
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
  "accepted_estimated_tokens",
  "history_estimated_tokens",
  "raw_visible_char_count",
  "composer_char_count",
  "composer_estimated_tokens",
  "pending_input_estimated_tokens",
  "history_attachment_count",
  "assumed_context_limit",
  "snapshot_estimated_tokens",
  "visible_high_water_tokens",
  "thread_turn_tokens",
  "generated_paste_estimated_tokens",
  "generated_paste_count",
  "generated_paste_unproven_count",
  "branch_epoch",
];
const SIZE_TEXTS = ["evidence_source", "evidence_confidence", "collected_at", "context_limit_basis", "pending_input_state"];
const LEDGER_NUMBERS = [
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
];
const LEDGER_TEXTS = ["source", "confidence", "first_seen", "last_seen", "calculation_provider", "calculation_model"];
const IDENTITY_TEXTS = ["provider", "host", "conversation_id", "identity_type", "selected_page_id", "url_path_head", "title_trunc"];

function evidence(value: unknown, numbers: string[], texts: string[]): Json | null {
  const src = objectOrNull(value);
  if (!src) return null;
  const out: Json = {};
  for (const key of numbers) {
    const n = finiteOrNull(src[key]);
    if (n !== null && n >= 0) out[key] = n;
  }
  for (const key of texts) {
    if (typeof src[key] === "string" && (src[key] as string).trim() !== "") out[key] = (src[key] as string).trim();
  }
  return Object.keys(out).length > 0 ? out : null;
}

export function normalizeSizeEvidence(value: unknown): Json | null {
  return evidence(value, SIZE_NUMBERS, SIZE_TEXTS);
}

export function normalizeLedgerEvidence(value: unknown): Json | null {
  const out = evidence(value, LEDGER_NUMBERS, LEDGER_TEXTS) ?? {};
  const identity = objectOrNull(objectOrNull(value)?.identity);
  if (identity && IDENTITY_TEXTS.some((k) => typeof identity[k] === "string" && (identity[k] as string).trim() !== "")) {
    out.identity = identity;
  }
  return Object.keys(out).length > 0 ? out : null;
}

export interface ContextPressureReading {
  page_id: string | null;
  band: string | null;
  confidence: string | null;
  state: string | null;
  model: string | null;
  provider: string | null;
  conversationId: string | null;
  updatedAt: string | null;
  detail: string | null;
  score: number | null;
  turnCount: number | null;
  contextLimit: number | null;
  observedFillRatio: number | null;
  estimatedTokens: number | null;
  cumulativeEstimatedTokens: number | null;
  visibleCharCount: number | null;
  visibleWordCount: number | null;
  bodyCharCount: number | null;
  bodyWordCount: number | null;
  harvestedCharCount: number | null;
  harvestedWordCount: number | null;
  messageCount: number | null;
  blockCount: number | null;
  size_evidence: Json | null;
  ledger_evidence: Json | null;
  pressure_diagnostics: unknown;
  runtime_diagnostics: unknown;
  context_lab_fixture: boolean;
  stale: boolean;
  evidence_source: string | null;
  evidence_confidence: string | null;
}

export function contextPressureReading(frontier: unknown): ContextPressureReading | null {
  const f = objectOrNull(frontier);
  const p = objectOrNull(f?.context_pressure);
  if (!f || !p || p.has_signal !== true) return null;
  const size = normalizeSizeEvidence(p.size_evidence);
  const fromSize = (key: string) => finiteOrNull(size?.[key]);
  const own = (key: string) => finiteOrNull(p[key]);
  return {
    page_id: textOrNull(p.page_id),
    band: textOrNull(p.band),
    confidence: textOrNull(p.confidence),
    state: textOrNull(p.state),
    model: textOrNull(p.model),
    provider: textOrNull(p.provider),
    conversationId: textOrNull(p.conversation_id),
    updatedAt: textOrNull(p.updated_at),
    detail: textOrNull(p.detail),
    score: own("score"),
    turnCount: own("turn_count"),
    contextLimit: own("ctx") ?? own("context_limit") ?? fromSize("context_limit"),
    observedFillRatio: own("observed_fill_ratio") ?? fromSize("observed_fill_ratio"),
    estimatedTokens: own("estimated_tokens") ?? fromSize("estimated_tokens"),
    cumulativeEstimatedTokens: own("cumulative_estimated_tokens") ?? fromSize("cumulative_estimated_tokens"),
    visibleCharCount: fromSize("visible_char_count"),
    visibleWordCount: fromSize("visible_word_count"),
    bodyCharCount: fromSize("body_char_count"),
    bodyWordCount: fromSize("body_word_count"),
    harvestedCharCount: fromSize("harvested_char_count"),
    harvestedWordCount: fromSize("harvested_word_count"),
    messageCount: fromSize("message_count"),
    blockCount: fromSize("block_count"),
    size_evidence: size,
    ledger_evidence: normalizeLedgerEvidence(p.ledger_evidence),
    pressure_diagnostics: p.pressure_diagnostics ?? null,
    runtime_diagnostics: p.runtime_diagnostics ?? f.runtime_diagnostics ?? null,
    context_lab_fixture: p.context_lab_fixture === true,
    stale: p.stale === true,
    evidence_source: textOrNull(p.evidence_source) ?? (typeof size?.evidence_source === "string" ? (size.evidence_source as string) : null),
    evidence_confidence: textOrNull(p.evidence_confidence) ?? (typeof size?.evidence_confidence === "string" ? (size.evidence_confidence as string) : null),
  };
}
