import { describe, expect, it } from "vitest";
import { assistantErrorText, redactFailureText } from "./error-text";
import { hybridViewModel, normalizeStages, provenanceLabel, servedModelNote, stages } from "./answer-texts";
import { cancelledAnswerRecord, draftAnswerRecord, failureDetail, localDraftPacket, queryRequest, refineFallbackRecord } from "./query-request";
import { providerAuthStatus } from "./provider-auth";

const vertex = providerAuthStatus({ assistant: { provider_auth: { google: { mode: "vertex_ai_adc" } } } }, "google");

describe("failure text", () => {
  it.each([
    ["upstream said Bearer sk-abc.DEF_123~+/= was rejected", "upstream said Bearer [redacted] was rejected"],
    ["BEARER tok123", "Bearer [redacted]"],
    ["token ya29.a0AfH6SMB-xyz_1 expired", "token ya29.[redacted] expired"],
    ["  <urlopen error   [Errno 111] Connection refused>  ", "[Errno 111] Connection refused"],
  ])("redacts %j", (raw, expected) => {
    expect(redactFailureText(raw)).toBe(expected);
  });

  it.each([
    ["google", vertex, "no vault-backed API key for google", /^Google Vertex AI \/ Cloud ADC is the configured assistant route\./],
    ["google", null, "API key not valid. Please pass a valid API key.", /^Google AI Studio API key is invalid\./],
    ["google", vertex, "Publisher model gemini-x was not found", /^This Vertex model is not available for this project\/location\./],
    ["openai", null, "no vault-backed api key", /^no vault-backed api key$/],
    ["openai", null, "", /^Assistant request failed$/],
  ])("maps a %s failure (%j auth) %j", (provider, auth, message, expected) => {
    expect(assistantErrorText(message, provider, auth)).toMatch(expected);
  });

  it("reads Vertex from the diagnostics and appends them", () => {
    const detail = {
      message: "provider key missing",
      runtime_diagnostics: { runtime_path: "vertex_ai_adc", provider: "google", selected_model: "gemini-3.5-flash", runtime_model: "gemini-3.5-flash-001" },
    };
    const [first, second] = assistantErrorText(detail, "google", null).split("\n");
    expect(first).toMatch(/^Google Vertex AI \/ Cloud ADC/);
    expect(second).toBe(
      "Runtime diagnostics: runtime path vertex_ai_adc · provider google · selected model gemini-3.5-flash · runtime model gemini-3.5-flash-001 · Vertex project missing/location missing.",
    );
  });

  it("uses the caller's catch-all text", () => {
    expect(assistantErrorText({}, "openai", null, "Request failed")).toBe("Request failed");
    expect(assistantErrorText({ error: "quota" }, "openai", null)).toBe("quota");
  });

  it.each([
    [{ detail: "bad" }, "bad"],
    [{ detail: { message: "m" } }, { message: "m" }],
    [{ error: "e" }, "e"],
    [{}, "fallback"],
  ])("takes the failure detail of %j", (body, expected) => {
    expect(failureDetail(body, "fallback")).toEqual(expected);
  });
});

describe("served model and provenance", () => {
  it.each([
    [{ served_model: "llama-3", router_selected: true, provider: "openrouter" }, "ANSWERED BY llama-3 · CHOSEN BY OPENROUTER"],
    [{ served_model: "llama-3", router_selected: true }, "ANSWERED BY llama-3 · CHOSEN BY ROUTER"],
    [{ served_model: " gpt-6 ", model: "gpt-6" }, ""],
    [{ served_model: "gpt-6-2026", model: "gpt-6" }, "ANSWERED BY gpt-6-2026"],
    [{ served_model_status: "unreported", router_selected: true, provider: "openrouter" }, "MODEL CHOSEN BY OPENROUTER · NOT REPORTED"],
    [{ served_model_status: "unreported" }, "SERVED MODEL NOT REPORTED"],
    [{}, ""],
  ])("notes %j as %j", (answer, expected) => {
    expect(servedModelNote(answer)).toBe(expected);
  });

  it.each([
    ["live", "LIVE"],
    ["showcase", "DEMO SHOWCASE"],
    ["sandbox", "DEMO SANDBOX"],
    [undefined, "PROVENANCE UNKNOWN"],
  ])("labels mode %j as %s", (mode, expected) => {
    expect(provenanceLabel({ mode })).toBe(expected);
  });
});

describe("two-step stages", () => {
  it.each([
    [stages("failed", "pending", "pending"), { local_draft: "failed", cloud_refine: "skipped", final_answer: "failed" }],
    [stages("cancelled", "running", "pending"), { local_draft: "cancelled", cloud_refine: "skipped", final_answer: "cancelled" }],
    [
      normalizeStages({ local_draft: "complete", cloud_refine: "failed", final_answer: "pending" }),
      { local_draft: "complete", cloud_refine: "failed", final_answer: "fallback" },
    ],
  ])("normalises to %j", (got, expected) => {
    expect(got).toEqual(expected);
  });

  it.each([
    [true, "local_draft", "Drafting locally...", "Drafting locally..."],
    [true, "cloud_refine", "Refining with cloud...", "Refining with cloud..."],
    [false, "", "Draft locally, then refine with cloud", "Local draft, then cloud refine"],
  ] as const)("labels pending %s at stage %j", (pending, stage, button, status) => {
    const vm = hybridViewModel("draft_then_refine", pending, null, stage, null);
    expect([vm.buttonLabel, vm.statusLabel]).toEqual([button, status]);
  });

  it("labels single lanes without stages", () => {
    expect(hybridViewModel("cloud_only", true, null, "", null)).toEqual({ hybrid: false, buttonLabel: "QUERYING...", statusLabel: "QUERYING...", stages: [] });
    expect(hybridViewModel("local_only", false, null, "", null).buttonLabel).toBe("SEND");
  });

  it.each([
    [{ cancelled: true }, "Run cancelled."],
    [{ final_lane: "cancelled" }, "Run cancelled."],
    [{ partial: true, refine_error: "OpenAI provider key missing" }, "Local draft is ready. Add cloud provider access to refine this answer."],
    [{ partial: true, refine_error: "upstream 500" }, "Cloud refine failed. Your local draft is still available."],
    [{ final_lane: "cloud_refine" }, "Final answer refined with cloud"],
  ])("states the outcome of %j", (answer, expected) => {
    expect(hybridViewModel("draft_then_refine", false, answer, "", null).statusLabel).toBe(expected);
  });

  it("derives stage states and details from the answer", () => {
    const answer = {
      answer: "final",
      final_lane: "local_draft_only",
      partial: true,
      refine_error: "upstream 500",
      draft_step: { ok: true, runtime_type: "openai_compatible", model: "qwen", served_model: "qwen-q4", answer: "draft text" },
      refine_step: { provider: "openai", model: "gpt-6.1-sol", ok: false, served_model_status: "unreported", error: "boom" },
    };
    const vm = hybridViewModel("draft_then_refine", false, answer, "", null);
    expect(vm.stages.map((s) => [s.status, s.detail, s.body])).toEqual([
      ["complete", "OpenAI-compatible / qwen · served qwen-q4", "draft text"],
      ["failed", "OpenAI / gpt-6.1-sol · served model not reported", "boom"],
      ["fallback", "Local draft fallback", "final"],
    ]);
    // A draft the service split into sections shows its summary, not the raw headings.
    const split = {
      ...answer,
      draft_step: { ...answer.draft_step, answer: "Summary: steady\nWhy it matters: budget", answer_sections: { summary: "steady" } },
    };
    expect(hybridViewModel("draft_then_refine", false, split, "", null).stages[0].body).toBe("steady");
    const stored = hybridViewModel("draft_then_refine", false, answer, "", stages("complete", "complete", "complete"));
    expect(stored.stages.map((s) => s.status)).toEqual(["complete", "complete", "complete"]);
    expect(hybridViewModel("draft_then_refine", false, {}, "", null).stages.map((s) => s.detail)).toEqual([
      "Selected local model",
      "Selected cloud provider",
      "Refined answer",
    ]);
  });
});

describe("query records", () => {
  const base = {
    lane: "draft_then_refine" as const,
    intent: "",
    mode: "live",
    provider: "openai",
    model: "gpt-6.1-sol",
    runtimeType: "ollama" as const,
    localBaseUrl: "http://127.0.0.1:11434",
    localModel: "llama3",
    localApiKey: "",
    selectedProject: " ",
    limitSnapshot: null,
    evidenceSnapshot: null,
    prompt: "  why?  ",
    currentView: "limits",
  };

  it("leaves out empty optional keys and sends the cloud runtime class for two steps", () => {
    expect(queryRequest(base)).toEqual({
      routing_policy: "draft_then_refine",
      runtime_class: "cloud",
      intent: "custom",
      mode: "live",
      provider: "openai",
      model: "gpt-6.1-sol",
      runtime_type: "ollama",
      local_base_url: "http://127.0.0.1:11434",
      local_model: "llama3",
      prompt: "why?",
      current_view: "limits",
    });
    const full = queryRequest({
      ...base,
      lane: "local_only",
      localApiKey: "k",
      selectedProject: "Atlas",
      limitSnapshot: { a: 1 },
      googleAuthMode: "backend_default",
    });
    expect(full).toMatchObject({
      runtime_class: "local",
      local_api_key: "k",
      selected_project: "Atlas",
      selected_project_limit_snapshot: { a: 1 },
      google_auth_mode: "backend_default",
    });
  });

  const sel = { runtimeType: "ollama", localModel: "llama3", localBaseUrl: "http://127.0.0.1:11434", provider: "openai", model: "gpt-6.1-sol" };
  const draft = { answer: "draft", runtime_type: "ollama", lane_path: [{ latency_ms: 812 }], usage: { tokens: 5 }, served_model_status: "unreported" };

  it("shows a draft at once and carries it to the refine", () => {
    expect(draftAnswerRecord(draft, sel)).toMatchObject({
      final_lane: "local_draft_ready",
      answer_source: "local_draft",
      routing_policy_label: "Local Draft -> Cloud Refine",
      draft_step: { ok: true, model: "llama3", base_url: "http://127.0.0.1:11434", latency_ms: 812, served_model: null, served_model_status: "unreported" },
      refine_step: { runtime_class: "cloud", provider: "openai", ok: false, skipped: true },
    });
    expect(localDraftPacket(draft, sel)).toMatchObject({ answer: "draft", usage: { tokens: 5 }, latency_ms: 812, model: "llama3" });
  });

  it("keeps the draft when the refine fails", () => {
    const kept = refineFallbackRecord(draftAnswerRecord(draft, sel), "", sel);
    expect(kept).toMatchObject({
      answer: "draft",
      partial: true,
      final_lane: "local_draft_only",
      answer_source: "local_draft_fallback",
      refine_error: "Cloud refine failed. Your local draft is still available.",
      refine_step: { ok: false, skipped: false, error: "Cloud refine failed." },
    });
  });

  it("records a cancelled run", () => {
    const c = cancelledAnswerRecord({ ...sel, lane: "local_only", laneLabel: "Local Only", intent: "custom", prompt: "p", mode: "sandbox" });
    expect(c).toMatchObject({ answer: "Run cancelled.", cancelled: true, final_lane: "cancelled", mode: "sandbox" });
    expect((c.draft_step as Record<string, unknown>).error).toBe("Cancelled by operator.");
    expect((c.refine_step as Record<string, unknown>).error).toBe("Skipped because the active run was cancelled.");
  });
});
