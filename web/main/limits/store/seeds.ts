// The provider state's record, its base defaults and the seed of each app
// mode. A live state without stored data starts fully unlimited; the demo
// modes start from their own seeded projects.
import type { AppMode } from "../../../runtime/app-mode/app-mode";
import type { JsonObject, LimitPolicy } from "../policy/index";
import type { ProjectRecord } from "../projects/index";
import { defaultModelName, firstCurrentModels, liveModelNames, providersWithLiveModels, registryProviders } from "./catalog";

export interface LegacyLimit {
  limit: unknown;
  warning: unknown;
}

export interface ProviderState extends JsonObject {
  activeProviders: string[];
  activeModels: Record<string, string[]>;
  // Masked forms only: the keys themselves live in the service's vault.
  apiKeys: Record<string, string>;
  limits: Record<string, LegacyLimit>;
  projects: Record<string, ProjectRecord>;
  selectedAnalysisProjects: string[];
  limitDisplayMode: string;
  limitTimeScale: string;
  sliderMaxes: Record<string, number>;
  unlimitedFlags: Record<string, boolean>;
  limitProfiles?: LimitPolicy;
  demoProjectSeedVersion?: string;
}

export const SEED_VERSIONS: Partial<Record<AppMode, string>> = { showcase: "showcase-projects-v2", sandbox: "sandbox-projects-v1" };
export const BASE_GLOBAL_LIMIT: LegacyLimit = { limit: 50, warning: 40 };
export const SEED_GLOBAL_LIMITS: Partial<Record<AppMode, LegacyLimit>> = { showcase: { limit: 240, warning: 180 }, sandbox: { limit: 120, warning: 90 } };

export function modelSlug(model: string): string {
  return model.toLowerCase().replace(/\s+/g, "-");
}

export function baseProjects(): Record<string, ProjectRecord> {
  const project = (id: string, limit: number, warning: number, color: string, shape: string, icon: string, provider: string, tpm: number) => ({
    id,
    limit,
    warning,
    color,
    shape,
    icon,
    provider,
    active: true,
    spent: 0,
    logo: null,
    models: [defaultModelName(provider)],
    providers: { [provider]: { tpm, cost: 0 } },
  });
  return {
    "Deslop Engine": project("p1", 10, 8, "#A78BFA", "hexagon", "🚀", "google", 4500),
    "Neural Nexus": project("p2", 25, 20, "#38BDF8", "diamond", "🧠", "anthropic", 8200),
  };
}

export function showcaseProjects(): Record<string, ProjectRecord> {
  const project = (
    id: string,
    createdAt: number,
    limit: number,
    warning: number,
    spent: number,
    color: string,
    shape: string,
    icon: string,
    provider: string,
    models: string[],
    providers: Record<string, [number, number]>,
  ) => ({
    id,
    createdAt,
    limit,
    warning,
    spent,
    color,
    shape,
    icon,
    provider,
    models,
    active: true,
    logo: null,
    providers: Object.fromEntries(Object.entries(providers).map(([key, [tpm, cost]]) => [key, { tpm, cost }])),
  });
  return {
    "CONSTELLATION FORGE": project(
      "showcase-p1",
      1738368000000,
      480,
      384,
      162.4,
      "#A78BFA",
      "hexagon",
      "🔭",
      "anthropic",
      ["Claude Opus 4.7", "GPT-5.5", "Gemini 3.1 Pro Preview"],
      { anthropic: [7200, 18.6], openai: [5400, 9.4], google: [4600, 6.8] },
    ),
    "AGENT OPS": project(
      "showcase-p2",
      1739145600000,
      320,
      256,
      91.2,
      "#38BDF8",
      "diamond",
      "🛠",
      "openai",
      ["GPT-5.5", "Claude Sonnet 4.6", "Grok 4.20 Reasoning"],
      { openai: [6100, 11.2], anthropic: [3900, 8.1], xai: [2400, 4.2] },
    ),
    "VISION DOCK": project(
      "showcase-p3",
      1739923200000,
      260,
      208,
      58.7,
      "#4ADE80",
      "octagon",
      "🌐",
      "google",
      ["Gemini 3.5 Flash", "Llama 4 Maverick", "GPT-5.4"],
      { google: [4300, 6.4], meta: [2600, 1.8], openai: [1800, 3.1] },
    ),
    "OPEN MESH": project(
      "showcase-p4",
      1740700800000,
      220,
      176,
      37.5,
      "#F472B6",
      "square",
      "🧬",
      "together",
      ["DeepSeek Reasoner", "DeepSeek V3.1", "Qwen3 Max"],
      { together: [1700, 1.7], deepseek: [3100, 1.4], mistral: [2200, 3.5], alibaba: [900, 0.8] },
    ),
  };
}

export function baseDefaults(): ProviderState {
  const providers = registryProviders();
  return {
    activeProviders: providers,
    activeModels: Object.fromEntries(providers.map((p) => [p, firstCurrentModels(p)])),
    apiKeys: {},
    limits: { global: { ...BASE_GLOBAL_LIMIT }, openai: { limit: 20, warning: 16 }, anthropic: { limit: 20, warning: 16 }, google: { limit: 10, warning: 8 } },
    projects: baseProjects(),
    selectedAnalysisProjects: [],
    limitDisplayMode: "dollars",
    limitTimeScale: "monthly",
    sliderMaxes: {},
    unlimitedFlags: {},
  };
}

export function modeSeed(mode: AppMode): ProviderState {
  const base = baseDefaults();
  if (mode === "live") {
    const providers = providersWithLiveModels();
    const activeModels = Object.fromEntries(providers.map((p) => [p, liveModelNames(p).slice(0, 3)]));
    const unlimitedFlags: Record<string, boolean> = {};
    for (const p of providers) {
      unlimitedFlags[`provider::${p}`] = true;
      for (const m of activeModels[p]) unlimitedFlags[`model::${modelSlug(m)}`] = true;
    }
    return { ...base, activeProviders: providers, activeModels, projects: {}, unlimitedFlags };
  }
  return {
    ...base,
    limits: { ...base.limits, global: { ...SEED_GLOBAL_LIMITS[mode]! } },
    projects: mode === "showcase" ? showcaseProjects() : {},
    selectedAnalysisProjects: [],
    demoProjectSeedVersion: SEED_VERSIONS[mode],
  };
}

export const CAPABILITIES = Object.freeze({
  reasoning: Object.freeze({ label: "Reasoning", icon: "🧠", color: "#C084FC" }),
  coding: Object.freeze({ label: "Coding", icon: "💻", color: "#22D3EE" }),
  vision: Object.freeze({ label: "Vision", icon: "👁️", color: "#F59E0B" }),
});

export const TIER_BADGES = Object.freeze({
  flagship: Object.freeze({ label: "FLAGSHIP", bg: "#C084FC30", text: "#C084FC", border: "#C084FC50" }),
  pro: Object.freeze({ label: "PRO", bg: "#22D3EE20", text: "#22D3EE", border: "#22D3EE40" }),
  standard: Object.freeze({ label: "STANDARD", bg: "#818CF820", text: "#818CF8", border: "#818CF840" }),
  economy: Object.freeze({ label: "ECONOMY", bg: "#10B98120", text: "#10B981", border: "#10B98140" }),
  legacy: Object.freeze({ label: "LEGACY", bg: "#ffffff10", text: "#ffffff60", border: "#ffffff20" }),
});

export interface ModelSelectionProfile {
  id: string;
  label: string;
  icon: string;
  color: string;
  description: string;
  selects: (model: { caps?: string[]; tier?: string }) => boolean;
}

export const MODEL_SELECTION_PROFILES: readonly ModelSelectionProfile[] = Object.freeze([
  {
    id: "developer",
    label: "Developer Mode",
    icon: "💻",
    color: "#22D3EE",
    description: "Premier coding models across all providers",
    selects: (m) => (m.caps ?? []).includes("coding") && (m.tier === "flagship" || m.tier === "pro"),
  },
  {
    id: "budget",
    label: "Budget Burn",
    icon: "💰",
    color: "#10B981",
    description: "Economy-only — preserve budget at all costs",
    selects: (m) => m.tier === "economy",
  },
  {
    id: "reasoning",
    label: "Deep Thought",
    icon: "🧠",
    color: "#C084FC",
    description: "Every reasoning-capable model engaged",
    selects: (m) => (m.caps ?? []).includes("reasoning"),
  },
  { id: "broadside", label: "Full Broadside", icon: "⚡", color: "#EF4444", description: "Engage every single model for stress testing", selects: () => true },
]);

export const PROJECT_COLORS: readonly string[] = Object.freeze(["#F472B6", "#FB7185", "#38BDF8", "#818CF8", "#A78BFA", "#C084FC", "#4ADE80", "#FDE047"]);
