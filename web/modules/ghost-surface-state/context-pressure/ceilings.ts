// Provider and model keys, and the published context windows the model
// falls back to when the observation reports no ceiling.
import { textOf } from "./values";

export function normalizeProvider(value: unknown): string {
  const text = textOf(value).toLowerCase();
  if (text === "") return "unknown";
  if (text === "chatgpt" || text === "openai") return "openai";
  if (text === "claude" || text === "anthropic") return "anthropic";
  if (text === "gemini" || text === "google") return "google";
  return text;
}

export function normalizeModelKey(value: unknown): string {
  const text = textOf(value).toLowerCase();
  const tail = text.slice(text.lastIndexOf("/") + 1);
  return tail
    .replace(/\./g, "-")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export interface PublishedModelCeiling {
  provider: string;
  model: string;
  context_ceiling_tokens: number | null;
  published_context_window_tokens: number | null;
  max_output_tokens: number | null;
  confidence: string;
  applies_to: string;
  matched: boolean;
}

interface CeilingRow {
  provider: string;
  keys: readonly string[];
  window: number;
  maxOutput: number;
  appliesTo: string;
}

// Data, not logic: further models join in the same form.
const PUBLISHED: readonly CeilingRow[] = Object.freeze([
  {
    provider: "openai",
    keys: ["gpt-5-3", "gpt-5-3-chat", "gpt-5-3-instant"],
    window: 128_000,
    maxOutput: 16_384,
    appliesTo: "api_and_chatgpt_snapshot_metadata",
  },
  { provider: "anthropic", keys: ["claude-opus-4-7"], window: 1_000_000, maxOutput: 128_000, appliesTo: "api_or_platform_metadata" },
  { provider: "google", keys: ["gemini-3-1-pro-preview", "gemini-3-1-pro"], window: 1_048_576, maxOutput: 65_536, appliesTo: "api_or_ai_studio_metadata" },
]);

export function lookupPublishedCeiling(provider: unknown, model: unknown): PublishedModelCeiling {
  const providerKey = normalizeProvider(provider);
  const modelKey = normalizeModelKey(model);
  const row = PUBLISHED.find((r) => r.provider === providerKey && r.keys.includes(modelKey));
  if (row) {
    return {
      provider: providerKey,
      model: modelKey,
      context_ceiling_tokens: row.window,
      published_context_window_tokens: row.window,
      max_output_tokens: row.maxOutput,
      confidence: "official_model_metadata",
      applies_to: row.appliesTo,
      matched: true,
    };
  }
  return {
    provider: providerKey,
    model: modelKey || textOf(model) || "unknown",
    context_ceiling_tokens: null,
    published_context_window_tokens: null,
    max_output_tokens: null,
    confidence: "unknown",
    applies_to: "unknown",
    matched: false,
  };
}
