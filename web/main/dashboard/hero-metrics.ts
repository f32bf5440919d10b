// The dashboard hero's pure parts: the API gauges and Zodovira cards with
// their stored choices, gauge scale, fill, colours and centre texts, the API
// source line, the provider cards' plan chip, window tabs and best model,
// and the spotlight spend comparison.
import { numericOr, numericOrNull } from "../../runtime/json";
import { formatCompact, formatCompactDecimal } from "../../modules/useCockpitProjectScope/index";
import { PROVIDER_REGISTRY, providerDisplay } from "../../runtime/index";
import { PLAN_DISPLAY_NAMES, findPlan, type FrontierPlanConfig } from "./plans";
import { SUPPORTED_HOSTS, type FrontierWindow, type MetricId } from "./runway";
import { asObject as obj } from "../limits/policy/json";

export type GaugeId = "daily_spend" | "monthly_spend" | "api_calls" | "tpm" | "threat" | "rpm" | "latency";

export interface GaugeDef {
  id: GaugeId;
  label: string;
  sub: string;
  color: string;
  accent: string;
  max: number;
  unit: "$" | "ms" | "";
  source: string;
}

export const API_GAUGES: readonly GaugeDef[] = Object.freeze([
  { id: "daily_spend", label: "DAILY $", sub: "Today's Spend", color: "#F472B6", accent: "#EC4899", max: 20, unit: "$", source: "API gateway daily aggregate" },
  {
    id: "monthly_spend",
    label: "MONTH $",
    sub: "Vexa Month",
    color: "#C084FC",
    accent: "#A855F7",
    max: 100,
    unit: "$",
    source: "Current Vexa calendar month (the budget cycle), not a provider billing cycle",
  },
  { id: "api_calls", label: "CALLS", sub: "Total Requests", color: "#22D3EE", accent: "#06B6D4", max: 100_000, unit: "", source: "All-time API request count" },
  { id: "tpm", label: "TPM", sub: "Tokens/Min", color: "#A78BFA", accent: "#8B5CF6", max: 80_000_000, unit: "", source: "Live 5-minute rolling window" },
  { id: "threat", label: "POSTURE", sub: "Defcon Level", color: "#EF4444", accent: "#DC2626", max: 5, unit: "", source: "Computed from total TPM velocity" },
  { id: "rpm", label: "RPM", sub: "Requests/Min", color: "#10B981", accent: "#059669", max: 1500, unit: "", source: "Live 5-minute rolling window" },
  { id: "latency", label: "LATENCY", sub: "Avg ms", color: "#FBBF24", accent: "#F59E0B", max: 2000, unit: "ms", source: "Average response latency" },
]);

export interface CardDef {
  id: MetricId;
  label: string;
  sub: string;
  color: string;
  icon: string;
  source: string;
}

const registryColor = (key: string) => PROVIDER_REGISTRY[key]?.color ?? "#94A3B8";

export const FRONTIER_CARDS: readonly CardDef[] = Object.freeze([
  { id: "cycle_tokens", label: "CYCLE TOKENS", sub: "Observed frontier window", color: "#00FF88", icon: "◈", source: "Observed frontier telemetry" },
  { id: "total_tokens", label: "TOTAL TOKENS", sub: "Running total telemetry", color: "#22D3EE", icon: "∑", source: "Extension telemetry (all sessions)" },
  { id: "turns", label: "TURNS", sub: "Observed messages", color: "#A78BFA", icon: "↻", source: "Messages the extension observed, all sessions" },
  {
    id: "refresh_remain",
    label: "LIMIT RESET",
    sub: "Active provider limit",
    color: "#FBBF24",
    icon: "⏱",
    source: "Provider limit notices seen in the web app; CLEAR when none is active",
  },
  {
    id: "api_equiv",
    label: "API VALUE",
    sub: "Est. at API rates",
    color: "#F472B6",
    icon: "$",
    source: "Observed web turns priced at each model's published API rate; unknown models are excluded",
  },
  {
    id: "tokens_remaining",
    label: "TOKENS LEFT",
    sub: "Needs a configured plan",
    color: "#60A5FA",
    icon: "↓",
    source: "Remaining against the plan you configured",
  },
  { id: "chatgpt_tokens", label: "CHATGPT", sub: "GPT estimated tokens", color: registryColor("openai"), icon: "G", source: "chatgpt.com DOM tracker" },
  { id: "claude_tokens", label: "CLAUDE", sub: "Claude est. tokens", color: registryColor("anthropic"), icon: "C", source: "claude.ai DOM tracker" },
  { id: "gemini_tokens", label: "GEMINI", sub: "Gemini est. tokens", color: registryColor("google"), icon: "G", source: "gemini.google.com DOM tracker" },
]);

export const HERO_KEYS = Object.freeze({
  apiMetrics: "vexa-api-metrics",
  apiSlots: "vexa-api-slots",
  frontierMetrics: "vexa-frontier-metrics",
  frontierSlots: "vexa-frontier-slots",
  ping: "vexa-frontier-ping",
  spotlight: "vexa-spotlight-providers",
  windowScope: "vexa-frontier-window-scope",
});

export const DEFAULT_API_METRICS: readonly GaugeId[] = ["daily_spend", "monthly_spend", "api_calls", "tpm", "threat"];
export const DEFAULT_FRONTIER_METRICS: readonly MetricId[] = ["cycle_tokens", "total_tokens", "turns", "api_equiv", "refresh_remain"];
export const DEFAULT_SPOTLIGHT: readonly string[] = ["openai", "anthropic", "google"];

// A stored id list: known ids keep their place, an unknown id takes the next
// default not yet listed, and a repeated id is kept once.
export function normalizeIdList<T extends string>(stored: unknown, known: readonly T[], defaults: readonly T[]): T[] {
  if (!Array.isArray(stored)) return [...defaults];
  const out: T[] = [];
  for (const entry of stored) {
    if ((known as readonly unknown[]).includes(entry)) {
      if (!out.includes(entry as T)) out.push(entry as T);
      continue;
    }
    const next = defaults.find((d) => !out.includes(d) && !(stored as unknown[]).includes(d));
    if (next) out.push(next);
  }
  return out;
}

export function normalizeSlots(stored: unknown): number {
  const n = numericOrNull(stored);
  return n !== null && Number.isInteger(n) && n >= 3 && n <= 5 ? n : 5;
}

export function normalizeSpotlight(stored: unknown): Array<string | null> {
  const list = Array.isArray(stored) ? stored.slice(0, 3) : [...DEFAULT_SPOTLIGHT];
  const out: Array<string | null> = [];
  for (let i = 0; i < 3; i += 1) {
    const key = list[i];
    out.push(typeof key === "string" && PROVIDER_REGISTRY[key] && !out.includes(key) ? key : null);
  }
  return out;
}

// ---- gauges -----------------------------------------------------------------

// The base maximum, or 1.3 x the value rounded up to its leading power of ten.
export function gaugeMaximum(base: number, value: number | null): number {
  if (value === null || !(value > base)) return base;
  const target = value * 1.3;
  const power = 10 ** Math.floor(Math.log10(target));
  return Math.ceil(target / power) * power;
}

export function defconWord(level: unknown): string {
  const n = numericOrNull(level);
  return n === 4 ? "GUARDED" : n === 3 ? "ELEVATED" : n === 2 ? "HIGH" : n === 1 ? "CRITICAL" : "CALM";
}

export interface GaugeReading {
  max: number;
  fill: number | null;
  percentText: string;
  color: string;
  accent: string;
  centre: string;
}

export function gaugeReading(def: GaugeDef, value: number | null, partial = false): GaugeReading {
  const max = def.id === "threat" ? 5 : gaugeMaximum(def.max, value);
  let fill: number | null;
  if (def.id === "threat") {
    const n = numericOrNull(value);
    const level = n === null ? 5 : Math.min(5, Math.max(1, Math.round(n)));
    fill = ((6 - level) / 5) * 100;
  } else if (value === null) fill = null;
  else fill = value <= 0 ? 0 : Math.min((value / max) * 100, 100);
  const percentText = fill === null ? "--" : fill === 0 ? "0%" : fill < 1 ? "<1%" : `${Math.round(fill)}%`;
  let color = def.color;
  let accent = def.accent;
  const f = fill ?? 0;
  if (def.id === "threat") {
    color = f >= 75 ? "#EF4444" : f >= 50 ? "#F59E0B" : f >= 25 ? "#84CC16" : "#10B981";
    accent = color;
  } else if (f > 90) color = accent = "#EF4444";
  else if (f > 70) color = accent = "#F59E0B";
  let centre: string;
  if (def.id === "threat") centre = defconWord(value);
  else if (value === null) centre = "--";
  else centre = `${partial ? "≥" : ""}${formatCompact(value, def.unit || undefined)}`;
  return { max, fill, percentText, color, accent, centre };
}

// ---- header and source line -------------------------------------------------

export function apiScopeBadge(input: { live: boolean; scopedProjectActive: boolean; scopeMode: string; selectedProviderIds: readonly string[] }): string {
  const global = input.scopedProjectActive || input.scopeMode === "projects" || input.selectedProviderIds.includes("ALL");
  return `${input.live ? "[LIVE]" : "[DEMO]"} ${global ? "GLOBAL AGGREGATE" : "PROVIDER SLICE"}`;
}

// The first id not shown yet, while fewer than the slot count are shown.
export function nextToAdd<T extends string>(shown: readonly T[], all: readonly T[], slots: number): T | null {
  if (shown.length >= slots || shown.length >= all.length) return null;
  return all.find((id) => !shown.includes(id)) ?? null;
}

export interface SourceLine {
  prefix: string;
  label: string;
  detail: string;
}

export function apiSourceLine(appMode: string, telemetry: unknown): SourceLine {
  if (appMode !== "live") {
    return {
      prefix: "[DEMO] API SOURCE",
      label: "[DEMO] API",
      detail: "Demo API telemetry only. Live proxy_request and polling_admin rows are excluded outside Live mode.",
    };
  }
  const t = obj(telemetry);
  const methods = obj(t.capture_methods);
  const count = (key: string) => numericOr(obj(methods[key]).stored_requests, 0);
  const proxy = count("proxy_request");
  const polled = count("polling_admin");
  const assistant = count("assistant_cloud");
  const legacy = count("legacy_unknown");
  const c = (n: number) => formatCompactDecimal(n);
  let label: string;
  let detail: string;
  if ([proxy, polled, assistant].filter((n) => n > 0).length >= 2) {
    const parts = [
      proxy > 0 ? `${c(proxy)} proxy req` : null,
      polled > 0 ? `${c(polled)} admin-polled req` : null,
      assistant > 0 ? `${c(assistant)} assistant req` : null,
    ];
    label = "[LIVE] MIX";
    detail = `Intentional live API mix · ${parts.filter(Boolean).join(" · ")}`;
  } else if (proxy > 0) {
    label = "[LIVE] PROXY";
    detail = `${c(proxy)} proxy-captured live API requests observed`;
  } else if (polled > 0) {
    label = "[LIVE] POLL";
    detail = `${c(polled)} admin-polled live API requests observed`;
  } else if (assistant > 0) {
    label = "[LIVE] ASSIST";
    detail = `${c(assistant)} Vexa Assistant cloud requests observed`;
  } else if (legacy > 0) {
    label = "[LIVE] LEGACY";
    detail = `${c(legacy)} live API requests predate capture-method tagging`;
  } else {
    label = "[LIVE] EMPTY";
    detail = "No live API rows observed yet. Zodovira/browser telemetry is excluded from this cockpit.";
  }
  if (typeof t.explanation === "string" && t.explanation.trim() !== "") detail = t.explanation;
  return { prefix: "[LIVE] API SOURCE", label, detail };
}

// ---- provider cards ---------------------------------------------------------

export interface PlanChip {
  text: string;
  color: string;
}

export function planChip(config: FrontierPlanConfig | null | undefined): PlanChip {
  const plan = config ? findPlan(config.provider, config.presetId) : null;
  if (!config || !config.presetId) return { text: "No plan configured", color: "#94A3B8" };
  if (plan?.isCustom) return { text: "Custom budget", color: "#60A5FA" };
  if (!numericOr(config.tokens, 0) && plan) return { text: "Dynamic / unmetered plan", color: "#00FF88" };
  return { text: PLAN_DISPLAY_NAMES[config.presetId] ?? "Custom Profile", color: "#FBBF24" };
}

export function windowTabLabel(window: FrontierWindow): string {
  if (window.key === "current_window") {
    const m = /^(\d+)H WINDOW$/.exec(window.label);
    return m ? `${m[1]}H` : "CURRENT";
  }
  return window.key === "seven_days" ? "7D" : window.key === "this_month" ? "MONTH" : "CYCLE";
}

export function windowTabState(window: FrontierWindow): string {
  const state = window.remainingState;
  if (state === "ACTIVE WINDOW SATURATED") return "SATURATED";
  if (state === "LIMIT PRESSURE") return "PRESSURE";
  if (state === "Insufficient provider-window history") return window.tokensUsed ? "OBSERVED" : "LOW HISTORY";
  if (state) return state;
  if (window.tokensLeft !== null) return `${formatCompactDecimal(window.tokensLeft)} left`;
  return "scope";
}

const GENERIC_IDS = new Set(["unknown", "web-interface", "web", "chatgpt", "claude", "gemini", "bard", "auto", "default"]);
const GENERIC_FAMILY = /^(gpt|claude|gemini|chatgpt)(-(opus|sonnet|haiku|fable|pro|flash|flash-lite))?$/;

function isGenericModel(id: string): boolean {
  return id.endsWith("-family") || id.startsWith("gemini-ui-") || GENERIC_FAMILY.test(id);
}

export interface SeenModel {
  id: string;
  lastActivity: string;
}

// The statistics' best model of a provider: exact ids before generic ones,
// then the latest activity, then more tokens, cost, requests, then by id.
export function bestObservedModel(stats: unknown, provider: string): SeenModel | null {
  const models = obj(obj(obj(obj(stats).providers)[provider]).models);
  const rows = Object.entries(models)
    .filter(([id]) => id.trim() !== "" && !GENERIC_IDS.has(id.trim().toLowerCase()))
    .map(([id, v]) => {
      const m = obj(v);
      return {
        id,
        generic: isGenericModel(id.toLowerCase()),
        last: typeof m.last_activity === "string" ? m.last_activity : "",
        tokens: numericOr(m.tokens, 0),
        cost: numericOr(m.cost, 0),
        requests: numericOr(m.requests, 0),
      };
    });
  rows.sort(
    (a, b) =>
      Number(a.generic) - Number(b.generic) ||
      (a.last < b.last ? 1 : a.last > b.last ? -1 : 0) ||
      b.tokens - a.tokens ||
      b.cost - a.cost ||
      b.requests - a.requests ||
      (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
  return rows[0] ? { id: rows[0].id, lastActivity: rows[0].last } : null;
}

export interface SpendRow {
  provider: string;
  name: string;
  cost: number;
  costText: string;
  shareText: string;
  barWidth: number | null;
  marker: boolean;
}

// Each spotlight provider's Zodovira cost, highest first; none when all are 0.
export function spendComparison(stats: unknown, providers: readonly string[]): SpendRow[] | null {
  const entries = obj(obj(stats).providers);
  const rows = providers.map((p) => ({ provider: p, cost: Math.max(0, numericOr(obj(entries[p]).cost, 0)) })).sort((a, b) => b.cost - a.cost);
  const total = rows.reduce((s, r) => s + r.cost, 0);
  if (total === 0) return null;
  const largest = rows[0].cost;
  return rows.map((r) => {
    const share = (r.cost / total) * 100;
    const width = (r.cost / largest) * 100;
    return {
      provider: r.provider,
      name: providerDisplay(r.provider).name,
      cost: r.cost,
      costText: `$${r.cost.toFixed(2)}`,
      shareText: share > 0 && share < 1 ? "<1%" : `~${Math.round(share)}%`,
      barWidth: width >= 6 ? width : null,
      marker: width < 6 && r.cost > 0,
    };
  });
}

export function hostsFooter(): { text: string; title: string } {
  return {
    text: `[DOM] EXTENSION TRACKER · ${SUPPORTED_HOSTS.length} SUPPORTED HOSTS`,
    title: SUPPORTED_HOSTS.length > 0 ? `Tracked browser usage from: ${SUPPORTED_HOSTS.join(", ")}` : "Tracked browser usage from supported web apps",
  };
}

// A project's providers: project records key them by provider id, older
// ones list them.
function projectProviders(project: unknown): string[] {
  const providers = obj(project).providers;
  if (Array.isArray(providers)) return providers.filter((p): p is string => typeof p === "string");
  return Object.keys(obj(providers));
}

export type ActiveProject = [name: string, providers: string[], color: string | null];

// The projects a dashboard scope can name: active ones with providers.
export function activeProjects(projects: Record<string, unknown> | null | undefined): ActiveProject[] {
  return Object.entries(projects ?? {})
    .filter(([, p]) => obj(p).active !== false)
    .map(([name, p]): ActiveProject => [name, projectProviders(p), typeof obj(p).color === "string" ? (obj(p).color as string) : null])
    .filter(([, providers]) => providers.length > 0);
}

// What a drill-in is told of the dashboard's scope: the drill-in limits its
// breakdown to the scoped project's providers, so it gets them, not the name.
export function drillScope(dashboardScope: string, scopedProject: ActiveProject | null): { scope: string; scopedProject: { providers: string[] } | null } {
  return { scope: dashboardScope, scopedProject: scopedProject ? { providers: scopedProject[1] } : null };
}
