import { describe, expect, it } from "vitest";
import {
  credentialClient,
  credentialHeaderLabel,
  credentialModeLines,
  credentialModes,
  credentialRefusal,
  emptyStore,
  maskedKeyMap,
  newCredentialLabel,
  providerClass,
  storeSummary,
  withAnswer,
  withRefreshError,
  type ProviderCredential,
} from "./credential-store";

const cred = (over: Partial<ProviderCredential>): ProviderCredential => ({
  id: "cred_1",
  label: "Default",
  auth_type: "api_key",
  masked: "sk-a...wxyz",
  enabled: true,
  is_default: true,
  created_at: "2026-03-04T10:00:00.000Z",
  updated_at: "2026-03-04T10:00:00.000Z",
  ...over,
});

describe("store summary", () => {
  it.each([
    ["two keys, one disabled", [cred({}), cred({ id: "b", enabled: false, is_default: false })], "live", "2 keys · 1 off"],
    ["one key in showcase", [cred({})], "showcase", "1 demo key"],
    ["one key in live", [cred({})], "live", null],
    ["none", [], "sandbox", null],
  ])("chip for %s", (_name, list, mode, chip) => {
    expect(storeSummary(list, mode).chip).toBe(chip);
  });

  it("has no active credential while the default is disabled", () => {
    const s = storeSummary([cred({ enabled: false }), cred({ id: "b", is_default: false })], "live");
    expect(s.active).toBeNull();
    expect(s.activeMasked).toBe("");
    expect(maskedKeyMap({ openai: [cred({ enabled: false })], anthropic: [cred({ masked: "sk-b...1234" })] })).toEqual({
      anthropic: "sk-b...1234",
    });
  });
});

describe("credential checks", () => {
  it.each([
    ["12345", "Paste the full credential."],
    ["  12345  ", "Paste the full credential."],
    ["sk-12 3456", "Credentials cannot contain spaces."],
    ["123456", null],
  ])("%j -> %j", (secret, refusal) => {
    expect(credentialRefusal(secret)).toBe(refusal);
  });

  it("refuses a label over 48 characters", () => {
    expect(credentialRefusal("sk-123456", "x".repeat(49))).toBe("Label is too long (48 max).");
    expect(credentialRefusal("sk-123456", "x".repeat(48))).toBeNull();
  });

  it("labels a second unnamed credential Key 2", () => {
    expect(newCredentialLabel("  ", 1)).toBe("Key 2");
    expect(newCredentialLabel("", 0)).toBe("Default");
    expect(newCredentialLabel(" Work ", 3)).toBe("Work");
  });
});

describe("credential modes", () => {
  it("lists Google's five modes with AI Studio as the default and one mode for simple providers", () => {
    const google = credentialModes(" Google ");
    expect(google.map((m) => m.id)).toEqual(["gemini_api_key", "vertex_express", "vertex_adc", "vertex_oauth", "service_account_json"]);
    expect(google.find((m) => m.default)?.backendAuthMode).toBe("ai_studio_api_key");
    expect(google[2]).toMatchObject({ requiresVaultKey: false, deviceCredential: true });
    expect(google[4]).toMatchObject({ status: "later", testable: false });
    expect(credentialModes("openai")).toEqual([expect.objectContaining({ id: "api_key", label: "API Key", default: true })]);
  });

  it.each([
    ["google", "google", "Google / Gemini — API Key"],
    ["OpenAI", "simple", "Openai — API Key"],
    ["cohere", "unmodeled", "Cohere — API Key"],
    ["", "unmodeled", "Provider — API Key"],
  ])("%j is %s", (provider, kind, header) => {
    expect(providerClass(provider)).toBe(kind);
    expect(credentialHeaderLabel(provider)).toBe(header);
  });
});

describe("credential mode lines", () => {
  it.each([
    [
      false,
      [
        ["Gemini API Key / AI Studio · default", "vault key", false],
        ["Vertex AI Express / Google Cloud API Key", "vault key", false],
        ["Vertex AI / Application Default Credentials", "no device key", false],
        ["Vertex AI / OAuth token", "vault key", false],
        ["Service account JSON · later", "vault key", true],
      ],
    ],
    [true, [["Vertex AI / Application Default Credentials · detected/active", "no device key", false]]],
  ])("google with the device ADC active %j", (active, expected) => {
    const lines = credentialModeLines(" Google ", active).map((l) => [l.text, l.needs, l.later]);
    for (const line of expected) expect(lines).toContainEqual(line);
    expect(lines).toHaveLength(5);
  });

  it("a simple provider has only its default key", () => {
    expect(credentialModeLines("openai", true)).toEqual([{ id: "api_key", text: "API Key · default", needs: "vault key", later: false }]);
  });
});

describe("store client", () => {
  function fakeFetch(status: number, body: unknown) {
    const calls: { url: string; init: RequestInit }[] = [];
    const impl = (async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      return new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
    }) as unknown as typeof fetch;
    return { calls, impl };
  }

  it("names the mode, encodes the id and fails with the answer's detail", async () => {
    const ok = fakeFetch(200, { store: "sandbox", providers: {} });
    await credentialClient("http://b", ok.impl).update("sandbox", "a/b", { enabled: false });
    expect(ok.calls[0].url).toBe("http://b/vault/credentials/a%2Fb");
    expect(ok.calls[0].init.method).toBe("PATCH");
    expect((ok.calls[0].init.headers as Record<string, string>)["X-Vexa-Mode"]).toBe("sandbox");

    const refused = fakeFetch(400, { detail: "Credentials cannot contain spaces." });
    await expect(credentialClient("http://b", refused.impl).refresh("live")).rejects.toThrow("Credentials cannot contain spaces.");
    const broken = fakeFetch(500, "not json");
    await expect(credentialClient("http://b", broken.impl).refresh("live")).rejects.toThrow("Request failed (500)");
  });

  it("ignores a live answer that arrives after the switch to sandbox", () => {
    const sandbox = emptyStore("sandbox");
    expect(withAnswer(sandbox, "live", { store: "live", providers: { openai: [cred({})] } })).toBe(sandbox);
    const loaded = withAnswer(sandbox, "sandbox", { store: "sandbox", providers: { openai: [cred({})] } });
    expect(loaded).toMatchObject({ mode: "sandbox", loaded: true, error: "" });
    expect(withRefreshError(loaded, "sandbox", new Error("down"))).toMatchObject({ providers: loaded.providers, error: "down", loaded: true });
  });
});
