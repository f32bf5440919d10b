// What the metric drill-in overlay shows for one clicked gauge or card: the
// value, where it comes from and over which time, the same quantity as the
// other truth class measures it (verified API against the browser-derived
// estimate, or the reverse), and a breakdown by provider or chat platform.
import { asObject, finiteOrNull, isObject, type JsonObject as Row, objectOrNull } from "../../runtime/json";
import { providerDisplay } from "../../runtime/index";
import type { FrontierRunwayModel, FrontierWindow } from "../dashboard/runway";

export type DrillSide = "api" | "frontier";

export interface DrillDef {
  label?: string;
  sub?: string;
  unit?: string;
  source?: string;
  color?: string;
}

export interface DrillTarget {
  type: DrillSide;
  metric: string;
  def: DrillDef | null;
  value: number | string | null;
  scope: string | null;
  scopedProject: { providers?: unknown } | null;
  frontierModel: FrontierRunwayModel | null;
}

// The main window keeps the target as the dashboard sent it; anything that
// is not a target of a known side draws nothing.
export function readDrillTarget(value: unknown): DrillTarget | null {
  const t = asObject(value);
  if ((t.type !== "api" && t.type !== "frontier") || typeof t.metric !== "string") return null;
  const def = objectOrNull(t.def) as DrillDef | null;
  const raw = t.value;
  return {
    type: t.type,
    metric: t.metric,
    def,
    value: typeof raw === "number" || typeof raw === "string" ? raw : null,
    scope: typeof t.scope === "string" && t.scope !== "" ? t.scope : null,
    scopedProject: objectOrNull(t.scopedProject),
    frontierModel: t.type === "frontier" ? (objectOrNull(t.frontierModel) as FrontierRunwayModel | null) : null,
  };
}

// ---- number forms --------------------------------------------------------

export function formatCount(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "—";
  const abs = Math.abs(value);
  if (abs >= 1e9) return `${(value / 1e9).toFixed(1)}B`;
  if (abs >= 1e6) return `${(value / 1e6).toFixed(1)}M`;
  if (abs >= 1e3) return `${(value / 1e3).toFixed(1)}k`;
  return value.toLocaleString();
}

export function formatMoney(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "—";
  return `$${value.toFixed(2)}`;
}

// A "$12.34" text (the browser-derived cards carry their values as text).
export function parseMoneyText(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const n = Number.parseFloat(value.replace(/[$,\s~]/g, ""));
  return Number.isFinite(n) ? n : null;
}

// ---- header, value and facts ---------------------------------------------

export function drillHeader(target: DrillTarget) {
  const api = target.type === "api";
  return {
    title: target.def?.label || target.metric,
    line: api ? "API · VERIFIED DATA" : "FRONTIER · ESTIMATED DATA",
    badge: api ? "VERIFIED" : "ESTIMATED",
  };
}

export function drillValue(target: DrillTarget): { text: string; caption: string } {
  const v = target.value;
  let text: string;
  if (typeof v === "number") text = target.def?.unit === "$" ? formatMoney(v) : v.toLocaleString();
  else text = v ?? "—";
  if (target.type === "frontier" && text !== "—") text = `~${text}`;
  return { text, caption: target.def?.sub || "CURRENT VALUE" };
}

export interface DrillFact {
  label: string;
  value: string;
  limited?: boolean;
}

function timeScope(target: DrillTarget): string {
  switch (target.metric) {
    case "daily_spend":
      return "Today (rolling 24h)";
    case "monthly_spend":
      return "Current billing cycle";
    case "rpm":
    case "tpm":
      return "5-minute rolling window";
    case "cycle_tokens":
      return target.def?.sub || "Current frontier window";
    case "total_tokens":
      return "All sessions";
    case "refresh_remain":
      return "Until next window reset";
    case "tokens_remaining": {
      const label = target.type === "frontier" ? target.frontierModel?.model?.primaryWindow?.label : undefined;
      return label || "Cumulative";
    }
    default:
      return "Cumulative";
  }
}

export function drillFacts(target: DrillTarget): DrillFact[] {
  const facts: DrillFact[] = [
    { label: "DATA SOURCE", value: target.def?.source || (target.type === "api" ? "API gateway" : "DOM tracker") },
    { label: "TIME SCOPE", value: timeScope(target) },
  ];
  if (target.scope) {
    const global = target.scope === "global";
    facts.push({ label: "SCOPE", value: global ? "⊕ GLOBAL" : `◈ ${target.scope}`, limited: !global });
  }
  return facts;
}

// ---- cross-source comparison ----------------------------------------------

interface Pair {
  counterpart: string;
  label: string;
  description: string;
}

const API_PAIRS: Record<string, Pair> = {
  daily_spend: { counterpart: "api_equiv", label: "API Equiv $", description: "What Zodovira usage would cost at API rates" },
  monthly_spend: { counterpart: "api_equiv", label: "API Equiv $", description: "Estimated equivalent API billing" },
  api_calls: { counterpart: "cycle_tokens", label: "Cycle Tokens", description: "Estimated tokens from browser sessions" },
  tpm: { counterpart: "total_tokens", label: "Total Tokens", description: "All-time estimated token count" },
};

const CALLS: Pair = { counterpart: "api_calls", label: "API Calls", description: "Verified API request count" };
const FRONTIER_PAIRS: Record<string, Pair> = {
  cycle_tokens: CALLS,
  total_tokens: { counterpart: "tpm", label: "TPM", description: "Verified tokens-per-minute" },
  turns: CALLS,
  api_equiv: { counterpart: "monthly_spend", label: "Month $", description: "Verified billing cycle total" },
  chatgpt_tokens: { ...CALLS, description: "Verified API gateway total calls" },
  claude_tokens: { ...CALLS, description: "Verified API gateway total calls" },
  gemini_tokens: { ...CALLS, description: "Verified API gateway total calls" },
};

const MONEY_COUNTERPARTS = new Set(["api_equiv", "monthly_spend"]);

export interface ComparisonTile {
  heading: string;
  value: string;
  note: string;
}

export type DrillComparison =
  | { kind: "none"; heading: string; text: "NO CROSS-SOURCE EQUIVALENT FOR THIS METRIC" }
  | { kind: "awaiting"; heading: string; title: string; hint: string }
  | {
      kind: "pair";
      heading: string;
      own: ComparisonTile;
      other: ComparisonTile;
      difference: { label: string; text: string } | null;
      approximate: boolean;
    };

function counterpartValue(side: DrillSide, counterpart: string, stats: Row, frontierStats: Row): number | null {
  if (side === "api") {
    if (counterpart === "api_equiv") return finiteOrNull(frontierStats.total_cost);
    return finiteOrNull(frontierStats.total_tokens);
  }
  if (counterpart === "monthly_spend") return finiteOrNull(stats.total_cost);
  if (counterpart === "api_calls") return finiteOrNull(stats.total_requests);
  return finiteOrNull(stats.tpm);
}

export function drillComparison(target: DrillTarget, stats: unknown, frontierStats: unknown): DrillComparison {
  const api = target.type === "api";
  const heading = api ? "FRONTIER COMPARISON" : "API VERIFICATION";
  const pair = (api ? API_PAIRS : FRONTIER_PAIRS)[target.metric];
  if (!pair) return { kind: "none", heading, text: "NO CROSS-SOURCE EQUIVALENT FOR THIS METRIC" };
  const other = counterpartValue(target.type, pair.counterpart, asObject(stats), asObject(frontierStats));
  if (other === null || other <= 0) {
    return api
      ? { kind: "awaiting", heading, title: "AWAITING FRONTIER DATA", hint: "Enable browser extension tracking to populate comparison" }
      : { kind: "awaiting", heading, title: "AWAITING API DATA", hint: "Connect API gateway to see verified values" };
  }
  const moneyPair = MONEY_COUNTERPARTS.has(pair.counterpart);
  const ownNumber = typeof target.value === "number" ? target.value : moneyPair ? parseMoneyText(target.value) : null;
  const ownText = typeof target.value === "number" ? (target.def?.unit === "$" ? formatMoney(target.value) : formatCount(target.value)) : (target.value ?? "—");
  const own: ComparisonTile = {
    heading: api ? "API VERIFIED" : "FRONTIER EST.",
    value: !api && ownText !== "—" ? `~${ownText}` : ownText,
    note: target.def?.source || (api ? "API gateway" : "DOM tracker"),
  };
  const otherText = moneyPair ? formatMoney(other) : formatCount(other);
  const otherTile: ComparisonTile = {
    heading: api ? "FRONTIER EST." : "API VERIFIED",
    value: api ? `~${otherText}` : otherText,
    note: pair.description,
  };
  let difference: { label: string; text: string } | null = null;
  if (moneyPair && ownNumber !== null && ownNumber > 0) {
    const delta = api ? ownNumber - other : other - ownNumber;
    difference = {
      label: delta > 0 ? "~ESTIMATED PREMIUM" : "~ESTIMATED SAVINGS",
      text: `~${delta > 0 ? "+" : ""}${formatMoney(Math.abs(delta))}`,
    };
  }
  return { kind: "pair", heading, own, other: otherTile, difference, approximate: !moneyPair };
}

// ---- runway modes and modeled windows (browser-derived metrics) -----------

const CONFIDENCE_COLOURS: Record<string, string> = { HIGH: "#6EE7B7", MEDIUM: "#FCD34D", LOW: "#FCA5A5" };

export function drillRunwayModes(target: DrillTarget) {
  const forecasts = target.type === "frontier" ? target.frontierModel?.model?.runwayForecasts : undefined;
  if (!forecasts?.likely || !forecasts.current_pace) return null;
  const hosts = forecasts.supportedHosts ?? [];
  const tier = forecasts.confidence?.tier ?? "LOW";
  return {
    scopeLabel: forecasts.sourceScopeLabel,
    scopeTitle: hosts.length > 0 ? hosts.join(", ") : "supported tracked web apps",
    chip: `${tier} CONFIDENCE`,
    chipColour: CONFIDENCE_COLOURS[tier] ?? CONFIDENCE_COLOURS.LOW,
    likely: { text: forecasts.likely.text, source: forecasts.likely.source || "Best practical forecast" },
    pace: { text: forecasts.current_pace.text, source: forecasts.current_pace.source || "If recent pace continues" },
  };
}

export interface DrillWindowRow {
  label: string;
  note: string;
  used: string;
  left: string;
  runway: string;
  empty: boolean;
  runwayRed: boolean;
}

export function drillWindows(target: DrillTarget) {
  const model = target.type === "frontier" ? target.frontierModel?.model : undefined;
  const windows: FrontierWindow[] = model?.windows ?? [];
  if (windows.length === 0) return null;
  return {
    source: model?.burnRateSource || model?.burnRateState || "Observed frontier telemetry",
    partial: model?.modeledProvidersIncomplete === true,
    rows: windows.map(
      (w): DrillWindowRow => ({
        label: w.label,
        note: w.note || "Modeled frontier window",
        used: formatCount(w.tokensUsed),
        left: w.tokensLeft === null ? "Set a plan" : formatCount(w.tokensLeft),
        runway: w.runway || "—",
        empty: w.tokensLeft !== null && w.tokensLeft <= 0,
        runwayRed: w.runway === "0m",
      }),
    ),
  };
}

// ---- breakdown -------------------------------------------------------------

const API_TILES = ["openai", "anthropic", "google", "deepseek", "meta", "xai"];
const PLATFORM_TILES = [
  { name: "ChatGPT", window: "3h window", icon: "G", provider: "openai" },
  { name: "Claude", window: "5h window", icon: "C", provider: "anthropic" },
  { name: "Gemini", window: "6h window", icon: "G", provider: "google" },
];

export interface BreakdownTile {
  key: string;
  name: string;
  icon: string;
  color: string;
  window: string | null;
  values: { label: string; text: string }[];
  empty: string | null;
}

function tileValues(entry: Row | null): { label: string; text: string }[] {
  if (!entry) return [];
  const out: { label: string; text: string }[] = [];
  const requests = finiteOrNull(entry.requests);
  const tokens = finiteOrNull(entry.tokens);
  const cost = finiteOrNull(entry.cost);
  if (requests !== null && requests > 0) out.push({ label: "REQUESTS", text: formatCount(requests) });
  if (tokens !== null && tokens > 0) out.push({ label: "TOKENS", text: formatCount(tokens) });
  if (cost !== null && cost > 0) out.push({ label: "COST", text: formatMoney(cost) });
  return out;
}

const active = (entry: Row | null) => tileValues(entry).length > 0;

export function drillBreakdown(target: DrillTarget, stats: unknown, frontierStats: unknown): { heading: string; tiles: BreakdownTile[] } {
  if (target.type === "api") {
    const providers = asObject(asObject(stats).providers);
    const projectProviders = target.scopedProject?.providers;
    // Project records key their providers by id; a list names them.
    const scoped = Array.isArray(projectProviders) ? projectProviders.map(String) : isObject(projectProviders) ? Object.keys(projectProviders) : null;
    const entryOf = (key: string): Row | null => objectOrNull(providers[key]);
    // A scoped project limits the entries only when some of its providers have one.
    const limit = scoped && scoped.some((p) => entryOf(p) !== null) ? new Set(scoped) : null;
    const scopedEntry = (key: string) => (limit && !limit.has(key) ? null : entryOf(key));
    const tiles = API_TILES.map((key): BreakdownTile => {
      const d = providerDisplay(key);
      const entry = scopedEntry(key);
      return { key, name: d.name, icon: d.icon, color: d.color, window: null, values: tileValues(entry), empty: entry ? null : "NO DATA YET" };
    });
    const shown = API_TILES.map((k, i) => [active(scopedEntry(k)), tiles[i]] as const)
      .filter(([on]) => on)
      .map(([, t]) => t);
    return { heading: "BREAKDOWN BY PROVIDER", tiles: shown.length > 0 ? shown : tiles.slice(0, 3) };
  }
  const providers = asObject(asObject(frontierStats).providers);
  const tiles = PLATFORM_TILES.map((p): BreakdownTile & { on: boolean } => {
    const raw = providers[p.provider];
    const entry = objectOrNull(raw);
    return {
      key: p.provider,
      name: p.name,
      icon: p.icon,
      color: providerDisplay(p.provider).color,
      window: p.window,
      values: tileValues(entry),
      empty: entry ? null : "AWAITING TELEMETRY",
      on: active(entry),
    };
  });
  const shown = tiles.filter((t) => t.on);
  const strip = ({ on: _on, ...t }: BreakdownTile & { on: boolean }): BreakdownTile => t;
  return { heading: "BREAKDOWN BY PLATFORM", tiles: (shown.length > 0 ? shown : tiles).map(strip) };
}
