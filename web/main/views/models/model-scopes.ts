// What can honestly be said about each row of the Models view: its scope
// (Live-ready, a reference, an alias, a demo row, a raw name observed in
// live traffic...), its product-surface readiness code, its status labels,
// its selection control and its telemetry. Pure: the catalog facts arrive
// on the row.
import { finiteOrNull, isObject, isFiniteNumber } from "../../../runtime/json";

export interface ModelRow {
  id: string;
  name: string;
  displayName?: string;
  apiModelId: string | null;
  catalogId?: string | null;
  aliases?: string[];
  tier: string;
  caps: string[];
  ctx: number | null;
  status: string;
  sourceType: string;
  needsVerification: boolean;
  availability?: string;
  specialist?: string;
  pricingNote?: string;
  hidden?: boolean;
  providerKey: string;
  providerName: string;
  providerColor: string;
  providerIcon: string;
  liveEligible: boolean;
  observedLiveRaw?: boolean;
  observedLiveRawModel?: string;
}

export type Scope = "live" | "api-not-integrated" | "observed-live-raw" | "demo" | "needs-verification" | "legacy" | "alias" | "unavailable" | "unverified";

export const SCOPES: Readonly<Record<Scope, { label: string; color: string; description: string }>> = Object.freeze({
  live: { label: "LIVE-READY", color: "#10B981", description: "Live-eligible official API model." },
  "api-not-integrated": { label: "API REFERENCE", color: "#C084FC", description: "Catalog row — not wired for Live." },
  "observed-live-raw": { label: "OBSERVED RAW", color: "#F97316", description: "Observed raw Live telemetry; catalog eligibility remains separate." },
  demo: { label: "DEMO/SANDBOX", color: "#C084FC", description: "Demo/Sandbox catalog row — not available for Live." },
  "needs-verification": { label: "NEEDS VERIFY", color: "#FCD34D", description: "Needs verification before Live use." },
  legacy: { label: "LEGACY", color: "#94A3B8", description: "Legacy catalog row — not wired for Live." },
  alias: { label: "UI ALIAS", color: "#60A5FA", description: "UI alias — not an API model." },
  unavailable: { label: "RESTRICTED / UNAVAILABLE", color: "#F87171", description: "Unavailable or suspended catalog row — not available for Live." },
  unverified: { label: "CATALOG", color: "#94A3B8", description: "Catalog row — not wired for Live." },
});

export const SCOPE_FILTERS: readonly { value: string; label: string }[] = Object.freeze([
  { value: "all", label: "All" },
  { value: "live", label: "Live eligible" },
  { value: "api-not-integrated", label: "Not Live-integrated" },
  { value: "alias", label: "Web/UI alias" },
  { value: "observed-live-raw", label: "Observed raw Live" },
  { value: "needs-verification", label: "Needs verify" },
  { value: "demo", label: "Demo / showcase" },
  { value: "legacy", label: "Legacy" },
  { value: "unavailable", label: "Unavailable" },
]);

const RESTRICTED = ["suspended", "unavailable", "restricted"];
const HISTORIC = ["legacy", "deprecated", "retired"];
const isAlias = (r: ModelRow) => r.sourceType === "ui_alias";
const isDemo = (r: ModelRow) => r.sourceType === "demo_fixture";
const isApiReference = (r: ModelRow) => r.sourceType === "official_api" && !!r.apiModelId && !r.liveEligible;

export function scopeOf(r: ModelRow): Scope {
  if (r.observedLiveRaw) return "observed-live-raw";
  if (r.liveEligible) return "live";
  if (RESTRICTED.includes(r.status)) return "unavailable";
  if (isAlias(r)) return "alias";
  if (isApiReference(r)) return "api-not-integrated";
  if (isDemo(r) && r.status === "current") return "demo";
  if (r.needsVerification) return "needs-verification";
  if (HISTORIC.includes(r.status)) return "legacy";
  if (isDemo(r)) return "demo";
  return "unverified";
}

export function matchesScopeFilter(r: ModelRow, filter: string): boolean {
  switch (filter) {
    case "all":
      return true;
    case "live":
      return r.liveEligible;
    case "api-not-integrated":
      return isApiReference(r);
    case "alias":
      return isAlias(r);
    case "observed-live-raw":
      return !!r.observedLiveRaw;
    case "needs-verification":
      return r.needsVerification;
    case "demo":
      return isDemo(r);
    case "legacy":
      return HISTORIC.includes(r.status);
    case "unavailable":
      return RESTRICTED.includes(r.status);
    default:
      return scopeOf(r) === filter;
  }
}

export type ReadinessCode = "A" | "B" | "C" | "D" | "E" | "F" | "G" | "H" | "I";

export const READINESS: Readonly<Record<ReadinessCode, { label: string; color: string; tooltip: string }>> = Object.freeze({
  A: { label: "Live-proven", color: "#10B981", tooltip: "A real Vexa-proxied call has been captured and stored." },
  B: {
    label: "Live-ready · unobserved",
    color: "#38BDF8",
    tooltip: "Verified API identity and complete Vexa integration; account access and a real capture remain unproven.",
  },
  C: {
    label: "Adapter exists · verify model",
    color: "#FCD34D",
    tooltip: "Provider adapter exists; the model's API ID/docs are not yet verified in repo evidence.",
  },
  D: { label: "Public API · adapter missing", color: "#C084FC", tooltip: "Provider has a public API but Vexa has no proxy adapter route yet." },
  E: { label: "UI alias only", color: "#60A5FA", tooltip: "Observed as a UI/DOM label with no verified API model ID; not API truth." },
  F: { label: "Sandbox/demo only", color: "#A78BFA", tooltip: "Synthetic/demo catalog row; usable only in Sandbox, never Live." },
  G: { label: "Suspended/restricted", color: "#F87171", tooltip: "Recognized but not allowed as a normal Live target." },
  H: { label: "Hidden/backlog", color: "#94A3B8", tooltip: "Not ready for the main product surface; backlog / source-pack only." },
  I: {
    label: "API verified · integration incomplete",
    color: "#C084FC",
    tooltip: "The API model is documented, but a proxy route alone does not establish complete Vexa Live support or account access.",
  },
});

const ADAPTERS = ["openai", "anthropic", "google", "xai", "meta", "mistral", "deepseek", "alibaba", "together"];

export function readinessOf(r: ModelRow | null): ReadinessCode {
  if (!r) return "H";
  if (r.observedLiveRaw) return "A";
  if (RESTRICTED.includes(r.status)) return "G";
  if (isAlias(r) || (r.sourceType === "dom_observed" && !r.apiModelId)) return "E";
  const adapter = ADAPTERS.includes(r.providerKey);
  const current = r.status === "current";
  if (adapter && r.liveEligible) return "B";
  if (r.sourceType === "official_api" && current && !r.needsVerification && r.apiModelId && adapter) return "I";
  if (adapter && current && (isDemo(r) || r.needsVerification || !r.apiModelId)) return "C";
  if (!adapter && current && r.sourceType === "official_api" && r.apiModelId && !r.needsVerification) return "D";
  if (isDemo(r)) return "F";
  return "H";
}

const words = (s: string) => s.toUpperCase().replace(/[_-]/g, " ");
const KNOWN_SOURCES = ["official_api", "ui_alias", "dom_observed", "local_runtime"];

export interface StatusLabels {
  primary: string;
  secondary: string[];
  raw: string;
  tooltip: string;
}

export function statusLabels(r: ModelRow, appMode: string): StatusLabels {
  const scope = scopeOf(r);
  const live = appMode === "live";
  const primary =
    scope === "unavailable" && r.status === "suspended"
      ? "SUSPENDED"
      : scope === "needs-verification" || scope === "unverified"
        ? "CATALOG"
        : SCOPES[scope].label;
  const out: string[] = [];
  if (scope !== "live" && scope !== "observed-live-raw") out.push("CATALOG");
  if (r.liveEligible) out.push(words(r.status));
  if (r.needsVerification && scope !== "needs-verification") out.push("NEEDS VERIFY");
  if (KNOWN_SOURCES.includes(r.sourceType) && ["live", "observed-live-raw", "legacy", "unavailable"].includes(scope)) out.push(words(r.sourceType));
  if (isDemo(r) && scope !== "api-not-integrated" && scope !== "demo") out.push("DEMO/SANDBOX");
  if (live && !r.liveEligible) out.push("NOT LIVE");
  let raw = (r.status || "unknown").toUpperCase();
  if (r.needsVerification) raw += " · NEEDS VERIFY";
  raw += ` · ${(r.sourceType || "unknown").toUpperCase()}`;
  if (live && !r.liveEligible) {
    if (isDemo(r)) raw += " · DEMO_ONLY";
    raw += " · NOT LIVE";
  }
  return { primary, secondary: [...new Set(out)], raw, tooltip: `${SCOPES[scope].description} Raw catalog state: ${raw}.` };
}

export function liveLimit(r: ModelRow): { label: string | null; tooltip: string } {
  switch (scopeOf(r)) {
    case "live":
      return { label: null, tooltip: "Live-integrated row." };
    case "api-not-integrated":
    case "demo":
      return { label: "Demo/Sandbox", tooltip: "Demo/Sandbox row — not available for Live. Catalog row — not wired for Live." };
    case "alias":
      return { label: "UI alias", tooltip: "UI alias — not an API model." };
    case "unavailable":
      return r.status === "suspended"
        ? { label: "Suspended", tooltip: "Suspended catalog row — not available for Live." }
        : { label: "Not Live", tooltip: "Catalog row — not wired for Live." };
    case "legacy":
      return { label: "Legacy", tooltip: "Legacy catalog row — not wired for Live." };
    case "needs-verification":
      return { label: "Needs verify", tooltip: "Catalog row — needs verification before Live." };
    case "observed-live-raw":
      return { label: "Observed raw", tooltip: "Observed raw telemetry — catalog eligibility remains separate." };
    default:
      return { label: "Catalog", tooltip: "Catalog row — not wired for Live." };
  }
}

export type SelectionControl = { kind: "toggle"; label: string; tooltip: string } | { kind: "pill"; label: string; tooltip: string };

export function selectionControl(r: ModelRow, appMode: string): SelectionControl {
  const scope = scopeOf(r);
  const pill = (label: string, tooltip: string): SelectionControl => ({ kind: "pill", label, tooltip });
  if (r.observedLiveRaw) return pill("Observed raw", "Observed raw telemetry — catalog eligibility remains separate.");
  if (HISTORIC.includes(r.status)) return pill("History", "Historical identity retained for saved telemetry, not a current selection.");
  if (appMode === "live") {
    if (scope === "api-not-integrated")
      return pill("Integration needed", "Verified provider API model; not wired for Live in Vexa. Account access remains unverified.");
    if (r.liveEligible) return { kind: "toggle", label: "Live", tooltip: "Live-integrated row." };
    if (scope === "demo") return pill("Use in Sandbox", "Demo/Sandbox model — switch to Sandbox or Showcase to use. Not Live-integrated.");
    const limit = liveLimit(r);
    return pill(limit.label ?? "Not Live", limit.tooltip);
  }
  if (scope === "alias") return pill("UI alias", "UI alias — not an API model.");
  if (RESTRICTED.includes(r.status))
    return pill(r.status === "suspended" ? "Suspended" : "Restricted", "Suspended/restricted catalog row — not generated by default.");
  if (r.liveEligible || scope === "api-not-integrated" || scope === "demo" || scope === "legacy")
    return {
      kind: "toggle",
      label: appMode === "sandbox" ? "Sandbox selectable" : "Showcase selectable",
      tooltip: "Selectable in Sandbox/Showcase model mix.",
    };
  return pill("Catalog", "Catalog row — not selectable in this mode.");
}

export interface ModelTelemetry {
  latency: string;
  errorRate: string;
  requests: string;
  sparkline: number[];
}

const NO_SAMPLE = "no live sample";

export function syntheticTelemetry(provider: string, model: string): ModelTelemetry {
  const text = provider + model;
  let c = 0;
  for (let i = 0; i < text.length; i++) c += text.charCodeAt(i);
  const n = c % 100;
  return {
    latency: `${80 + (c % 300)}ms`,
    errorRate: `${((c % 50) / 10).toFixed(1)}%`,
    requests: String(3 * c),
    sparkline: Array.from({ length: 12 }, (_, i) => Math.sin(0.5 * i + 0.1 * n) * 30 + 60),
  };
}

// The row's entry in the provider's live "models" telemetry: by the raw
// observed name, the model key, name, id, API model id, then aliases.
export function liveTelemetry(r: ModelRow, models: Record<string, unknown> | null | undefined): ModelTelemetry {
  const keys = [r.observedLiveRawModel, r.catalogId, r.name, r.id, r.apiModelId, ...(r.aliases ?? [])].filter((k): k is string => !!k);
  const hit = models ? keys.map((k) => models[k]).find(isObject) : undefined;
  const e = (hit ?? {}) as Record<string, unknown>;
  const latency = finiteOrNull(e.latency) ?? finiteOrNull(e.latency_ms) ?? finiteOrNull(e.avg_latency_ms);
  const err = finiteOrNull(e.errorRate) ?? finiteOrNull(e.error_rate) ?? finiteOrNull(e.error_rate_pct);
  const req = finiteOrNull(e.requests) ?? finiteOrNull(e.request_count);
  const spark = Array.isArray(e.sparkline) ? e.sparkline : Array.isArray(e.latencyHistory) ? e.latencyHistory : [];
  return {
    latency: latency !== null && latency > 0 ? `${Math.round(latency)}ms` : NO_SAMPLE,
    errorRate: err !== null && err >= 0 ? `${err.toFixed(1)}%` : NO_SAMPLE,
    requests: req !== null && req > 0 ? String(Math.round(req)) : NO_SAMPLE,
    sparkline: spark.filter(isFiniteNumber),
  };
}

export interface ObservedInput {
  provider: { key: string; name: string; color: string; icon: string };
  names: readonly string[];
  // The catalog row a raw name resolves to, if any.
  resolve(name: string): { id: string; status: string; liveEligible: boolean } | null;
}

// Raw model names of the live telemetry that are not Live-eligible catalog rows.
export function observedRows(input: ObservedInput, existingIds: ReadonlySet<string>): ModelRow[] {
  const out: ModelRow[] = [];
  const seen = new Set(existingIds);
  const names = [...new Set(input.names.map((n) => n.trim()).filter(Boolean))].sort();
  for (const name of names) {
    const known = input.resolve(name);
    if (known?.liveEligible) continue;
    const id = `observed-live:${input.provider.key}:${name}`;
    if (seen.has(id)) continue;
    seen.add(id);
    out.push({
      id,
      name,
      displayName: name,
      apiModelId: null,
      catalogId: known?.id ?? null,
      tier: "legacy",
      caps: [],
      ctx: null,
      status: known?.status ?? "unknown",
      sourceType: "dom_observed",
      needsVerification: true,
      providerKey: input.provider.key,
      providerName: input.provider.name,
      providerColor: input.provider.color,
      providerIcon: input.provider.icon,
      liveEligible: false,
      observedLiveRaw: true,
      observedLiveRawModel: name,
    });
  }
  return out;
}

export interface Counts {
  cataloged: number;
  live: number;
  apiGap: number;
  aliases: number;
  demo: number;
  restricted: number;
  legacy: number;
  observed: number;
}

export function modelCounts(rows: readonly ModelRow[]): Counts {
  const c: Counts = { cataloged: 0, live: 0, apiGap: 0, aliases: 0, demo: 0, restricted: 0, legacy: 0, observed: 0 };
  for (const r of rows) {
    if (r.observedLiveRaw) {
      c.observed++;
      continue;
    }
    const scope = scopeOf(r);
    c.cataloged++;
    if (r.liveEligible) c.live++;
    if (scope === "api-not-integrated") c.apiGap++;
    if (scope === "alias") c.aliases++;
    if (isDemo(r) && !r.liveEligible) c.demo++;
    if (RESTRICTED.includes(r.status)) c.restricted++;
    if (scope === "legacy") c.legacy++;
  }
  return c;
}

export function countsLine(c: Counts): string {
  const parts: [number, string][] = [
    [c.demo, " Demo/Sandbox"],
    [c.apiGap, " not Live-integrated"],
    [c.aliases, " aliases"],
    [c.restricted, " restricted"],
    [c.legacy, " legacy"],
    [c.observed, " observed raw"],
  ];
  return parts
    .filter(([n, label]) => label !== " observed raw" || n > 0)
    .map(([n, label]) => `${n}${label}`)
    .join(" · ");
}

export function contextBar(ctx: unknown): { fill: number; label: string } | null {
  if (typeof ctx !== "number" || !(ctx > 0)) return null;
  const label = ctx >= 1e6 ? `${(ctx / 1e6).toFixed(1)}M` : ctx >= 1e3 ? `${Math.round(ctx / 1e3)}k` : String(ctx);
  return { fill: Math.min((ctx / 2_000_000) * 100, 100), label };
}
