// The demo data engine's entry points: the payload of the current demo mode
// and the sandbox override store the main window's sandbox editor writes.
import { readStoredJson } from "../reload-triggers";
import { buildSandboxPayload, buildShowcasePayload } from "./demo-payload";

type Json = Record<string, unknown>;

export const SANDBOX_OVERRIDES_KEY = "vexa_sandbox_overrides";

// Once written in this page the overrides are served from memory, so a
// failed storage write does not lose them.
let overridesInMemory: Json | null = null;

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export function readSandboxOverrides(): Json {
  if (overridesInMemory) return copy(overridesInMemory);
  const stored = readStoredJson(SANDBOX_OVERRIDES_KEY);
  return stored && typeof stored === "object" && !Array.isArray(stored) ? copy(stored as Json) : {};
}

export function writeSandboxOverrides(value: Json | null): void {
  overridesInMemory = value === null ? null : copy(value);
  try {
    if (typeof window === "undefined") return;
    if (value === null) window.localStorage.removeItem(SANDBOX_OVERRIDES_KEY);
    else window.localStorage.setItem(SANDBOX_OVERRIDES_KEY, JSON.stringify(value));
  } catch {
    // Storage full or blocked: the in-memory copy still serves this page.
  }
}

export function buildDemoPayload(appMode: unknown, sandboxState?: Json | null, nowMs: number = Date.now()): Json | null {
  if (appMode === "showcase") return buildShowcasePayload(nowMs);
  if (appMode === "sandbox") return buildSandboxPayload(sandboxState ?? readSandboxOverrides(), nowMs);
  return null;
}

export const DEFAULT_PLAN_TRACKERS = Object.freeze({
  anthropic: { preset: "claude_max", tokens: 0, startDate: "2026-03-01" },
  openai: { preset: "chatgpt_plus", tokens: 0, startDate: "2026-03-01" },
  google: { preset: "gemini_adv", tokens: 0, startDate: "2026-03-01" },
});
