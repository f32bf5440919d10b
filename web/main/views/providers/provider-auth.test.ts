import { describe, expect, it } from "vitest";
import { googleCredentialSummary, providerAuthStatus } from "./provider-auth";

const answer = (google: unknown, where: "api" | "assistant" = "api") => ({ mode: "live", [where]: { provider_auth: { google } } });

describe("provider auth status", () => {
  it.each([
    ["no answer", null, { mode: "unknown", status: "unknown", isGoogleVertexActive: false, requiresVaultKey: false, configured: false }],
    ["an answer without Google", { api: { provider_auth: { openai: { mode: "api_key" } } } }, { mode: "unknown", status: "unknown" }],
    [
      "the collectors' key entry",
      answer({ mode: "api_key", status: "missing", configured: false, key_source: null }),
      { mode: "api_key", status: "missing", requiresVaultKey: true, configured: false, keySource: null, activeLabel: "AI Studio / Developer API key" },
    ],
    [
      "AI Studio without a status",
      answer({ mode: "ai_studio_api_key", configured: true, key_source: "vexa_vault" }),
      { status: "api_key_required", configured: true, keySource: "vexa_vault" },
    ],
    [
      "Vertex with its status missing",
      answer({ mode: "vertex_ai_adc", project: "p1", google_cloud_location: "global", missing_config: [" ", " location "] }),
      {
        isGoogleVertexActive: true,
        status: "configured",
        configured: true,
        keySource: "vertex_adc",
        requiresVaultKey: false,
        project: "p1",
        location: "global",
        missingConfig: ["location"],
        detail: "No API key required on this device. Uses Google Cloud Application Default Credentials.",
      },
    ],
    [
      "Vertex reporting missing config",
      answer({ mode: "vertex_ai_adc", status: "MISSING_CONFIG", diagnostic: "Set GOOGLE_CLOUD_PROJECT." }, "assistant"),
      { isGoogleVertexActive: true, status: "missing_config", configured: false, detail: "Set GOOGLE_CLOUD_PROJECT." },
    ],
  ])("google: %s", (_case, status, expected) => {
    expect(providerAuthStatus("google", status)).toMatchObject(expected);
  });

  it("takes the assistant's entry over the collectors' and has none for an unlisted provider", () => {
    const both = { assistant: { provider_auth: { google: { mode: "vertex_ai_adc" } } }, api: { provider_auth: { google: { mode: "api_key" } } } };
    expect(providerAuthStatus(" GOOGLE ", both)?.isGoogleVertexActive).toBe(true);
    expect(providerAuthStatus("openai", both)).toBeNull();
    expect(providerAuthStatus("openai", { api: { provider_auth: { openai: { configured: true } } } })).toMatchObject({
      mode: "api_key",
      status: "api_key",
      configured: true,
      detail: "Cloud provider key mode requires a saved vault key.",
    });
  });
});

describe("google credential summary", () => {
  const vertex = providerAuthStatus("google", answer({ mode: "vertex_ai_adc" }));
  const keyMode = providerAuthStatus("google", answer({ mode: "api_key", configured: true }));

  it.each([
    [true, "GEMINI KEY + ADC", "GEMINI KEY STORED", "Default: Gemini / AI Studio API key (stored) · Vertex ADC detected as local auth."],
    [false, "ADC DETECTED", "NO GEMINI KEY", "Default: Gemini / AI Studio API key · Vertex ADC detected as local auth (no key required for Vertex)."],
  ])("Vertex active, key stored %j", (stored, source, fallback, summary) => {
    expect(googleCredentialSummary("google", stored, vertex)).toMatchObject({
      hasActiveProviderAuth: true,
      isGoogleVertexActive: true,
      keySourceValue: source,
      fallbackLabel: fallback,
      collapsedSummary: summary,
    });
  });

  it.each([
    ["google in key mode", "google", true, keyMode, "Google AI Studio / Gemini Developer API key mode requires a saved vault key."],
    [
      "google unknown",
      "google",
      false,
      providerAuthStatus("google", null),
      "Backend Google auth status has not loaded yet, so Vexa cannot truthfully distinguish Vertex ADC from AI Studio key mode.",
    ],
    ["another provider", "openai", false, vertex, "No API key required on this device. Uses Google Cloud Application Default Credentials."],
  ])("%s names no ADC", (_case, provider, stored, auth, title) => {
    expect(googleCredentialSummary(provider, stored, auth)).toEqual({
      hasActiveProviderAuth: stored,
      isGoogleVertexActive: false,
      keySourceValue: "",
      collapsedSummary: "",
      fallbackLabel: "",
      title,
    });
  });
});
