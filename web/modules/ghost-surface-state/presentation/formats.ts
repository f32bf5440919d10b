// How the context readouts write counts, percents and ages. Absent values
// give empty text; callers choose what stands in for them.
import { numericOrNull } from "../../../runtime/json";
import { percentOfRatio } from "../context-pressure/values";

// 1.2m, 12m, 1.5k, 12k, 950.
export function compactCount(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "";
  if (value >= 1_000_000) return `${(value / 1_000_000).toFixed(value >= 10_000_000 ? 0 : 1)}m`;
  if (value >= 1_000) return `${(value / 1_000).toFixed(value >= 10_000 ? 0 : 1)}k`;
  return String(Math.round(value));
}

export function percentText(ratio: number | null | undefined): string {
  return ratio === null || ratio === undefined || !Number.isFinite(ratio) ? "" : `${percentOfRatio(ratio)}%`;
}

// "~" readings never round up to a full window they have not reached.
export function estimatePercent(ratio: number): number {
  return ratio < 1 ? Math.min(99, Math.round(ratio * 100)) : percentOfRatio(ratio);
}

export function ageText(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return "";
  const s = Math.max(0, seconds);
  if (s < 120) return `${Math.round(s)}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m`;
  return `${Math.floor(s / 3600)}h`;
}

// A time stamp read as milliseconds above 1e12, else seconds.
export function epochMsOf(value: unknown): number | null {
  const n = numericOrNull(value);
  if (n !== null) return n > 1_000_000_000_000 ? n : n * 1000;
  if (typeof value === "string") {
    const parsed = Date.parse(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

export type ProviderName = "ChatGPT" | "Claude" | "Gemini";

export function providerDisplayName(provider: unknown): ProviderName | null {
  const p = typeof provider === "string" ? provider.trim().toLowerCase() : "";
  if (p === "chatgpt" || p === "openai") return "ChatGPT";
  if (p === "claude" || p === "anthropic") return "Claude";
  if (p === "gemini" || p === "google") return "Gemini";
  return null;
}
