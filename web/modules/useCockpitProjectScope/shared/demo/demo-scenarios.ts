// Demo scenarios: the presets and spend profiles of showcase and sandbox, the
// resolution of a scenario from a preset plus overrides, and which providers
// and models a scenario plays. Every record says it is synthetic.
import { asObject, type JsonObject as Json, numericOr, objectOrNull } from "../../../../runtime/json";
import { MODEL_CATALOG, sortModels, type CatalogModel } from "../../../../runtime/index";

export type DemoMode = "showcase" | "sandbox";

export const PRESET_IDS = [
  "empty_posture",
  "showcase_baseline",
  "api_surge",
  "frontier_exhaustion",
  "budget_breach_drill",
  "project_hotspot",
  "multi_provider_load_balance",
  "one_provider_deep_dive",
  "research_heavy_day",
  "coding_heavy_day",
] as const;
export type PresetId = (typeof PRESET_IDS)[number];

export interface SpendFigures {
  spend_monthly: number;
  total_tpm: number;
  intensity: number;
  burstiness: number;
  defcon: number;
}

export const SPEND_PROFILES: Readonly<Record<string, SpendFigures>> = Object.freeze({
  zero: { spend_monthly: 0, total_tpm: 0, intensity: 0, burstiness: 0, defcon: 5 },
  low: { spend_monthly: 48, total_tpm: 18000, intensity: 24, burstiness: 18, defcon: 4 },
  medium: { spend_monthly: 181.3, total_tpm: 78500, intensity: 55, burstiness: 42, defcon: 3 },
  high: { spend_monthly: 290, total_tpm: 145000, intensity: 78, burstiness: 58, defcon: 2 },
  surge: { spend_monthly: 440, total_tpm: 275000, intensity: 94, burstiness: 82, defcon: 1 },
});

export const PROVIDER_GROUPS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  core: ["anthropic", "openai", "google"],
  coding: ["anthropic", "deepseek", "mistral", "openai", "together"],
  research: ["anthropic", "cohere", "google", "openai", "perplexity"],
  open_weights: ["alibaba", "deepseek", "meta", "mistral", "moonshot", "together"],
});
export const BIG_THREE = ["anthropic", "openai", "google"] as const;

interface Preset extends SpendFigures {
  provider_selection_mode: string;
  selected_providers: string[];
  primary_provider: string | null;
  model_mix: string;
  api_frontier_mix: string;
  project_mix: string;
  frontier_activity: string;
  frontier_provider: string;
  limit_provider: string;
  limit_hours: number;
  budget_state: string;
  route_profile: string;
}

function preset(
  selection: [string, string[]],
  primary: string | null,
  mixes: [string, string, string],
  figures: [number, number, number, number, number],
  frontier: [string, string],
  limit: [string, number],
  budget: string,
  route: string,
): Preset {
  return {
    provider_selection_mode: selection[0],
    selected_providers: selection[1],
    primary_provider: primary,
    model_mix: mixes[0],
    api_frontier_mix: mixes[1],
    project_mix: mixes[2],
    intensity: figures[0],
    burstiness: figures[1],
    spend_monthly: figures[2],
    total_tpm: figures[3],
    defcon: figures[4],
    frontier_activity: frontier[0],
    frontier_provider: frontier[1],
    limit_provider: limit[0],
    limit_hours: limit[1],
    budget_state: budget,
    route_profile: route,
  };
}

const PRESETS: Readonly<Record<PresetId, Preset>> = Object.freeze({
  empty_posture: preset(["empty", []], null, ["balanced", "balanced", "empty"], [0, 0, 0, 0, 5], ["quiet", "anthropic"], ["none", 0], "normal", "direct"),
  showcase_baseline: preset(
    ["all", []],
    "anthropic",
    ["balanced", "balanced", "balanced"],
    [55, 42, 181.3, 78500, 3],
    ["active", "anthropic"],
    ["claude", 3],
    "normal",
    "mixed_demo",
  ),
  api_surge: preset(
    ["all", []],
    "anthropic",
    ["balanced", "api_heavy", "balanced"],
    [90, 72, 260, 155000, 2],
    ["active", "openai"],
    ["none", 0],
    "warning",
    "mixed_demo",
  ),
  frontier_exhaustion: preset(
    ["big3", [...BIG_THREE]],
    "anthropic",
    ["reasoning", "frontier_heavy", "balanced"],
    [45, 58, 150, 64000, 2],
    ["exhausted", "anthropic"],
    ["claude", 2],
    "normal",
    "frontier_big3",
  ),
  budget_breach_drill: preset(
    ["all", []],
    "openai",
    ["priciest", "balanced", "balanced"],
    [70, 64, 325, 98000, 1],
    ["surge", "openai"],
    ["chatgpt", 4],
    "breach",
    "mixed_demo",
  ),
  project_hotspot: preset(
    ["all", []],
    "anthropic",
    ["developer", "api_heavy", "single_hotspot"],
    [70, 68, 210, 92000, 3],
    ["active", "anthropic"],
    ["none", 0],
    "normal",
    "mixed_demo",
  ),
  multi_provider_load_balance: preset(
    ["all", []],
    null,
    ["balanced", "balanced", "balanced"],
    [80, 48, 190, 110000, 3],
    ["active", "google"],
    ["none", 0],
    "normal",
    "mixed_demo",
  ),
  one_provider_deep_dive: preset(
    ["single", ["anthropic"]],
    "anthropic",
    ["reasoning", "api_heavy", "single_hotspot"],
    [65, 54, 175, 88000, 3],
    ["surge", "anthropic"],
    ["none", 0],
    "normal",
    "direct",
  ),
  research_heavy_day: preset(
    ["selected", ["openai", "google", "perplexity", "anthropic"]],
    "google",
    ["largest-context", "frontier_heavy", "research"],
    [75, 46, 230, 120000, 2],
    ["surge", "google"],
    ["gemini", 5],
    "warning",
    "frontier_big3",
  ),
  coding_heavy_day: preset(
    ["selected", ["anthropic", "openai", "deepseek", "mistral", "together"]],
    "anthropic",
    ["developer", "api_heavy", "coding"],
    [85, 76, 245, 135000, 2],
    ["active", "anthropic"],
    ["none", 0],
    "warning",
    "together_routed",
  ),
});

const BASELINE_WEIGHTS: Record<string, number> = {
  anthropic: 4.8,
  openai: 3.1,
  google: 2.8,
  meta: 1.8,
  deepseek: 1.55,
  mistral: 1.25,
  together: 1,
  xai: 0.9,
  alibaba: 0.74,
  moonshot: 0.55,
  perplexity: 0.48,
  cohere: 0.42,
  glm: 0.38,
  minimax: 0.34,
};
const PRESET_WEIGHTS: Partial<Record<PresetId, Record<string, number>>> = {
  research_heavy_day: { google: 3.8, openai: 3.2, perplexity: 2.8, anthropic: 2.2, cohere: 1.2 },
  coding_heavy_day: { anthropic: 4.2, openai: 3.2, deepseek: 2.2, mistral: 1.7, together: 1.35, moonshot: 1, alibaba: 0.9 },
  budget_breach_drill: { openai: 4, anthropic: 3.6, google: 2.6, xai: 1.8, mistral: 1.4, together: 1.2 },
};
export const TIER_WEIGHTS: Readonly<Record<string, number>> = Object.freeze({ flagship: 1.8, pro: 1.45, standard: 1.15, economy: 0.85, legacy: 0.55 });

export function providerWeight(presetId: string, provider: string): number {
  const overlay = PRESET_WEIGHTS[presetId as PresetId] ?? {};
  return overlay[provider] ?? BASELINE_WEIGHTS[provider] ?? 0.72;
}

export function tierWeight(tier: unknown): number {
  return TIER_WEIGHTS[String(tier ?? "")] ?? 1;
}

export interface DemoScenario extends SpendFigures {
  contract_version: "sandbox_scenario_v1";
  mode: DemoMode;
  mode_role: "sandbox_local" | "showcase_readonly";
  preset_id: PresetId;
  truth_scope: "sandbox_simulated" | "synthetic";
  source: string;
  seed_source: string;
  read_only: boolean;
  monitored_traffic: false;
  live_eligible: false;
  provider_selection_mode: string;
  provider_group: string;
  selected_providers: string[];
  selected_models: Record<string, string[]>;
  primary_provider: string | null;
  model_selection_mode: string;
  model_mix: string;
  api_frontier_mix: string;
  project_mix: string;
  spend_profile: string;
  time_range_hours: number;
  budget_state: string;
  route_profile: string;
  frontier_activity: string;
  frontier_provider: string;
  limit_provider: string;
  limit_hours: number;
  seed: string;
}

const lower = (v: unknown) => (typeof v === "string" ? v.trim().toLowerCase() : "");
const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));
const round4 = (n: number) => Math.round(n * 10000) / 10000;

function pick<T extends string>(value: unknown, allowed: readonly T[], fallback: T, aliases: Record<string, T> = {}): T {
  const v = lower(value);
  if (Object.prototype.hasOwnProperty.call(aliases, v)) return aliases[v];
  return (allowed as readonly string[]).includes(v) ? (v as T) : fallback;
}

function given(src: Json, ...keys: string[]): unknown {
  for (const key of keys) {
    const v = src[key];
    if (v !== undefined && v !== null && !(typeof v === "string" && v.trim() === "")) return v;
  }
  return undefined;
}

export function normalizePresetId(value: unknown): PresetId {
  return pick(value, PRESET_IDS, "showcase_baseline", { empty: "empty_posture" });
}

export function normalizeSpendProfile(value: unknown): string | null {
  const v = lower(value);
  if (v === "default" || v === "baseline") return "medium";
  if (v === "empty") return "zero";
  if (v === "custom" || Object.prototype.hasOwnProperty.call(SPEND_PROFILES, v)) return v;
  return null;
}

function uniqueSorted(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  return [...new Set(list.map(lower).filter((s) => s !== ""))].sort();
}

function selectedModels(value: unknown): Record<string, string[]> {
  const record = objectOrNull(value);
  if (!record) return {};
  const out: Record<string, string[]> = {};
  for (const provider of Object.keys(record).map(lower).filter(Boolean).sort()) {
    const raw = record[provider] ?? record[Object.keys(record).find((k) => lower(k) === provider) ?? ""];
    const names = Array.isArray(raw)
      ? [
          ...new Set(
            raw
              .filter((m): m is string => typeof m === "string")
              .map((m) => m.trim())
              .filter(Boolean),
          ),
        ]
      : [];
    if (names.length > 0) out[provider] = names;
  }
  return out;
}

// The preset gives every field its default; a named spend profile other than
// "custom" sets all five spend figures at once.
export function resolveDemoScenario(overrides: unknown = {}, mode: DemoMode = "sandbox"): DemoScenario {
  const src = asObject(overrides);
  const presetId = normalizePresetId(given(src, "preset_id", "presetId", "preset"));
  const base = PRESETS[presetId];
  const empty = presetId === "empty_posture";
  const profile = normalizeSpendProfile(given(src, "spend_profile", "spendProfile")) ?? (empty ? "zero" : "medium");
  const profileFigures = SPEND_PROFILES[profile] ?? SPEND_PROFILES[empty ? "zero" : "medium"];
  const fromProfile = normalizeSpendProfile(given(src, "spend_profile", "spendProfile")) !== null && profile !== "custom";
  const figure = (key: keyof SpendFigures, snake: string, camel: string) =>
    fromProfile ? profileFigures[key] : numericOr(given(src, snake, camel), base[key] ?? profileFigures[key]);
  const field = (snake: string, camel: string, fallback: unknown) => given(src, snake, camel) ?? fallback;
  const selection = lower(field("provider_selection_mode", "providerSelectionMode", base.provider_selection_mode)) || (empty ? "empty" : "all");
  const primary = lower(given(src, "primary_provider", "primaryProvider", "primary_api_provider") ?? base.primary_provider ?? "");
  const read = (k: string) =>
    String(
      field(
        k,
        k.replace(/_([a-z])/g, (_m, c: string) => c.toUpperCase()),
        (base as unknown as Json)[k] ?? "",
      ),
    );
  return {
    contract_version: "sandbox_scenario_v1",
    mode,
    mode_role: mode === "sandbox" ? "sandbox_local" : "showcase_readonly",
    preset_id: presetId,
    truth_scope: mode === "sandbox" ? "sandbox_simulated" : "synthetic",
    source: String(given(src, "source") ?? (mode === "sandbox" ? "sandbox_override" : "showcase_seed")),
    seed_source: String(given(src, "seed_source", "seedSource") ?? presetId),
    read_only: mode === "showcase",
    monitored_traffic: false,
    live_eligible: false,
    provider_selection_mode: pick(selection, ["all", "selected", "single", "group", "big3", "empty"], empty ? "empty" : "all"),
    provider_group: pick(given(src, "provider_group", "providerGroup"), Object.keys(PROVIDER_GROUPS), "core"),
    selected_providers: uniqueSorted(given(src, "selected_providers", "selectedProviders") ?? base.selected_providers),
    selected_models: selectedModels(given(src, "selected_models", "selectedModels", "activeModels")),
    primary_provider: primary === "" || primary === "none" ? null : primary,
    model_selection_mode: pick(given(src, "model_selection_mode", "modelSelectionMode"), ["single", "representative", "expanded"], "representative", {
      one: "single",
      narrow: "single",
      default: "representative",
      "provider-default": "representative",
      provider_default: "representative",
    }),
    model_mix: pick(
      read("model_mix"),
      ["balanced", "flagship", "low_cost", "long_context", "developer", "reasoning", "budget", "priciest", "largest-context"],
      "balanced",
    ),
    api_frontier_mix: pick(read("api_frontier_mix"), ["api_heavy", "frontier_heavy", "balanced"], "balanced"),
    project_mix: pick(read("project_mix"), ["balanced", "single_hotspot", "research", "coding", "empty", "none", "hotspot"], "balanced"),
    spend_profile: profile,
    intensity: Math.round(clamp(figure("intensity", "intensity", "intensity"), 0, 100)),
    burstiness: Math.round(clamp(figure("burstiness", "burstiness", "burstiness"), 0, 100)),
    time_range_hours: Math.round(clamp(numericOr(given(src, "time_range_hours", "timeRangeHours"), 24), 1, 720)),
    budget_state: pick(read("budget_state"), ["normal", "warning", "breach", "kill_switch"], "normal"),
    route_profile: pick(read("route_profile"), ["direct", "together_routed", "frontier_big3", "mixed_demo"], "direct"),
    spend_monthly: round4(Math.max(0, figure("spend_monthly", "spend_monthly", "spendMonthly"))),
    total_tpm: Math.round(Math.max(0, figure("total_tpm", "total_tpm", "totalTpm"))),
    defcon: Math.round(clamp(figure("defcon", "defcon", "defcon"), 1, 5)),
    frontier_activity: lower(read("frontier_activity")) || (empty ? "quiet" : "active"),
    frontier_provider: lower(read("frontier_provider")) || "anthropic",
    limit_provider: lower(read("limit_provider")) || "none",
    limit_hours: Math.round(clamp(numericOr(given(src, "limit_hours", "limitHours"), base.limit_hours || 3), 0, 24)),
    seed: String(given(src, "seed") ?? presetId),
  };
}

export function registryProviders(): string[] {
  return Object.keys(MODEL_CATALOG)
    .filter((p) => (MODEL_CATALOG[p] ?? []).length > 0)
    .sort();
}

export function scenarioProviders(scenario: DemoScenario): string[] {
  const registry = registryProviders();
  const present = (list: readonly string[]) => list.filter((p) => registry.includes(p));
  switch (scenario.provider_selection_mode) {
    case "empty":
      return [];
    case "big3":
      return present(BIG_THREE).sort();
    case "group":
      return present(PROVIDER_GROUPS[scenario.provider_group] ?? PROVIDER_GROUPS.core).sort();
    case "single": {
      if (scenario.primary_provider && registry.includes(scenario.primary_provider)) return [scenario.primary_provider];
      const first = present(scenario.selected_providers)[0];
      return first ? [first] : [];
    }
    case "selected":
      return present(scenario.selected_providers).sort();
    default:
      return registry;
  }
}

export function eligibleModels(provider: string): CatalogModel[] {
  return (MODEL_CATALOG[provider] ?? [])
    .filter((m) => m.sourceType !== "ui_alias" && m.status === "current" && (!m.needsVerification || m.sourceType === "demo_fixture"))
    .slice()
    .sort((a, b) => sortModels(a, b, { sortBy: "recency" }));
}

export interface WeightedModel {
  model: CatalogModel;
  weight: number;
  selection_source?: "sandbox_model_selection";
}

function dayNumber(iso: string | undefined): number | null {
  if (!iso || !/^\d{4}-\d{2}-\d{2}/.test(iso)) return null;
  const t = Date.parse(iso.slice(0, 10));
  return Number.isFinite(t) ? t / 86400000 : null;
}

function modelWeight(m: CatalogModel, newest: number | null, mix: string): number {
  let w = tierWeight(m.tier);
  const day = dayNumber(m.releasedAt);
  w *= day === null || newest === null ? 0.9 : newest - day <= 14 ? 1.7 : newest - day <= 60 ? 1.3 : 1;
  const recommended = m.recommendedFor ?? [];
  if (recommended.includes("default")) w *= mix === "balanced" ? 3.2 : 1.45;
  if (recommended.includes(mix)) w *= 2.4;
  if (mix === "developer" && m.caps.includes("coding")) w *= 1.8;
  if (mix === "reasoning" && m.caps.includes("reasoning")) w *= 1.65;
  if (mix === "budget") w *= m.tier === "economy" ? 2.2 : 0.72;
  if (mix === "flagship") w *= m.tier === "flagship" ? 2.1 : 0.82;
  if (mix === "low_cost") w *= m.tier === "economy" ? 2 : 0.8;
  if (mix === "long_context" || mix === "largest-context") w *= Math.max(1, Math.log10(m.ctx || 32000) / 5);
  if (mix === "priciest") w *= Math.max(1, ((m.costPer1M?.input ?? 0) + (m.costPer1M?.output ?? 0)) / 8);
  if (m.sourceType === "demo_fixture") w *= 0.92;
  if (m.needsVerification) w *= 0.84;
  return Math.max(0.05, w);
}

function matchesSelection(m: CatalogModel, wanted: string[]): boolean {
  const names = [m.id, m.name, m.apiModelId, m.canonicalId, ...(m.routingAliases ?? []), ...(m.aliases ?? [])]
    .filter((n): n is string => typeof n === "string")
    .map((n) => n.toLowerCase());
  return wanted.some((w) => names.includes(w.toLowerCase()));
}

export function scenarioModels(provider: string, scenario: DemoScenario): WeightedModel[] {
  const eligible = eligibleModels(provider);
  const days = eligible.map((m) => dayNumber(m.releasedAt)).filter((d): d is number => d !== null);
  const newest = days.length > 0 ? Math.max(...days) : null;
  let weighted: WeightedModel[] = eligible.map((model) => ({ model, weight: modelWeight(model, newest, scenario.model_mix) }));
  const wanted = scenario.selected_models[provider] ?? [];
  const firstThree = eligible.slice(0, 3).map((m) => m.id);
  const sameAsDefault = wanted.length === firstThree.length && wanted.every((w, i) => w.toLowerCase() === firstThree[i].toLowerCase());
  if (wanted.length > 0 && !sameAsDefault) {
    const chosen = weighted.filter((w) => matchesSelection(w.model, wanted));
    if (chosen.length > 0) weighted = chosen.map((w) => ({ ...w, weight: Math.max(10, w.weight), selection_source: "sandbox_model_selection" }));
  }
  const keep = scenario.model_selection_mode === "single" ? 1 : scenario.model_selection_mode === "expanded" ? weighted.length : 3;
  return weighted.slice(0, keep);
}
