// The sandbox state the engine plays: the user's overrides resolved into a
// scenario, then held to what the pages can show (a primary provider that
// exists in the registry, a chat-page provider and limit the demo knows).
import { asObject } from "../../../../runtime/json";
import { registryProviders, resolveDemoScenario, type DemoScenario } from "./demo-scenarios";
import { clamp, round4 } from "./demo-storage";

export const FRONTIER_ACTIVITY_LEVELS = ["quiet", "active", "surge", "exhausted"] as const;
export const FRONTIER_PROVIDERS = ["anthropic", "openai", "google"] as const;
export const FRONTIER_LIMIT_NAMES = ["none", "claude", "chatgpt", "gemini"] as const;

interface SandboxDefaults {
  primary_provider: string;
  defcon: number;
  frontier_activity: string;
  frontier_provider: string;
  limit_provider: string;
  limit_hours: number;
}

const NON_EMPTY_DEFAULTS: SandboxDefaults = {
  primary_provider: "anthropic",
  defcon: 3,
  frontier_activity: "active",
  frontier_provider: "anthropic",
  limit_provider: "claude",
  limit_hours: 3,
};
const EMPTY_DEFAULTS: SandboxDefaults = {
  primary_provider: "anthropic",
  defcon: 5,
  frontier_activity: "quiet",
  frontier_provider: "anthropic",
  limit_provider: "none",
  limit_hours: 3,
};

function oneOf(value: string, allowed: readonly string[], fallback: string): string {
  return allowed.includes(value) ? value : fallback;
}

export function normalizeSandboxState(overrides: unknown): DemoScenario {
  const src = asObject(overrides);
  const scenario = resolveDemoScenario({ ...src, source: src.source ?? "sandbox_override" }, "sandbox");
  const defaults = scenario.preset_id === "empty_posture" ? EMPTY_DEFAULTS : NON_EMPTY_DEFAULTS;
  const registry = registryProviders();
  const primary =
    (scenario.primary_provider && registry.includes(scenario.primary_provider) ? scenario.primary_provider : null) ??
    scenario.selected_providers.find((p) => registry.includes(p)) ??
    (registry.includes(defaults.primary_provider) ? defaults.primary_provider : null);
  const hours = Number.isFinite(scenario.limit_hours) && scenario.limit_hours > 0 ? scenario.limit_hours : defaults.limit_hours;
  return {
    ...scenario,
    intensity: clamp(scenario.intensity, 0, 100),
    burstiness: clamp(scenario.burstiness, 0, 100),
    spend_monthly: Math.max(0, scenario.spend_monthly),
    total_tpm: Math.max(0, scenario.total_tpm),
    primary_provider: primary,
    defcon: Math.round(clamp(scenario.defcon, 1, 5)),
    frontier_activity: oneOf(scenario.frontier_activity, FRONTIER_ACTIVITY_LEVELS, defaults.frontier_activity),
    frontier_provider: oneOf(scenario.frontier_provider, FRONTIER_PROVIDERS, defaults.frontier_provider),
    limit_provider: oneOf(scenario.limit_provider, FRONTIER_LIMIT_NAMES, defaults.limit_provider),
    limit_hours: Math.round(clamp(hours, 1, 24)),
  };
}

// The fields that make two sandbox states the same simulation: a change of
// any of them starts a new API runtime.
export function sandboxRuntimeKey(state: DemoScenario): string {
  const models: Record<string, string[]> = {};
  for (const provider of Object.keys(state.selected_models).sort()) models[provider] = [...state.selected_models[provider]].sort();
  return `sandbox:${JSON.stringify({
    preset_id: state.preset_id,
    provider_selection_mode: state.provider_selection_mode,
    provider_group: state.provider_group,
    selected_providers: [...state.selected_providers].sort(),
    selected_models: models,
    model_selection_mode: state.model_selection_mode,
    model_mix: state.model_mix,
    spend_profile: state.spend_profile || "custom",
    seed: state.seed,
    spend_monthly: round4(state.spend_monthly),
    total_tpm: state.total_tpm,
    primary_provider: state.primary_provider,
    defcon: state.defcon,
    intensity: state.intensity,
    burstiness: state.burstiness,
  })}`;
}
