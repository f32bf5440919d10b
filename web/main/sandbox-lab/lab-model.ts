// The Sandbox Lab's model: its option tables, the scenario and settings
// drafts with their defaults and clamps, the edits that move several fields
// together, and the texts of the collapsed summary and the status chip.
import { asObject, clampedOrNull, type JsonObject as Row, numericOr, numericOrNull } from "../../runtime/json";

export interface LabOption {
  id: string;
  label: string;
  hint?: string;
}

const opt = (id: string, label: string, hint?: string): LabOption => (hint === undefined ? { id, label } : { id, label, hint });

export const PROVIDER_BREADTH: LabOption[] = [
  opt("single", "One provider", "Route Sandbox API load to the primary provider"),
  opt("group", "Provider group", "Use the selected deterministic group"),
  opt("all", "All providers", "Spread load across the expanded demo catalog"),
  opt("empty", "No providers", "Explicit zero-usage scenario"),
];

export const PROVIDER_GROUPS: LabOption[] = [
  opt("core", "Core frontier", "Anthropic, OpenAI, Google"),
  opt("coding", "Coding stack", "Claude, OpenAI, DeepSeek, Mistral, Together"),
  opt("research", "Research stack", "OpenAI, Google, Perplexity, Anthropic, Cohere"),
  opt("open_weights", "Open weights", "Meta, Mistral, DeepSeek, Qwen, Moonshot, Together"),
];

export const MODEL_BREADTH: LabOption[] = [
  opt("single", "One model", "One representative model per provider"),
  opt("representative", "Representative", "Provider-default compact model set"),
  opt("expanded", "Expanded mix", "Use expanded catalog candidates where available"),
];

export const MODEL_MIX: LabOption[] = [
  opt("balanced", "Balanced"),
  opt("developer", "Developer"),
  opt("reasoning", "Reasoning"),
  opt("low_cost", "Low cost"),
  opt("flagship", "Flagship"),
  opt("largest-context", "Long context"),
  opt("priciest", "Priciest"),
];

export const SPEND_PROFILES: LabOption[] = [
  opt("zero", "Zero usage", "Explicit no-traffic scenario"),
  opt("low", "Low spend", "Small non-zero synthetic usage"),
  opt("medium", "Medium spend", "Default Sandbox load"),
  opt("high", "High spend", "Elevated pressure without surge"),
  opt("surge", "Surge", "Visibly elevated burn and analysis pressure"),
  opt("custom", "Custom", "Use the manual spend, TPM, intensity, and burst settings"),
];

export const PRIMARY_PROVIDERS: LabOption[] = [
  opt("anthropic", "Anthropic"),
  opt("openai", "OpenAI"),
  opt("google", "Google"),
  opt("xai", "xAI"),
  opt("deepseek", "DeepSeek"),
  opt("meta", "Meta"),
  opt("mistral", "Mistral"),
  opt("alibaba", "Alibaba"),
  opt("together", "Together"),
  opt("moonshot", "Moonshot"),
  opt("minimax", "MiniMax"),
  opt("perplexity", "Perplexity"),
  opt("cohere", "Cohere"),
  opt("glm", "GLM"),
];

export const STARTING_PRESETS: LabOption[] = [
  opt("showcase_baseline", "Showcase baseline", "Start from the curated demo posture"),
  opt("empty", "Empty posture", "Start from zeroed sandbox activity"),
];

export const FRONTIER_ACTIVITY: LabOption[] = [
  opt("quiet", "Quiet", "No active Zodovira telemetry pulse"),
  opt("active", "Active", "Normal browser-derived demo activity"),
  opt("surge", "Surge", "High browser-derived burst posture"),
  opt("exhausted", "Exhausted", "Bursting with an active timer posture"),
];

export const FRONTIER_FOCUS: LabOption[] = [opt("anthropic", "Claude / Anthropic"), opt("openai", "ChatGPT / OpenAI"), opt("google", "Gemini / Google")];

export const LIMIT_STATES: LabOption[] = [
  opt("none", "No active limit"),
  opt("claude", "Claude limit active"),
  opt("chatgpt", "ChatGPT limit active"),
  opt("gemini", "Gemini limit active"),
];

export const LIMIT_HOURS: LabOption[] = [1, 2, 4, 6, 8, 12, 24].map((h) => opt(String(h), `${h} hr`));

interface ProfileValues {
  spend_monthly: number;
  total_tpm: number;
  intensity: number;
  burstiness: number;
  defcon: number;
}

export const PROFILE_VALUES: Record<string, ProfileValues> = {
  zero: { spend_monthly: 0, total_tpm: 0, intensity: 0, burstiness: 0, defcon: 5 },
  low: { spend_monthly: 48, total_tpm: 18000, intensity: 24, burstiness: 18, defcon: 4 },
  medium: { spend_monthly: 181.3, total_tpm: 78500, intensity: 55, burstiness: 42, defcon: 3 },
  high: { spend_monthly: 290, total_tpm: 145000, intensity: 78, burstiness: 58, defcon: 2 },
  surge: { spend_monthly: 440, total_tpm: 275000, intensity: 94, burstiness: 82, defcon: 1 },
};

export interface LabSettings {
  budget_limit: number;
  warning_limit: number;
  budget_enforcement_enabled: boolean;
  kill_switch_active: boolean;
}

export interface SmokeShortcut {
  id: string;
  label: string;
  hint: string;
  state: Row;
  settings: LabSettings;
}

const smoke = (
  id: string,
  label: string,
  hint: string,
  preset: string,
  spend: number,
  tpm: number,
  defcon: number,
  activity: string,
  limit: string,
): SmokeShortcut => ({
  id,
  label,
  hint,
  state: {
    prism_pulse_smoke_state: id,
    preset,
    preset_id: preset === "empty" ? "empty_posture" : "showcase_baseline",
    spend_monthly: spend,
    total_tpm: tpm,
    defcon,
    frontier_activity: activity,
    limit_provider: limit,
    primary_api_provider: "anthropic",
    primary_provider: "anthropic",
    frontier_provider: "anthropic",
    limit_hours: 3,
  },
  settings: { budget_limit: 100, warning_limit: 90, budget_enforcement_enabled: true, kill_switch_active: false },
});

export const SMOKE_SHORTCUTS: SmokeShortcut[] = [
  smoke("idle", "Idle collapsed", "No rail event; no cue.", "empty", 12, 0, 5, "quiet", "none"),
  smoke("preactivation", "Preactivation cue", "Cue only; rail remains hidden.", "empty", 78, 12000, 4, "quiet", "none"),
  smoke("active", "Active event", "Limit event; rail appears.", "showcase_baseline", 125, 78500, 2, "surge", "claude"),
  smoke("resolved", "Resolved idle", "Back below threshold; rail collapses.", "empty", 24, 6000, 5, "quiet", "none"),
];

// What a reset to the showcase baseline stores: the Lab drafts from it when
// the sandbox has no stored state yet.
export const SHOWCASE_BASELINE_STATE: Row = {
  preset: "showcase_baseline",
  preset_id: "showcase_baseline",
  provider_selection_mode: "all",
  provider_group: "core",
  selected_providers: [],
  model_selection_mode: "representative",
  model_mix: "balanced",
  spend_profile: "medium",
  spend_monthly: 181.3,
  total_tpm: 78500,
  intensity: 55,
  burstiness: 42,
  defcon: 3,
  primary_api_provider: "anthropic",
  primary_provider: "anthropic",
  frontier_activity: "active",
  frontier_provider: "anthropic",
  limit_provider: "claude",
  limit_hours: 3,
};

// ---- normalisation ---------------------------------------------------------

const oneOf = (value: unknown, options: LabOption[], fallback: string) => (options.some((o) => o.id === value) ? (value as string) : fallback);

export function normalizeLabSettings(value: unknown): LabSettings {
  const s = asObject(value);
  const budget = Math.max(0, numericOr(s.budget_limit, 0));
  return {
    budget_limit: budget,
    warning_limit: Math.min(Math.max(0, numericOr(s.warning_limit, 0)), budget),
    budget_enforcement_enabled: s.budget_enforcement_enabled === true,
    kill_switch_active: s.kill_switch_active === true,
  };
}

// Every other field of the state is kept as it came.
export function normalizeLabState(value: unknown): Row {
  const s = asObject(value);
  const preset = s.preset === "empty" ? "empty" : "showcase_baseline";
  return {
    ...s,
    preset,
    preset_id:
      s.preset_id === "empty_posture" || s.preset_id === "showcase_baseline" ? s.preset_id : preset === "empty" ? "empty_posture" : "showcase_baseline",
    provider_selection_mode: oneOf(s.provider_selection_mode, PROVIDER_BREADTH, "all"),
    provider_group: oneOf(s.provider_group, PROVIDER_GROUPS, "core"),
    selected_providers: Array.isArray(s.selected_providers) ? s.selected_providers : [],
    model_selection_mode: oneOf(s.model_selection_mode, MODEL_BREADTH, "representative"),
    model_mix: oneOf(s.model_mix, MODEL_MIX, "balanced"),
    spend_profile: oneOf(s.spend_profile, SPEND_PROFILES, "custom"),
    spend_monthly: Math.max(0, numericOr(s.spend_monthly, 0)),
    total_tpm: Math.max(0, numericOr(s.total_tpm, 0)),
    intensity: clampedOrNull(numericOrNull(s.intensity), 0, 100) ?? 0,
    burstiness: clampedOrNull(numericOrNull(s.burstiness), 0, 100) ?? 0,
    defcon: Math.round(clampedOrNull(numericOrNull(s.defcon), 1, 5) ?? 5),
    limit_hours: Math.round(clampedOrNull(numericOrNull(s.limit_hours), 1, 24) ?? 1),
  };
}

export const labStateDirty = (draft: unknown, incoming: unknown) => JSON.stringify(normalizeLabState(draft)) !== JSON.stringify(normalizeLabState(incoming));
export const labSettingsDirty = (draft: unknown, incoming: unknown) =>
  JSON.stringify(normalizeLabSettings(draft)) !== JSON.stringify(normalizeLabSettings(incoming));

// ---- coupled edits ---------------------------------------------------------

export type LabEdit =
  | { field: "preset"; value: string }
  | { field: "spend_profile"; value: string }
  | { field: "provider_selection_mode"; value: string }
  | { field: "provider_group"; value: string }
  | { field: "spend_monthly" | "total_tpm" | "defcon" | "intensity" | "burstiness"; value: unknown }
  | { field: "primary_api_provider"; value: string }
  | { field: string; value: unknown };

const SHOWCASE_ALL = { preset: "showcase_baseline", preset_id: "showcase_baseline", provider_selection_mode: "all" };
const EMPTY_PRESET = { preset: "empty", preset_id: "empty_posture" };

export function applyLabEdit(state: Row, edit: LabEdit): Row {
  const next: Row = { ...state };
  const value = edit.value;
  switch (edit.field) {
    case "preset":
      if (value === "empty") return { ...next, ...EMPTY_PRESET, provider_selection_mode: "empty", spend_profile: "zero", ...PROFILE_VALUES.zero };
      return {
        ...next,
        preset: "showcase_baseline",
        preset_id: "showcase_baseline",
        ...(next.provider_selection_mode === "empty" ? { provider_selection_mode: "all" } : {}),
        ...(next.spend_profile === "zero" ? { spend_profile: "medium", ...PROFILE_VALUES.medium } : {}),
      };
    case "spend_profile": {
      const profile = String(value);
      if (profile === "custom") return { ...next, spend_profile: "custom" };
      Object.assign(next, { spend_profile: profile }, PROFILE_VALUES[profile] ?? {});
      if (profile === "zero") return { ...next, ...EMPTY_PRESET, provider_selection_mode: "empty" };
      if (next.provider_selection_mode === "empty") return { ...next, ...SHOWCASE_ALL };
      return next;
    }
    case "provider_selection_mode":
      if (value === "empty") return { ...next, provider_selection_mode: "empty", ...EMPTY_PRESET, spend_profile: "zero", ...PROFILE_VALUES.zero };
      return { ...next, provider_selection_mode: value, ...(next.spend_profile === "zero" ? { spend_profile: "medium", ...PROFILE_VALUES.medium } : {}) };
    case "provider_group":
      return { ...next, provider_group: value, provider_selection_mode: "group" };
    case "spend_monthly":
    case "total_tpm":
      Object.assign(next, { [edit.field]: value, spend_profile: "custom" });
      return next.provider_selection_mode === "empty" ? { ...next, ...SHOWCASE_ALL } : next;
    case "defcon":
    case "intensity":
    case "burstiness":
      return { ...next, [edit.field]: value, spend_profile: "custom" };
    case "primary_api_provider":
      return { ...next, primary_api_provider: value, primary_provider: value };
    default:
      return { ...next, [edit.field]: value };
  }
}

export function applySmoke(state: Row, settings: LabSettings, id: string): { state: Row; settings: LabSettings } | null {
  const shortcut = SMOKE_SHORTCUTS.find((s) => s.id === id);
  if (!shortcut) return null;
  return { state: { ...state, ...shortcut.state }, settings: { ...settings, ...shortcut.settings } };
}

// ---- texts -----------------------------------------------------------------

export type LabStatus = "SAVING" | "SAVE ISSUE" | "EDITING" | "SAVED";

export const STATUS_COLOURS: Record<LabStatus, string> = { SAVING: "#7DD3FC", "SAVE ISSUE": "#FCA5A5", EDITING: "#FDE68A", SAVED: "#86EFAC" };

export const labelOf = (options: LabOption[], id: unknown, fallback: string) => options.find((o) => o.id === id)?.label ?? fallback;

export function collapsedSummary(stateValue: unknown): string[] {
  const s = normalizeLabState(stateValue);
  const spend = s.spend_monthly as number;
  return [
    `${s.preset === "empty" ? "EMPTY" : "SHOWCASE"} PRESET`,
    `$${spend < 10 ? spend.toFixed(2) : spend.toFixed(0)}/mo`,
    `${(s.total_tpm as number).toLocaleString()} TPM`,
    `DEFCON ${s.defcon}`,
    labelOf(FRONTIER_ACTIVITY, s.frontier_activity, "Quiet"),
    labelOf(PRIMARY_PROVIDERS, s.primary_api_provider, "Provider"),
    labelOf(FRONTIER_FOCUS, s.frontier_provider, "Zodovira"),
  ];
}
