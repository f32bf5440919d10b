import { describe, expect, it } from "vitest";
import { normalizeSelection, providerAuthStatus } from "../../modules/assistant-project-scope/index";
import { answerNotes, authRouteText, groundingText, modeBadge, railStatus, readMaterial, routeTexts, sizeMatches, COMPACT_SIZE } from "./detached-texts";

const cloud = normalizeSelection({ cloud: { provider: "openai", model: "gpt-6.1-sol" } });
const local = normalizeSelection({ runtime_class: "local", local: { runtime_type: "ollama", model: "llama3" } });
const keyAuth = providerAuthStatus({}, "openai");
const vertex = providerAuthStatus({ google_provider: { mode: "vertex_ai_adc", configured: false } }, "google");

describe("detached texts", () => {
  it("builds the title and compact route texts", () => {
    expect(routeTexts(cloud, [{ value: "gpt-6.1-sol", label: "GPT-6.1 Sol" }])).toMatchObject({
      title: "CLOUD ONLY · OpenAI · GPT-6.1 Sol",
      compactModel: "OpenAI / GPT-6.1 Sol",
    });
    expect(routeTexts(local, []).title).toBe("LOCAL ONLY · Ollama · llama3");
    // A stored API model id names the catalog entry the detached list offers.
    expect(
      routeTexts(cloud, [
        { value: "gpt-6-astra", label: "GPT-6 Astra" },
        { value: "gpt-6-1-sol", label: "GPT-6.1 Sol" },
      ]).model,
    ).toBe("GPT-6.1 Sol");
    expect(routeTexts({ ...local, local: { ...local.local, model: "" } }, []).compactModel).toBe("Ollama / not selected");
    expect(routeTexts({ ...cloud, cloud: { provider: "custom_openai", model: "" } }, []).title).toBe("CLOUD ONLY · Custom (OpenAI-compatible) · none selected");
  });

  it.each([
    [local, null, keyAuth, "Ollama · llama3"],
    [{ ...local, local: { ...local.local, base_url: "" } }, null, keyAuth, "Ollama/local endpoint missing"],
    [{ ...local, local: { ...local.local, model: "" } }, null, keyAuth, "Local model not selected"],
    [cloud, null, keyAuth, "Vault key route"],
    [{ ...cloud, cloud: { provider: "google", model: "x" } }, { provider_auth_label: "Vertex AI route" }, keyAuth, "Google Vertex ADC"],
    [{ ...cloud, cloud: { provider: "google", model: "x" } }, null, vertex, "Google Vertex ADC config missing"],
    [{ ...cloud, cloud: { provider: "google", model: "x" } }, null, providerAuthStatus(null, "google"), "Google AI Studio key"],
  ])("auth route %#", (s, answer, auth, text) => {
    expect(authRouteText(s, answer, auth)).toBe(text);
  });

  it.each([
    ["local_only", "live", keyAuth, "Local Only — private local control-plane answer"],
    ["draft_then_refine", "showcase", keyAuth, "Local Draft -> Cloud Refine — cloud uses quarantined mode context"],
    ["draft_then_refine", "live", keyAuth, "Local Draft -> Cloud Refine — local first, cloud refine second"],
    [
      "cloud_only",
      "live",
      providerAuthStatus({ google_provider: { mode: "vertex_ai_adc" } }, "google"),
      "Cloud Only — Google Vertex AI / Cloud ADC control-plane answer",
    ],
    ["cloud_only", "sandbox", keyAuth, "Cloud Only — real control-plane call with quarantined mode context"],
    ["cloud_only", "live", keyAuth, "Cloud Only — vault-backed cloud control-plane answer"],
  ])("grounding for %s in %s", (lane, mode, auth, text) => {
    expect(groundingText(lane, mode, auth)).toBe(text);
  });

  it.each([
    [true, "", null, "Thinking"],
    [false, "boom", { answer: "a" }, "boom"],
    [false, "", { partial: true, final_lane: "local_draft_only" }, "Local draft shown; cloud refine unavailable"],
    [false, "", { final_lane: "cloud_refine" }, "Final: cloud refine"],
    [false, "", { answer: "a" }, "Answer ready"],
    [false, "", null, "CLOUD ONLY / CLOUD"],
  ])("rail status %#", (pending, error, answer, text) => {
    expect(railStatus(pending, error, answer, "cloud_only", "cloud")).toBe(text);
  });

  it("lists the answer notes", () => {
    const notes = answerNotes(
      {
        grounding_context: "live packet",
        routing_policy_label: "Local Draft -> Cloud Refine",
        final_lane: "local_draft_only",
        partial: true,
        served_model_status: "unreported",
        project_memory: { status: "partially_indexed", top_sources: [{ source_path: "a.md" }, { title: "B" }, { title: "C" }] },
        local_intelligence_tools: { status: "read_only", available_tool_count: 2, enabled_tool_count: 3 },
        refine_error: "no key",
      },
      true,
      "DRAFT -> REFINE",
    );
    expect(notes).toEqual([
      "Grounded to: live packet",
      "Lane: Local Draft -> Cloud Refine · Final: local draft only · PARTIAL · SERVED MODEL NOT REPORTED",
      "Project memory: partially indexed · Sources: a.md, B",
      "Local Intelligence: read only · Read-only tools: 2/3",
      "Refine status: no key",
    ]);
    expect(answerNotes({}, false, "CLOUD ONLY")[0]).toBe("Lane: CLOUD ONLY");
  });

  it.each([
    [" Liquid_Glass ", "liquid_glass"],
    ["transparent", "transparent"],
    ["neon", "default"],
    [null, "default"],
  ])("reads material %j as %s", (stored, material) => {
    expect(readMaterial(stored)).toBe(material);
  });

  it.each([
    [{ width: 344, height: 184 }, true],
    [{ width: 345, height: 188 }, false],
    [null, false],
  ])("size %j matches compact: %s", (size, expected) => {
    expect(sizeMatches(size, COMPACT_SIZE)).toBe(expected);
  });

  it("labels unknown modes", () => {
    expect(modeBadge("").label).toBe("UNKNOWN");
    expect(modeBadge("staging").label).toBe("STAGING");
  });
});
