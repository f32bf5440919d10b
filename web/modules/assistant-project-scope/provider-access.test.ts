import { describe, expect, it } from "vitest";
import { cloudModelOptions, defaultModel, providerOptions, withSavedEntry, isFreeRouterModel } from "./cloud-options";
import { keyReady, providerAuthStatus, withGoogleRoute, answerForMode } from "./provider-auth";

const vertexAnswer = (entry: Record<string, unknown>) => ({ mode: "live", assistant: { provider_auth: { google: { mode: "vertex_ai_adc", ...entry } } } });

describe("provider authentication status", () => {
  it("reads Google as unknown without any entry", () => {
    expect(providerAuthStatus(null, "Google")).toMatchObject({ mode: "unknown", status: "unknown", configured: false, requiresVaultKey: false });
    expect(providerAuthStatus({ api: { provider_auth: { openai: {} } } }, "google").mode).toBe("unknown");
  });

  it("reads Vertex from the assistant map, the api map or the google_provider entry", () => {
    for (const answer of [
      vertexAnswer({ status: "LIVE_ONLY", location: "global" }),
      { api: { provider_auth: { google: { mode: "vertex_ai_adc", status: "live_only", location: "global" } } } },
      { google_provider: { mode: "vertex_ai_adc", status: "live_only", google_cloud_location: "global" } },
    ])
      expect(providerAuthStatus(answer, "google")).toMatchObject({
        isGoogleVertexActive: true,
        status: "live_only",
        activeLabel: "Google Vertex AI / Cloud ADC",
        keySource: "vertex_adc",
        location: "global",
        configured: true,
      });
  });

  it.each([
    [{ status: "missing_config", missing_config: [" GOOGLE_CLOUD_PROJECT ", ""] }, false, ["GOOGLE_CLOUD_PROJECT"]],
    [{ status: "missing_config", configured: true }, true, []],
    [{}, true, []],
  ])("derives Vertex configured from %j", (entry, configured, missing) => {
    const s = providerAuthStatus(vertexAnswer(entry), "google");
    expect(s.configured).toBe(configured);
    expect(s.missingConfig).toEqual(missing);
  });

  it.each([
    ["google", { mode: "ai_studio_api_key" }, "api_key_required", "AI Studio / Developer API key", false],
    ["openai", { configured: true, key_source: "vault" }, "api_key", "Provider API key", true],
    ["anthropic", null, "api_key", "Provider API key", false],
  ])("reads %s key mode %j", (provider, entry, status, label, configured) => {
    const answer = entry ? { assistant: { provider_auth: { [provider]: entry } } } : {};
    expect(providerAuthStatus(answer, provider)).toMatchObject({ status, activeLabel: label, configured, requiresVaultKey: true });
  });
});

describe("key readiness and routes", () => {
  const answer = {
    mode: "live",
    assistant: {
      provider_auth: {
        openai: { configured: true },
        google: { mode: "ai_studio_api_key", configured: true, routes: { ai_studio_api_key: { mode: "ai_studio_api_key", configured: false } } },
      },
    },
  };

  it.each([
    ["openai", "live", true],
    ["openai", "showcase", false],
    ["anthropic", "live", false],
    ["google", "live", true],
  ])("%s in view mode %s is ready: %s", (provider, mode, ready) => {
    expect(keyReady(answer, provider, mode)).toBe(ready);
  });

  it("keeps an answer only for its own mode", () => {
    expect(answerForMode(answer, "live")).toBe(answer);
    expect(answerForMode(answer, "sandbox")).toBeNull();
    expect(answerForMode({ ...answer, mode: undefined }, "live")).toBeNull();
  });

  it("reads an offered Google route's own entry", () => {
    const routed = withGoogleRoute(answer, "ai_studio_api_key");
    expect(keyReady(routed, "google", "live")).toBe(false);
    expect(keyReady(routed, "openai", "live")).toBe(true);
    expect(withGoogleRoute(answer, "backend_default")).toBe(answer);
  });

  it("reads a route the backend does not offer as unknown", () => {
    const routed = withGoogleRoute(answer, "vertex_ai_adc");
    expect(providerAuthStatus(routed, "google").mode).toBe("unknown");
    expect(keyReady(routed, "openai", "live")).toBe(false);
  });
});

describe("cloud options", () => {
  it("disables OpenAI models that need the Responses API", () => {
    const pro = cloudModelOptions("openai").find((o) => o.value === "gpt-5.5-pro");
    expect(pro).toMatchObject({ disabled: true, meta: "RUNTIME UNAVAILABLE", subtext: "Requires Responses API; Assistant uses Chat Completions" });
    expect(cloudModelOptions("openai").find((o) => o.value === "gpt-6.1-sol")).toMatchObject({
      subtext: "gpt-6.1-sol · account access not probed",
      meta: "SUPPORTED",
    });
  });

  it("marks preview models and disables regional Vertex locations", () => {
    expect(cloudModelOptions("google").find((o) => o.value.includes("preview"))?.meta).toBe("PREVIEW");
    const auth = providerAuthStatus(vertexAnswer({ location: "us-central1" }), "google");
    const options = cloudModelOptions("google", { googleAuth: auth });
    expect(options.every((o) => o.disabled && o.meta === "LOCATION UNVERIFIED")).toBe(true);
    expect(options[0].subtext).toMatch(/ · use Vertex global or choose API-key access; regional support is not verified here$/);
    expect(defaultModel("google", { googleAuth: auth })).toBe("");
  });

  it.each([
    ["openrouter", ["openrouter/free"]],
    ["custom_openai", ["corp-llm"]],
    ["mistral", []],
  ])("lists %s models", (provider, values) => {
    expect(cloudModelOptions(provider, { custom: { model: " corp-llm ", base_url: "https://llm.example/v1" } }).map((o) => o.value)).toEqual(values);
  });

  it("lists catalog ids for OpenAI on the detached page", () => {
    expect(cloudModelOptions("openai", { detached: true })).toContainEqual({ value: "gpt-6-1-sol", label: "GPT-6.1 Sol" });
  });

  it.each([
    ["openrouter/free", true],
    [" OpenRouter/Free ", true],
    ["meta/llama:free", true],
    ["llama:free", false],
    ["gpt-6", false],
  ])("free-router model %j: %s", (model, expected) => {
    expect(isFreeRouterModel(model)).toBe(expected);
  });

  it("describes each provider's access", () => {
    const answer = { mode: "live", assistant: { provider_auth: { openai: { configured: true }, openrouter: { configured: true } } } };
    const options = providerOptions({
      custom: { configured: true, key_present: false, base_url: "https://llm.example/v1", label: "Corp" },
      authOf: (p) => providerAuthStatus(answer, p),
      keyReady: (p) => keyReady(answer, p, "live"),
    });
    expect(options.map((o) => [o.value, o.meta])).toEqual([
      ["openai", "READY"],
      ["anthropic", "KEY MISSING"],
      ["google", "AUTH UNKNOWN"],
      ["openrouter", "FREE"],
      ["custom_openai", "KEY MISSING"],
    ]);
    expect(options[4]).toMatchObject({ label: "Corp", subtext: "https://llm.example/v1 · cost not tracked" });
  });

  it("offers the custom endpoint on the detached page only when configured", () => {
    const ctx = { custom: null, authOf: (p: string) => providerAuthStatus(null, p), keyReady: () => false, detached: true };
    expect(providerOptions(ctx).map((o) => o.value)).not.toContain("custom_openai");
    expect(providerOptions({ ...ctx, custom: { configured: true } }).at(-1)).toEqual({ value: "custom_openai", label: "Custom (OpenAI-compatible)" });
  });

  it("puts a saved value that is no longer offered first, disabled", () => {
    const out = withSavedEntry([{ value: "a", label: "A" }], "gone", "local model");
    expect(out[0]).toEqual({
      value: "gone",
      label: "gone",
      subtext: "Saved local model unavailable. Replace explicitly.",
      meta: "UNAVAILABLE",
      disabled: true,
    });
    expect(withSavedEntry([{ value: "a", label: "A" }], "a", "model")).toHaveLength(1);
  });
});
