import { describe, expect, it } from "vitest";
import {
  attachSourceEvidence,
  buildContextProofSnapshot,
  buildHistoricalEvidence,
  contextProofCompactLine,
  contextProofText,
  exportHistoryLabel,
  exportHistoryLine,
  findAttachedEvidence,
  removeSourceEvidence,
  sanitizeEvidencePath,
  sourceEvidenceDiagnostics,
} from "../index";

const match = (extra: Record<string, unknown> = {}) => ({
  conversation_id: "abc-123",
  title: "Trip plan",
  message_count: 40,
  char_count: 120_000,
  word_count: 21_000,
  rough_token_estimate: 30_500,
  imported_at: "2026-01-02T10:00:00.000Z",
  ...extra,
});
const page = (extra: Record<string, unknown> = {}) => ({ provider: "chatgpt", url_host: "chatgpt.com", conversation_id: "abc-123", ...extra });

describe("historical source evidence", () => {
  it("builds the record with its fields in order", () => {
    const record = buildHistoricalEvidence(match());
    expect(Object.keys(record)).toEqual([
      "kind",
      "version",
      "provider",
      "host",
      "conversation_id",
      "title_trunc",
      "message_count",
      "char_count",
      "word_count",
      "rough_token_estimate",
      "evidence_source",
      "evidence_confidence",
      "source_type",
      "imported_at",
      "raw_text_included",
      "claims_exact_live_remaining_context",
      "drives_live_readiness",
    ]);
    expect(record).toMatchObject({ provider: "chatgpt", host: "chatgpt.com", conversation_id: "abc-123", drives_live_readiness: false });
  });

  it("takes the id of a full chat URL from its last path segment, cut before the query", () => {
    expect(buildHistoricalEvidence(match({ conversation_id: "https://chatgpt.com/c/abc-123?model=x" })).conversation_id).toBe("abc-123");
  });

  it.each([
    [[], "historical source evidence requires one export audit match"],
    [match({ conversation_id: "" }), "historical source evidence requires conversation_id"],
    [match({ word_count: "" }), "historical source evidence requires word_count"],
    [match({ message_count: -1 }), "historical source evidence requires message_count"],
  ])("refuses %j", (value, message) => {
    expect(() => buildHistoricalEvidence(value)).toThrow(message);
  });

  it("accepts a count of 0", () => {
    expect(buildHistoricalEvidence(match({ word_count: 0 })).word_count).toBe(0);
  });

  it.each([
    ["the primary host", "chatgpt.com", "chatgpt.com", true],
    ["the legacy host", "chatgpt.com", "chat.openai.com", true],
    ["a sub-domain", "chatgpt.com", "eu.chatgpt.com", true],
    ["the legacy record on the primary host", "chat.openai.com", "chatgpt.com", false],
    ["the legacy record on the legacy host", "chat.openai.com", "chat.openai.com", true],
  ])("matches a record of %s", (_what, recordHost, currentHost, attached) => {
    const result = attachSourceEvidence(match({ host: recordHost }), page({ url_host: currentHost }));
    expect(result.status === "attached").toBe(attached);
  });

  it.each([
    ["another conversation", page({ conversation_id: "zzz" }), "mismatch", "SOURCE EVIDENCE MISMATCH", "mismatched"],
    ["another provider", page({ provider: "claude" }), "mismatch", "SOURCE EVIDENCE MISMATCH", "mismatched"],
    ["no conversation id", page({ conversation_id: "", url_path_head: "" }), "unattached", "CURRENT PAGE ID MISSING", "current_page_id_missing"],
  ])("does not attach to a page with %s and stores nothing", (_what, current, status, feedback, state) => {
    const result = attachSourceEvidence(match(), current, { store: { version: 1, records: {} } });
    expect(result.status).toBe(status);
    expect(result.feedback).toBe(feedback);
    expect(result.diagnostics.state).toBe(state);
    expect(result.store.records).toEqual({});
  });

  it("attaches, finds and removes a matching record", () => {
    const attached = attachSourceEvidence(match(), page(), { storedAt: "2026-01-02T11:00:00.000Z" });
    expect(attached.status).toBe("attached");
    expect(attached.key).toBe("chatgpt|chatgpt.com|abc-123");
    expect(attached.diagnostics.compact).toBe("SOURCE EVIDENCE ATTACHED · SRC abc-123 · CUR abc-123 · SRC chatgpt/chatgpt.com · CUR chatgpt/chatgpt.com");
    const found = findAttachedEvidence(attached.store, page());
    expect(found?.storage_key).toBe("chatgpt|chatgpt.com|abc-123");
    expect(findAttachedEvidence(attached.store, page({ conversation_id: "other" }))).toBeNull();
    const removed = removeSourceEvidence(attached.store, page());
    expect(removed).toMatchObject({ removed: true, key: "chatgpt|chatgpt.com|abc-123", store: { version: 1, records: {} } });
    expect(removeSourceEvidence(removed.store, page()).removed).toBe(false);
  });

  it("reports an invalid match", () => {
    const result = attachSourceEvidence(match({ char_count: null }), page());
    expect(result).toMatchObject({ status: "invalid", feedback: "INVALID SOURCE EVIDENCE", key: null });
    expect(result.diagnostics.label).toBe("INVALID SOURCE EVIDENCE");
  });

  it("reads the missing state when nothing was tried", () => {
    expect(sourceEvidenceDiagnostics(null, page()).label).toBe("SOURCE EVIDENCE MISSING");
  });

  it.each([
    [30_500, "EXPORT HIST 30.5K TOK"],
    [1_234_567, "EXPORT HIST 1.2M TOK"],
    [950, "EXPORT HIST 950 TOK"],
    [null, "EXPORT HIST N/A TOK"],
  ])("labels %s rough tokens", (tokens, label) => {
    expect(exportHistoryLabel({ rough_token_estimate: tokens })).toBe(label);
  });

  it("writes the export history line", () => {
    expect(exportHistoryLine({ rough_token_estimate: 30_500 }, { liveDomLowerBoundOnly: true })).toBe(
      "Historical export: 30.5k rough tokens; live DOM is lower-bound only; not live remaining context.",
    );
  });
});

describe("evidence path", () => {
  it.each([
    ["/tmp/ghost-source-evidence.json", "/tmp/ghost-source-evidence.json"],
    ["  /home/u/a.JSON  ", "/home/u/a.JSON"],
    ["/tmp/a.json%", "/tmp/a.json"],
    ["C:\\exports\\a.json", ""],
    ["file:///tmp/a.json", ""],
    ["/tmp/a.txt", ""],
    ['{"a":1}', ""],
    ["/tmp/a\n.json", ""],
    ["", ""],
  ])("sanitises %j to %j", (text, path) => {
    expect(sanitizeEvidencePath(text)).toBe(path);
  });
});

describe("context proof snapshot", () => {
  const status = {
    context_gauge: {
      mode: "live",
      state: "SELECTED",
      generated_at: "2026-01-02T11:59:58.000Z",
      candidate_count: 2,
      candidates: [
        { page_id: "p1", provider: "chatgpt", stale: false },
        { page_id: "p2", provider: "claude", stale: true },
      ],
      monitored_page: {
        state: "SELECTED",
        posture: "HEALTHY",
        provider: "chatgpt",
        title_trunc: "Trip plan",
        selected_page_id: "p1",
        conversation_id: "abc-123",
        url_host: "chatgpt.com",
        url_path_head: "/c/abc-123",
        identity_confidence: 1,
        signal_confidence: 1,
        score: 90,
        runner_up_score: 40,
        updated_ts: Date.parse("2026-01-02T11:59:55Z"),
        transcript: "secret transcript",
      },
    },
    frontier: {
      context_pressure: {
        has_signal: true,
        confidence: "observed",
        provider: "openai",
        model: "gpt-5.3",
        conversation_id: "abc-123",
        estimated_tokens: 79_360,
        messages: ["secret message"],
        size_evidence: { evidence_source: "dom_visible_lower_bound", evidence_confidence: "partial_lower_bound", text: "secret body" },
      },
    },
  };
  const request = {
    mode: "live",
    url: "http://127.0.0.1:4100/background/status?mode=live&_vexa_ctx_ts=1",
    query: { mode: "live", _vexa_ctx_ts: "present" },
    headers: { "X-Vexa-Mode": "live", "Cache-Control": "no-cache", Pragma: "no-cache", "X-Vexa-Local-Token": "secret-token" },
  };
  const snapshot = buildContextProofSnapshot({ status, request, capturedAt: Date.parse("2026-01-02T12:00:00Z") });

  it("carries no transcript, page text, token or query string", () => {
    const text = JSON.stringify(snapshot);
    expect(text).not.toMatch(/secret/);
    expect(text).not.toContain("_vexa_ctx_ts=1");
    expect((snapshot.request as { api_origin: string }).api_origin).toBe("http://127.0.0.1:4100");
    expect(Object.keys((snapshot.request as { headers: object }).headers)).toEqual(["X-Vexa-Mode", "Cache-Control", "Pragma"]);
  });

  it("keeps its sections in order", () => {
    expect(Object.keys(snapshot)).toEqual([
      "kind",
      "version",
      "capture",
      "request",
      "raw_safe",
      "derived",
      "evidence_quality",
      "monitored_page_identity",
      "ages",
      "privacy",
      "source_evidence_status",
    ]);
  });

  it("labels the evidence and the candidates", () => {
    const quality = snapshot.evidence_quality as Record<string, unknown>;
    expect(quality.labels).toEqual(["lower_bound", "lower_bound_observed"]);
    expect(quality.dom_visible_lower_bound_only).toBe(true);
    expect(quality.lower_bound_capped_below_handoff_now).toBe(true);
    const summary = (snapshot.raw_safe as { context_gauge: { candidate_summary: Record<string, unknown> } }).context_gauge.candidate_summary;
    expect(summary).toEqual({
      total_count: 2,
      stale_count: 1,
      pinned_count: 0,
      provider_counts: { chatgpt: 1, claude: 1 },
      selected_score: 90,
      runner_up_score: 40,
      score_margin: 50,
    });
    expect(snapshot.ages).toEqual({
      snapshot_age_seconds: 2,
      stale_age_seconds: null,
      monitored_page_updated_age_seconds: 5,
      last_heartbeat_age_seconds: null,
    });
  });

  it("writes the proof text and the compact line", () => {
    const lines = contextProofText(snapshot).split("\n");
    expect(lines.slice(0, 8)).toEqual([
      "Ghost CTX Proof Snapshot",
      "Mode: live",
      "Page: ChatGPT · Trip plan",
      "Tracking: SELECTED / HEALTHY",
      "Readiness: HANDOFF SOON",
      "Evidence: VISIBLE DOM LOWER BOUND; lower_bound, lower_bound_observed",
      "Evidence note: Visible DOM lower bound only; reopened or virtualized old ChatGPT history may be undercounted. Compare with a local export audit for full-export counts.",
      "Source evidence: SOURCE EVIDENCE MISSING",
    ]);
    expect(lines).toContain("Candidates: 2 total");
    expect(lines).toContain("JSON:");
    expect(contextProofCompactLine(snapshot)).toBe("CTX HANDOFF SOON · SELECTED/HEALTHY · VISIBLE DOM LOWER BOUND 62% · 2 CAND · HANDOFF");
  });

  it("adds attached source evidence and its export line", () => {
    const attached = attachSourceEvidence(match(), page());
    const withEvidence = buildContextProofSnapshot({
      status,
      sourceEvidence: attached.evidence,
      sourceEvidenceDiagnostics: attached.diagnostics,
      capturedAt: Date.parse("2026-01-02T12:00:00Z"),
    });
    expect((withEvidence.source_evidence as { attachment_state: string }).attachment_state).toBe("trusted_match");
    expect(contextProofText(withEvidence)).toContain("Historical export: 30.5k rough tokens; live DOM is lower-bound only; not live remaining context.");
  });
});
