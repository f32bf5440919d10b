// Historical source evidence: the counts of one conversation from a ChatGPT
// data export, attached to the monitored thread with the same conversation
// id. It is stored through the shell and copied into proofs, but never
// drives the live readiness. Pure; only the builder throws (fixed messages).
import { numberOf, objectOf, type Json } from "../context-pressure/values";
import { CHATGPT_LEGACY_HOST, CHATGPT_PRIMARY_HOST } from "../presentation/context-readout";

export const DEFAULT_EVIDENCE_PROVIDER = "chatgpt";
export const DEFAULT_EVIDENCE_PATH = "/tmp/ghost-source-evidence.json";

export interface HistoricalSourceEvidence {
  kind: "historical_source_evidence";
  version: 1;
  provider: string;
  host: string;
  conversation_id: string;
  title_trunc: string;
  message_count: number;
  char_count: number;
  word_count: number;
  rough_token_estimate: number;
  evidence_source: "chatgpt_export_full_conversation";
  evidence_confidence: "export_full_conversation_counts";
  source_type: "chatgpt_export";
  imported_at: string;
  raw_text_included: false;
  claims_exact_live_remaining_context: false;
  drives_live_readiness: false;
}

export type AttachmentState = "trusted_match" | "provider_mismatch" | "host_mismatch" | "copy_only_no_current_conversation_id" | "conversation_mismatch";

export interface CheckedEvidence extends HistoricalSourceEvidence {
  attached: boolean;
  attachment_state: AttachmentState;
  attachment_reason: string;
  provider_compatible: boolean;
  host_compatible: boolean;
  storage_key?: string;
  stored_at?: string;
}

export interface GhostSourceEvidenceStore {
  version: 1;
  records: Record<string, Json>;
}

export type DiagnosticsState = "attached" | "invalid" | "current_page_id_missing" | "mismatched" | "missing" | "path_missing" | "path_read_ok" | "cleared";

export interface SourceEvidenceDiagnostics {
  state: DiagnosticsState;
  label: string;
  attachment_state: string;
  artifact_conversation_id: string;
  current_conversation_id: string;
  artifact_provider: string;
  current_provider: string;
  artifact_host: string;
  current_host: string;
  compact: string;
}

export type AttachStatus = "attached" | "mismatch" | "unattached" | "invalid";

export interface AttachResult {
  status: AttachStatus;
  feedback: string;
  key: string | null;
  evidence: CheckedEvidence | null;
  store: GhostSourceEvidenceStore;
  diagnostics: SourceEvidenceDiagnostics;
}

export const DIAGNOSTICS_LABELS: Record<DiagnosticsState, string> = {
  attached: "SOURCE EVIDENCE ATTACHED",
  invalid: "INVALID SOURCE EVIDENCE",
  current_page_id_missing: "CURRENT PAGE ID MISSING",
  mismatched: "SOURCE EVIDENCE MISMATCH",
  missing: "SOURCE EVIDENCE MISSING",
  path_missing: "COPY PATH THEN ATTACH",
  path_read_ok: "PATH READ OK",
  cleared: "SOURCE EVIDENCE CLEARED",
};

const ATTACHMENT_REASONS: Record<AttachmentState, string> = {
  provider_mismatch: "Provider does not match current monitored page.",
  host_mismatch: "Host does not match current monitored page.",
  copy_only_no_current_conversation_id: "Current monitored page has no conversation ID, so evidence can only be compared manually.",
  conversation_mismatch: "Conversation ID does not match current monitored page.",
  trusted_match: "Conversation ID matches current monitored page.",
};

export function cleanEvidenceText(value: unknown, max = 240): string {
  const text = typeof value === "string" ? value : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
  return text.replace(/\s+/g, " ").trim().slice(0, max);
}

export function providerKey(value: unknown): string {
  const p = cleanEvidenceText(value, 80).toLowerCase();
  return p === "" || p === "openai" ? DEFAULT_EVIDENCE_PROVIDER : p;
}

export function hostKey(value: unknown): string {
  const h = cleanEvidenceText(value, 160)
    .toLowerCase()
    .replace(/^https?:\/\//, "");
  const cut = h.includes("/") ? h.slice(0, h.indexOf("/")) : h;
  return cut === "" ? CHATGPT_PRIMARY_HOST : cut;
}

export function evidenceConversationId(value: unknown): string {
  let text = cleanEvidenceText(value, 260);
  text = text.split(/[?#]/)[0];
  if (text.includes("/"))
    text =
      text
        .split("/")
        .filter((s) => s !== "")
        .pop() ?? "";
  return /^[A-Za-z0-9_-]*/.exec(text)?.[0] ?? "";
}

export function shortEvidenceId(value: unknown): string {
  const text = cleanEvidenceText(value, 80);
  if (text === "") return "missing";
  return text.length > 16 ? `${text.slice(0, 13)}...` : text;
}

const COUNT_FIELDS = ["message_count", "char_count", "word_count", "rough_token_estimate"] as const;

export function buildHistoricalEvidence(match: unknown, defaults: { importedAt?: string } = {}): HistoricalSourceEvidence {
  const m = objectOf(match);
  if (!m) throw new Error("historical source evidence requires one export audit match");
  const id = evidenceConversationId(m.conversation_id ?? m.id);
  if (id === "") throw new Error("historical source evidence requires conversation_id");
  const counts = {} as Record<(typeof COUNT_FIELDS)[number], number>;
  for (const field of COUNT_FIELDS) {
    const n = numberOf(m[field]);
    if (n === null || n < 0) throw new Error(`historical source evidence requires ${field}`);
    counts[field] = Math.round(n);
  }
  const title = cleanEvidenceText(m.title) || cleanEvidenceText(m.title_trunc) || id || "untitled";
  return {
    kind: "historical_source_evidence",
    version: 1,
    provider: providerKey(m.provider),
    host: hostKey(m.host ?? m.url_host),
    conversation_id: id,
    title_trunc: title.slice(0, 120),
    message_count: counts.message_count,
    char_count: counts.char_count,
    word_count: counts.word_count,
    rough_token_estimate: counts.rough_token_estimate,
    evidence_source: "chatgpt_export_full_conversation",
    evidence_confidence: "export_full_conversation_counts",
    source_type: "chatgpt_export",
    imported_at: cleanEvidenceText(m.imported_at, 80) || cleanEvidenceText(defaults.importedAt ?? new Date().toISOString(), 80),
    raw_text_included: false,
    claims_exact_live_remaining_context: false,
    drives_live_readiness: false,
  };
}

interface CurrentPage {
  provider: string;
  host: string;
  conversationId: string;
}

function currentPageOf(page: unknown): CurrentPage {
  const p = objectOf(page) ?? {};
  return {
    provider: providerKey(p.provider ?? p.source_provider),
    host: hostKey(p.url_host ?? p.host),
    conversationId: evidenceConversationId(p.conversation_id ?? p.conversationId ?? p.url_path_head ?? p.path),
  };
}

export function evidenceStorageKey(record: { provider?: unknown; host?: unknown; conversation_id?: unknown }): string | null {
  const id = evidenceConversationId(record.conversation_id);
  return id === "" ? null : `${providerKey(record.provider)}|${hostKey(record.host)}|${id}`;
}

function hostCompatible(recordHost: string, currentHost: string): boolean {
  if (recordHost === "" || recordHost === currentHost) return true;
  return recordHost === CHATGPT_PRIMARY_HOST && (currentHost === CHATGPT_LEGACY_HOST || currentHost.endsWith(`.${CHATGPT_PRIMARY_HOST}`));
}

export function checkEvidenceAttachment(match: unknown, currentPage: unknown): CheckedEvidence {
  const record = buildHistoricalEvidence(match);
  const current = currentPageOf(currentPage);
  const providerOk = current.provider === "" || record.provider === "" || record.provider === current.provider;
  const hostOk = hostCompatible(record.host, current.host);
  const state: AttachmentState = !providerOk
    ? "provider_mismatch"
    : !hostOk
      ? "host_mismatch"
      : current.conversationId === ""
        ? "copy_only_no_current_conversation_id"
        : current.conversationId !== record.conversation_id
          ? "conversation_mismatch"
          : "trusted_match";
  return {
    ...record,
    attached: state === "trusted_match",
    attachment_state: state,
    attachment_reason: ATTACHMENT_REASONS[state],
    provider_compatible: providerOk,
    host_compatible: hostOk,
  };
}

export function normalizeEvidenceStore(value: unknown): GhostSourceEvidenceStore {
  const records = objectOf(objectOf(value)?.records);
  return { version: 1, records: records ? { ...(records as Record<string, Json>) } : {} };
}

export function sourceEvidenceDiagnostics(
  result: { status?: string; evidence?: CheckedEvidence | null } | null,
  currentPage: unknown,
): SourceEvidenceDiagnostics {
  const evidence = result?.evidence ?? null;
  const current = currentPageOf(currentPage);
  const evidenceId = evidence?.conversation_id ?? "";
  const attachmentState = evidence?.attachment_state ?? "";
  const state: DiagnosticsState =
    result?.status === "attached" || evidence?.attached === true
      ? "attached"
      : evidenceId === "" && result?.status === "invalid"
        ? "invalid"
        : evidenceId !== "" && current.conversationId === ""
          ? "current_page_id_missing"
          : result?.status === "mismatch" || attachmentState.endsWith("_mismatch")
            ? "mismatched"
            : "missing";
  const label = DIAGNOSTICS_LABELS[state];
  const compact = [
    label,
    evidenceId ? `SRC ${shortEvidenceId(evidenceId)}` : "",
    current.conversationId ? `CUR ${shortEvidenceId(current.conversationId)}` : "CUR missing",
    evidence ? `SRC ${evidence.provider}/${evidence.host}` : "",
    `CUR ${current.provider}/${current.host}`,
  ]
    .filter((part) => part !== "")
    .join(" · ");
  return {
    state,
    label,
    attachment_state: attachmentState,
    artifact_conversation_id: evidenceId,
    current_conversation_id: current.conversationId,
    artifact_provider: evidence?.provider ?? "",
    current_provider: current.provider,
    artifact_host: evidence?.host ?? "",
    current_host: current.host,
    compact,
  };
}

// A state the page sets itself (path missing, path read, cleared).
export function pageDiagnostics(state: DiagnosticsState, currentPage: unknown): SourceEvidenceDiagnostics {
  const base = sourceEvidenceDiagnostics(null, currentPage);
  return { ...base, state, label: DIAGNOSTICS_LABELS[state], compact: base.compact.replace(DIAGNOSTICS_LABELS.missing, DIAGNOSTICS_LABELS[state]) };
}

export function attachSourceEvidence(
  match: unknown,
  currentPage: unknown,
  options: { store?: unknown; importedAt?: string; storedAt?: string } = {},
): AttachResult {
  const store = normalizeEvidenceStore(options.store);
  const m = objectOf(match);
  let checked: CheckedEvidence;
  try {
    checked = checkEvidenceAttachment(m ? { ...m, imported_at: m.imported_at ?? options.importedAt } : match, currentPage);
  } catch {
    const result = { status: "invalid" as const, evidence: null };
    return { ...result, feedback: "INVALID SOURCE EVIDENCE", key: null, store, diagnostics: sourceEvidenceDiagnostics(result, currentPage) };
  }
  const key = evidenceStorageKey(checked);
  if (!checked.attached) {
    const status: AttachStatus = checked.attachment_state.endsWith("_mismatch") ? "mismatch" : "unattached";
    const feedback = checked.attachment_state === "copy_only_no_current_conversation_id" ? "CURRENT PAGE ID MISSING" : "SOURCE EVIDENCE MISMATCH";
    return { status, feedback, key, evidence: checked, store, diagnostics: sourceEvidenceDiagnostics({ status, evidence: checked }, currentPage) };
  }
  const stored: CheckedEvidence = { ...checked, storage_key: key!, stored_at: options.storedAt ?? new Date().toISOString() };
  const next: GhostSourceEvidenceStore = { version: 1, records: { ...store.records, [key!]: stored as unknown as Json } };
  return {
    status: "attached",
    feedback: "SOURCE EVIDENCE ATTACHED",
    key,
    evidence: stored,
    store: next,
    diagnostics: sourceEvidenceDiagnostics({ status: "attached", evidence: stored }, currentPage),
  };
}

export function findAttachedEvidence(storeInput: unknown, currentPage: unknown): CheckedEvidence | null {
  const store = normalizeEvidenceStore(storeInput);
  const current = currentPageOf(currentPage);
  const ownKey = `${current.provider}|${current.host}|${current.conversationId}`;
  const keys = Object.keys(store.records);
  const ordered = keys.includes(ownKey) ? [ownKey, ...keys.filter((k) => k !== ownKey)] : keys;
  for (const key of ordered) {
    const record = objectOf(store.records[key]);
    if (!record) continue;
    try {
      const checked = checkEvidenceAttachment(record, currentPage);
      if (checked.attached) return { ...checked, storage_key: key, stored_at: cleanEvidenceText(record.stored_at, 80) };
    } catch {
      // A damaged record never matches.
    }
  }
  return null;
}

export function removeSourceEvidence(storeInput: unknown, currentPage: unknown): { removed: boolean; key: string | null; store: GhostSourceEvidenceStore } {
  const store = normalizeEvidenceStore(storeInput);
  const found = findAttachedEvidence(store, currentPage);
  if (!found?.storage_key) return { removed: false, key: null, store };
  const records = { ...store.records };
  delete records[found.storage_key];
  return { removed: true, key: found.storage_key, store: { version: 1, records } };
}

export function tokenCountText(value: unknown): string {
  const n = numberOf(value);
  if (n === null) return "n/a";
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(n >= 10_000_000 ? 0 : 1)}m`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}k`;
  return String(Math.round(n));
}

export function exportHistoryLabel(record: { rough_token_estimate?: unknown } | null): string {
  return `EXPORT HIST ${tokenCountText(record?.rough_token_estimate).toUpperCase()} TOK`;
}

export function exportHistoryLine(record: { rough_token_estimate?: unknown } | null, options: { liveDomLowerBoundOnly?: boolean } = {}): string {
  return `Historical export: ${tokenCountText(record?.rough_token_estimate)} rough tokens; ${options.liveDomLowerBoundOnly ? "live DOM is lower-bound only" : "live DOM is separate"}; not live remaining context.`;
}

// Path sanitising for the ATTACH action: an absolute path to a .json file.
export function sanitizeEvidencePath(text: unknown): string {
  let path = typeof text === "string" ? text.trim() : "";
  if (/\.json%$/i.test(path)) path = path.slice(0, -1);
  if (!path.startsWith("/")) return "";
  if (/^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(path) || path.startsWith("{") || path.startsWith("[")) return "";
  if (/[\0\r\n]/.test(path)) return "";
  return /\.json$/i.test(path) ? path : "";
}
