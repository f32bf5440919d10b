import { describe, expect, it } from "vitest";
import { modelLabel, providerFamily } from "./model-label";
import { modelPresentation } from "./model-presentation";
import {
  apiActiveModel,
  currentModel,
  detectingModel,
  resolveFrontierModel,
  scopeModelToMonitoredPage,
  unavailableModel,
  type ActiveModel,
} from "./active-model";
import { modelReadout } from "./model-readout";

describe("modelLabel", () => {
  it.each([
    ["models/gemini-2-5-pro-preview", "Gemini 2.5 Pro Preview"],
    ["gemini-ui-flash-lite-extended", "Gemini Flash-Lite · Extended"],
    ["gemini-ui-pro", "Gemini Pro"],
    ["gemini-2-flash", "Gemini 2 Flash"],
    ["claude-3-opus", "Claude Opus 3"],
    ["o3-mini", "o3-mini"],
    ["O1", "o1"],
    ["gpt-5-4-thinking-extended", "GPT-5.4 Extended"],
    ["gpt-5-2-thinking-standard", "GPT-5.2 Standard"],
    ["gpt-4o-mini", "GPT-4o Mini"],
    ["claude-sonnet-4-5", "Claude Sonnet 4.5"],
    ["claude-3-5-haiku", "Claude 3.5 Haiku"],
    ["qwen-2-5-coder", "Qwen2.5 Coder"],
    ["grok-4-1-fast", "Grok 4.1 Fast"],
    ["llama-fp8", "Llama FP8"],
    ["", "—"],
    [null, "—"],
  ])("%j reads %j", (id, label) => {
    expect(modelLabel(id)).toBe(label);
  });
});

describe("providerFamily", () => {
  it.each([
    ["OpenAI", "chatgpt"],
    ["chatgpt", "chatgpt"],
    ["anthropic", "claude"],
    ["google", "gemini"],
    ["null", ""],
    ["unknown", ""],
    ["mistral", "mistral"],
  ])("%s -> %s", (input, family) => expect(providerFamily(input)).toBe(family));
});

describe("modelPresentation", () => {
  it("lays out a Gemini label with an effort tier", () => {
    const p = modelPresentation("Gemini 2.5 Flash high");
    expect(p).toMatchObject({
      compactInline: "Gemini 2.5 Flash",
      compactWithTier: "Gemini 2.5 Flash HIGH",
      tinyCardLabel: "2.5 Flash High",
      familyVersionLine: "Gemini 2.5",
      tierBadge: "HIGH",
      isStructured: true,
    });
  });
  it.each([
    ["Gemini Flash-Lite · Extended", { compactWithTier: "Gemini Flash-Lite EXT", tinyCardLabel: "F-Lite Ext", fullLabel: "Gemini Flash-Lite · Extended" }],
    ["GPT-5.4 Extended", { compactWithTier: "GPT-5.4 Ext", variantLine: "Ext", tierLabel: "Extended", familyLine: "GPT" }],
    ["⚡ Claude Sonnet 4.5", { fast: true, compactInline: "⚡ Claude Sonnet 4.5", isStructured: false }],
    ["GPT-5.2 Standard", { compactInline: "GPT-5.2 Std", isStructured: false }],
    ["", { fullLabel: "Unknown" }],
  ])("%j", (label, expected) => expect(modelPresentation(label)).toMatchObject(expected));

  it("names its source in the title and aria label", () => {
    expect(modelPresentation("Claude Opus 3", "API")).toMatchObject({ title: "API · Claude Opus 3", ariaLabel: "API model Claude Opus 3" });
  });
});

const api = (lastActivity: string, provider = "openai"): ActiveModel => ({
  status: "active",
  source: "api",
  model: "gpt-4o",
  provider,
  label: "GPT-4o",
  lastActivity,
});
const frontier = (extra: Partial<ActiveModel>): ActiveModel => ({ ...detectingModel("claude"), ...extra });

describe("active models", () => {
  it("takes the API model with the latest activity, ties to more requests", () => {
    const stats = {
      providers: {
        openai: { last_activity: "2026-01-01T10:00:00Z", models: { "gpt-4o": { requests: 3 }, "gpt-4o-mini": { requests: 9 } } },
        anthropic: { models: { "claude-sonnet-4-5": { requests: 1, last_activity: "2026-01-01T09:00:00Z" } } },
      },
    };
    expect(apiActiveModel(stats)).toMatchObject({ status: "active", model: "gpt-4o-mini", provider: "openai", label: "GPT-4o Mini" });
    expect(apiActiveModel({ providers: {} })).toEqual(unavailableModel());
  });

  it("prefers an active frontier model even when the API call is newer", () => {
    const f = frontier({ status: "active", model: "claude-opus-4", label: "Claude Opus 4", lastActivity: "2026-01-01T08:00:00Z" });
    expect(currentModel(api("2026-01-01T12:00:00Z"), f)).toMatchObject({ source: "frontier", model: "claude-opus-4" });
  });

  it.each([
    ["no API, frontier detecting", null, frontier({}), "Detecting…"],
    ["nothing at all", null, null, "—"],
    ["API active, frontier detecting but older web activity", api("2026-01-01T12:00:00Z"), frontier({ lastMeaningfulWebActivity: "2026-01-01T11:00:00Z" }), "GPT-4o"],
    ["API active, newer web activity", api("2026-01-01T12:00:00Z"), frontier({ lastMeaningfulWebActivity: "2026-01-01T13:00:00Z" }), "Detecting…"],
  ])("current model: %s", (_name, a, f, label) => {
    expect(currentModel(a, f).label).toBe(label);
  });

  it("resets an API model of the monitored page's family while that page only detects", () => {
    const reset = scopeModelToMonitoredPage(api("2026-01-01T12:00:00Z"), "chatgpt", frontier({ provider: "openai" }));
    expect(reset).toMatchObject({ label: "Detecting…", providerScopedReset: true, supersededSource: "api" });
    const other = scopeModelToMonitoredPage(api("2026-01-01T12:00:00Z", "anthropic"), "chatgpt", null);
    expect(other).toMatchObject({ label: "Detecting…", supersededProvider: "anthropic" });
  });

  it.each([
    ["no record", null, "—"],
    ["connected with nothing else", { connected: true }, "Detecting…"],
    ["active turn model", { context_pressure: { provider: "anthropic", model: "claude-sonnet-4-5", turn_count: 3 } }, "Claude Sonnet 4.5"],
    ["stale turn falls to the selected model", { context_pressure: { provider: "anthropic", model: "claude-sonnet-4-5", turn_count: 3, stale: true, selected_model: { model: "claude-opus-4" } } }, "Claude Opus 4"],
    ["ledger model", { context_pressure: { provider: "anthropic", ledger_evidence: { calculation_model: "claude-opus-4" } } }, "Claude Opus 4"],
    [
      "live chat page evidence",
      { connected: true, context_pressure: { provider: "openai", web_model_evidence: { route_key: "openai:blank", current: { model: "gpt-5", observed_at: "t" } } } },
      "GPT-5",
    ],
    ["chat page evidence without a route", { connected: false, context_pressure: { provider: "openai", web_model_evidence: { current: { model: "gpt-5" } } } }, "—"],
  ])("frontier model: %s", (_name, record, label) => {
    expect(resolveFrontierModel(record, unavailableModel()).label).toBe(label);
  });
});

describe("modelReadout", () => {
  const model = (extra: Partial<ActiveModel>) => ({ ...frontier({ status: "active", label: "Claude Opus 4", provider: "anthropic" }), ...extra });
  it.each([
    ["smart hides chat", { interactionMode: "chat" }, { frontierInteractionModeDisplay: "smart" }, { modeBadge: null }],
    ["always shows chat", { interactionMode: "chat" }, { frontierInteractionModeDisplay: "always" }, { modeBadge: "CHAT" }],
    ["work badge", { interactionMode: "work" }, { frontierInteractionModeDisplay: "smart" }, { modeBadge: "WORK" }],
    ["off hides every badge", { interactionMode: "work" }, { frontierInteractionModeDisplay: "off" }, { modeBadge: null }],
    ["effort and thinking", { effort: "high", thinking: true }, {}, { text: "Claude Opus 4 · HIGH · THINK" }],
    ["extended on Claude", { effort: "extended" }, {}, { text: "Claude Opus 4 · EXT" }],
    ["fast marker", { speedMode: "fast" }, {}, { text: "⚡ Claude Opus 4", fast: true }],
    ["fast marker switched off", { speedMode: "fast" }, { showFrontierFastIndicator: false }, { text: "Claude Opus 4", fast: false }],
    ["raw Claude effort label", { rawEffortLabel: "adaptive" }, {}, { text: "Claude Opus 4 · ADAPTIVE" }],
  ] as const)("%s", (_name, extra, prefs, expected) => {
    expect(modelReadout(model(extra as Partial<ActiveModel>), prefs)).toMatchObject(expected);
  });
  it("shows API models plainly", () => {
    expect(modelReadout({ ...api("t"), effort: "high" } as ActiveModel, {}).text).toBe("GPT-4o");
  });
});
