import { describe, expect, it } from "vitest";
import { normalizeSandboxState, sandboxRuntimeKey } from "./sandbox-state";

describe("sandbox state", () => {
  it.each([
    ["keeps a registry primary", { primary_provider: "OpenAI" }, { primary_provider: "openai" }],
    [
      "falls back to the first selected registry provider",
      { primary_provider: "nobody", selected_providers: ["zzz", "mistral", "google"] },
      { primary_provider: "google" },
    ],
    ["falls back to the default primary", { preset_id: "multi_provider_load_balance" }, { primary_provider: "anthropic" }],
    [
      "refuses an unknown chat-page provider and activity",
      { frontier_provider: "meta", frontier_activity: "wild" },
      { frontier_provider: "anthropic", frontier_activity: "active" },
    ],
    ["refuses an unknown limit", { limit_provider: "copilot" }, { limit_provider: "claude" }],
    ["clamps limit hours", { limit_hours: 40 }, { limit_hours: 24 }],
    ["gives a zero limit duration the default", { preset_id: "api_surge", limit_hours: 0 }, { limit_hours: 3, limit_provider: "none" }],
    [
      "plays the empty posture quietly",
      { preset: "empty", frontier_activity: "nope" },
      { preset_id: "empty_posture", frontier_activity: "quiet", limit_provider: "none", defcon: 5, total_tpm: 0, spend_monthly: 0 },
    ],
  ])("%s", (_name, overrides, expected) => {
    expect(normalizeSandboxState(overrides)).toMatchObject({ ...expected, mode: "sandbox", source: "sandbox_override", live_eligible: false });
  });

  it("names one runtime for states that differ only in order or display fields", () => {
    const a = sandboxRuntimeKey(
      normalizeSandboxState({ selected_providers: ["openai", "google"], selected_models: { openai: ["b", "a"] }, frontier_activity: "surge" }),
    );
    const b = sandboxRuntimeKey(normalizeSandboxState({ selected_providers: ["google", "openai"], selected_models: { openai: ["a", "b"] } }));
    expect(a).toBe(b);
    expect(a.startsWith("sandbox:{")).toBe(true);
    expect(sandboxRuntimeKey(normalizeSandboxState({ spend_monthly: 12 }))).not.toBe(sandboxRuntimeKey(normalizeSandboxState({})));
  });
});
