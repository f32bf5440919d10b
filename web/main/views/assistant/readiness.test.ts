import { describe, expect, it } from "vitest";
import { cloudModelOptions, providerAuthStatus, type Lane } from "../../../modules/assistant-project-scope/index";
import { cloudBadge, cloudPathLabel, endpointHost, localBadge, localModelOptions, localStatusLabel, readiness, type LocalStatus } from "./readiness";
import { budgetPosture, budgetTexts, cloudActionText, cloudWarning, contextLabel, laneReadinessText, promptActionText, statusChips } from "./texts";
import { shortenPrompt, withRecentPrompt } from "./shorten";

const providers = ["openai", "anthropic", "google", "openrouter", "custom_openai"].map((value) => ({ value, label: value }));
const online = (models: string[]): LocalStatus => ({
  loading: false,
  online: true,
  models: models.map((id) => ({ id })),
  detail: "",
  base_url: "http://127.0.0.1:11434",
  runtime_type: "ollama",
  model_count: models.length,
});

function ready(over: Partial<Parameters<typeof readiness>[0]> = {}) {
  const local = over.local === undefined ? online(["llama3"]) : over.local;
  return readiness({
    lane: "cloud_only",
    provider: "openai",
    model: "gpt-6.1-sol",
    providerOptions: providers,
    modelOptions: cloudModelOptions("openai"),
    keyReady: true,
    localModel: "llama3",
    localOptions: localModelOptions(local, "OLLAMA"),
    ...over,
    local,
  });
}

const keyAuth = providerAuthStatus({}, "openai");
const unknownGoogle = providerAuthStatus(null, "google");

describe("readiness", () => {
  it.each([
    ["cloud_only", {}, true],
    ["cloud_only", { keyReady: false }, false],
    ["local_only", { keyReady: false }, true],
    ["local_only", { local: { ...online(["llama3"]), online: false } }, false],
    ["draft_then_refine", { keyReady: false }, true],
    ["draft_then_refine", { model: "gpt-5.5-pro" }, false],
    ["draft_then_refine", { localModel: "mistral" }, false],
  ] as const)("lane %s with %j can send: %s", (lane, over, expected) => {
    expect(ready({ lane: lane as Lane, ...(over as object) }).canSend).toBe(expected);
  });

  it("never readies a Responses-only OpenAI model", () => {
    const r = ready({ model: "gpt-5.5-pro" });
    expect([r.modelSupported, r.cloudReady, r.savedModelUnavailable]).toEqual([false, false, true]);
  });

  it("flags saved values that are no longer offered", () => {
    expect(ready({ provider: "mistral" }).savedProviderUnavailable).toBe(true);
    expect(ready({ localModel: "gone" }).savedLocalModelUnavailable).toBe(true);
    expect(ready({ localModel: "gone", local: { ...online([]), online: false } }).savedLocalModelUnavailable).toBe(false);
  });
});

describe("badges and labels", () => {
  it.each([
    [{}, "cloud_only", keyAuth, "CLOUD RUNTIME"],
    [{ keyReady: false }, "draft_then_refine", keyAuth, "CLOUD REFINE CHECK"],
    [{ provider: "mistral" }, "cloud_only", keyAuth, "PROVIDER UNAVAILABLE"],
    [{ model: "gpt-5.5-pro" }, "cloud_only", keyAuth, "MODEL UNSUPPORTED"],
    [{ keyReady: false }, "cloud_only", unknownGoogle, "AUTH STATUS UNKNOWN"],
    [{ keyReady: false }, "cloud_only", keyAuth, "VAULT KEY NEEDED"],
    [{ keyReady: false }, "cloud_only", providerAuthStatus({ google_provider: { mode: "vertex_ai_adc", configured: false } }, "google"), "ADC CONFIG NEEDED"],
  ] as const)("cloud badge for %j on %s", (over, lane, auth, label) => {
    const badge = cloudBadge(ready({ lane: lane as Lane, ...(over as object) }), auth, lane as Lane);
    expect(badge.label).toBe(label);
  });

  it("colours the local badge by readiness", () => {
    expect(localBadge(ready()).label).toBe("LOCAL RUNTIME");
    expect(localBadge(ready({ localModel: "" })).text).toBe("#FCA5A5");
  });

  it.each([
    [null, "CHECKING"],
    [{ ...online([]), loading: true }, "CHECKING LOCAL RUNTIME"],
    [online(["a"]), "LOCAL RUNTIME ONLINE · 1 MODEL"],
    [{ ...online(["a", "b"]), model_count: 0 }, "LOCAL RUNTIME ONLINE · 2 MODELS"],
    [online([]), "LOCAL RUNTIME ONLINE · NO MODELS PULLED"],
    [{ ...online([]), online: false }, "LOCAL RUNTIME OFFLINE"],
  ])("local status %j reads %s", (status, label) => {
    expect(localStatusLabel(status as LocalStatus | null)).toBe(label);
  });

  it.each([
    [{ keyReady: false }, unknownGoogle, "", "AUTH STATUS UNKNOWN"],
    [{ keyReady: false }, providerAuthStatus({ google_provider: { mode: "vertex_ai_adc", status: "live_only" } }, "google"), "", "ADC LIVE-ONLY"],
    [{ keyReady: false }, keyAuth, "", "KEY MISSING"],
    [{ model: "x" }, keyAuth, "", "MODEL UNSUPPORTED"],
    [{}, keyAuth, "unsupported", "DIRECT PROVIDER QUERY"],
    [{}, keyAuth, "missing_key", "KEY MISSING"],
    [{}, keyAuth, "rate_limited", "RATE LIMITED"],
  ] as const)("cloud path for %j / status %j", (over, auth, status, label) => {
    expect(cloudPathLabel(ready(over as object), auth, status)).toBe(label);
  });

  it.each([
    ["http://127.0.0.1:11434/", "127.0.0.1:11434"],
    ["https://llm.lan/v1", "llm.lan"],
    ["http://[::1", "[::1"],
    ["https://odd host//", "odd host"],
  ])("shows endpoint %j as %j", (endpoint, host) => {
    expect(endpointHost(endpoint)).toBe(host);
  });

  it("drops local models without a value", () => {
    expect(localModelOptions({ ...online([]), models: [{ label: "L" }, { size: "4 GB" }, { id: "x", owned_by: "me" }] }, "OLLAMA")).toEqual([
      { value: "L", label: "L", subtext: "", meta: "OLLAMA" },
      { value: "x", label: "x", subtext: "me", meta: "OLLAMA" },
    ]);
  });
});

describe("guidance texts", () => {
  const t = (over: Partial<Parameters<typeof readiness>[0]>, lane: Lane = "cloud_only", auth = keyAuth) => ({
    r: ready({ lane, ...over }),
    auth,
    lane,
    kind: "Ollama",
    modeLabel: "LIVE",
    demo: false,
    counted: true,
    enforced: false,
  });

  it("explains a two-step lane sendable without a key", () => {
    const x = t({ keyReady: false }, "draft_then_refine");
    expect(statusChips(x)).toEqual(["CLOUD ACCESS CHECKED AT REFINE", "LOCAL READY", "NO SILENT FALLBACK"]);
    expect(laneReadinessText(x)).toBe(
      "Local draft is ready. Cloud refine access will be checked through Provider API key; if access is missing, Vexa will keep the local draft and label the answer partial.",
    );
    expect(cloudWarning(x, "openai", "gpt-6.1-sol", "OpenAI").title).toBe("Cloud refine access checked after local draft");
  });

  it.each([
    [{ keyReady: false }, unknownGoogle, "Cloud Only needs known backend Google auth status and a supported assistant model."],
    [{ keyReady: false }, keyAuth, "Cloud Only needs a ready vault key and a supported assistant model."],
    [{}, keyAuth, "Cloud Only is ready on Provider API key."],
  ] as const)("cloud-only readiness for %j", (over, auth, text) => {
    expect(laneReadinessText(t(over as object, "cloud_only", auth))).toBe(text);
  });

  it("names the saved model that is gone", () => {
    const x = t({ model: "gpt-4-old" });
    expect(cloudWarning(x, "openai", "gpt-4-old", "OpenAI")).toEqual({
      title: "Saved model unavailable",
      text: 'The saved cloud model "gpt-4-old" is not available for OpenAI. Replace it explicitly from this list before using cloud runtime.',
    });
    expect(cloudActionText(x)).toBe("Saved cloud model is unavailable. Choose a replacement explicitly.");
    expect(promptActionText(x, "cloud")).toBe("Cloud runtime needs an explicit replacement for the saved model.");
  });

  it("speaks of the local kind", () => {
    expect(promptActionText({ ...t({}, "local_only"), modeLabel: "SANDBOX" }, "local")).toBe(
      "Local Ollama query uses SANDBOX context with control-plane isolation.",
    );
    expect(promptActionText(t({ localModel: "" }, "local_only"), "local")).toBe(
      "Local runtime needs a reachable Ollama endpoint and selected model before sending.",
    );
  });

  it.each([
    ["draft_then_refine", true, "SHOWCASE TWO-STEP CONTEXT"],
    ["cloud_only", false, "LIVE CLOUD CONTEXT"],
    ["local_only", false, "LIVE LOCAL CONTEXT"],
  ] as const)("context label of %s (demo %s)", (lane, demo, label) => {
    expect(contextLabel(lane, demo, demo ? "SHOWCASE" : "LIVE")).toBe(label);
  });

  it.each([
    [{}, ["COUNTED IN MONITORED STATS", "MONITORED LIMITS NOT ENFORCED"]],
    [{ assistant_enforce_monitored_limits: true }, ["COUNTED IN MONITORED STATS", "MONITORED LIMITS ENFORCED"]],
    [
      { assistant_include_in_monitored_stats: false, assistant_enforce_monitored_limits: true },
      ["EXCLUDED FROM MONITORED STATS", "ENFORCEMENT REQUESTED / INACTIVE"],
    ],
  ])("budget chips for %j", (settings, chips) => {
    expect(budgetTexts(budgetPosture(settings)).chips).toEqual(chips);
  });
});

describe("recent prompts", () => {
  it("keeps short prompts whole and collapses white space", () => {
    expect(shortenPrompt("  a \n b  ")).toBe("a b");
    const exact = "x".repeat(109);
    expect(shortenPrompt(exact)).toBe(exact);
  });

  it("cuts a long prompt at word boundaries near the cut", () => {
    const words = Array.from({ length: 40 }, (_, i) => `word${i}`).join(" ");
    const short = shortenPrompt(words);
    const [head, tail] = short.split(" ... ");
    expect(words.startsWith(head)).toBe(true);
    expect(words.endsWith(tail)).toBe(true);
    expect(head.length).toBeLessThanOrEqual(76);
    expect(words.slice(head.length, head.length + 1)).toBe(" ");
    expect(words.slice(-tail.length - 1, -tail.length)).toBe(" ");
    expect(short).toBe("word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 ... word37 word38 word39");
  });

  it("cuts inside a word only when no blank is near", () => {
    const text = "a".repeat(200);
    expect(shortenPrompt(text)).toBe(`${"a".repeat(76)} ... ${"a".repeat(28)}`);
  });

  it("moves a re-sent prompt to the front and keeps five", () => {
    const recent = ["one", "two  words", "three", "four", "five"];
    expect(withRecentPrompt(recent, " two \n words ")).toEqual(["two words", "one", "three", "four", "five"]);
    expect(withRecentPrompt(recent, "six")).toEqual(["six", "one", "two  words", "three", "four"]);
  });
});
