// The figures of the Signal Intelligence view: the telemetry status, the
// ranked provider rows, the flow topology's nodes and the constellation's
// nodes. In Live only measured data counts; the demonstration modes say
// that they are simulated or estimated.
import { finiteOrNull, isObject, type JsonObject as Rec } from "../../../runtime/json";

export interface RegistryEntry {
  name: string;
  color: string;
  models: readonly { id: string; name: string }[];
}
export type Registry = Readonly<Record<string, RegistryEntry>>;

export function stringHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return Math.abs(h);
}

export function providerColorOf(registry: Registry, key: string): string {
  return registry[key]?.color ?? `hsl(${stringHash(key) % 360}, 80%, 62%)`;
}

export interface TelemetryStatus {
  label: string;
  color: string;
  simulated: boolean;
  sourceLimited: boolean;
  motion: boolean;
}

export function telemetryStatus(appMode: string, burnData: unknown): TelemetryStatus {
  if (appMode !== "live") return { label: `${appMode.toUpperCase()} SIMULATED`, color: "#C4B5FD", simulated: true, sourceLimited: false, motion: true };
  const b = isObject(burnData) ? burnData : {};
  const positive = (o: unknown) => isObject(o) && Object.values(o).some((v) => (finiteOrNull(v) ?? 0) > 0);
  if (positive(b.velocities) || positive(b.costs))
    return { label: "LIVE API TELEMETRY", color: "#10B981", simulated: false, sourceLimited: false, motion: true };
  return { label: "LIVE SOURCE LIMITED", color: "#F59E0B", simulated: false, sourceLimited: true, motion: false };
}

export type Health = "CONFIGURED" | "IDLE" | "HOT" | "ELEVATED" | "NOMINAL";
export const HEALTH_COLORS: Readonly<Record<Health, string>> = Object.freeze({
  CONFIGURED: "#94A3B8",
  IDLE: "#64748B",
  HOT: "#EF4444",
  ELEVATED: "#F59E0B",
  NOMINAL: "#10B981",
});

export interface ProviderSignalRow {
  providerId: string;
  name: string;
  color: string;
  tpm: number | null;
  cost5m: number | null;
  tpmMeasured: boolean;
  costMeasured: boolean;
  measured: boolean;
  active: boolean;
  configuredOnly: boolean;
  health: Health;
}

export function healthOf(measured: boolean, active: boolean, tpm: number | null): Health {
  if (!measured) return "CONFIGURED";
  if (!active) return "IDLE";
  const t = tpm ?? 0;
  if (t > 15000) return "HOT";
  if (t >= 5000) return "ELEVATED";
  return "NOMINAL";
}

const byName = (a: ProviderSignalRow, b: ProviderSignalRow) => a.name.localeCompare(b.name);
const byFigure = (key: "tpm" | "cost5m") => (a: ProviderSignalRow, b: ProviderSignalRow) => {
  const x = a[key];
  const y = b[key];
  if (x === null && y === null) return byName(a, b);
  if (x === null) return 1;
  if (y === null) return -1;
  return y - x || byName(a, b);
};

export function providerSignalRows(burnData: unknown, activeProviders: readonly string[], registry: Registry, appMode: string): ProviderSignalRow[] {
  const b = isObject(burnData) ? burnData : {};
  const velocities = isObject(b.velocities) ? b.velocities : {};
  const costs = isObject(b.costs) ? b.costs : {};
  const keys = [...new Set([...Object.keys(velocities), ...Object.keys(costs)])];
  const ids = (keys.length ? keys : [...activeProviders]).filter((k) => k in registry);
  return ids
    .map((id) => {
      const tpm = finiteOrNull(velocities[id]);
      const cost5m = finiteOrNull(costs[id]);
      const measured = tpm !== null || cost5m !== null;
      const active = measured && ((tpm ?? 0) > 0 || (cost5m ?? 0) > 0);
      return {
        providerId: id,
        name: (registry[id]?.name ?? id).toUpperCase(),
        color: providerColorOf(registry, id),
        tpm,
        cost5m,
        tpmMeasured: tpm !== null,
        costMeasured: cost5m !== null,
        measured,
        active,
        configuredOnly: appMode === "live" && !measured,
        health: healthOf(measured, active, tpm),
      };
    })
    .sort(byFigure("tpm"));
}

export type PulseSort = "TPM" | "COST" | "A–Z";

export function sortPulse(rows: readonly ProviderSignalRow[], sort: PulseSort): ProviderSignalRow[] {
  if (sort === "COST") return [...rows].sort(byFigure("cost5m"));
  if (sort === "A–Z") return [...rows].sort(byName);
  return [...rows];
}

export function compactTpm(v: number | null): string {
  if (v === null) return "—";
  if (v >= 1e6) return `${(v / 1e6).toFixed(1)}M`;
  if (v >= 1e3) return `${(v / 1e3).toFixed(1)}k`;
  return String(Math.round(v));
}
export const costText = (v: number | null): string => (v === null ? "—" : `$${v.toFixed(2)}/5m`);

// The session trail: each measured provider's tpm appended, the last 24 kept.
export function appendTrails(trails: Readonly<Record<string, number[]>>, rows: readonly ProviderSignalRow[]): Record<string, number[]> {
  const next: Record<string, number[]> = { ...trails };
  for (const r of rows) if (r.tpm !== null) next[r.providerId] = [...(next[r.providerId] ?? []), r.tpm].slice(-24);
  return next;
}

export function pulseFooterLabel(status: TelemetryStatus, burnData: unknown, appMode: string): string | null {
  if (appMode !== "live") return null;
  const b = isObject(burnData) ? burnData : {};
  const has = (o: unknown) => isObject(o) && Object.keys(o).length > 0;
  const label = !status.sourceLimited && (has(b.velocities) || has(b.costs)) ? "LIVE TPM + COST / 5M" : "NO CURRENT 5M PROVIDER ACTIVITY";
  return label === status.label ? null : label;
}

export interface FlowProject {
  name: string;
  routes: string[];
  routing: boolean;
  weight: number;
}
export interface FlowModel {
  providers: ProviderSignalRow[];
  projects: FlowProject[];
  hiddenProviders: number;
  hiddenProjects: number;
  projectFlowMeasured: boolean;
  maxTpm: number;
  maxCost: number;
}

export function flowModel(rows: readonly ProviderSignalRow[], projects: unknown, appMode: string, compact: boolean): FlowModel {
  const shownProviders = rows.slice(0, compact ? 7 : 10);
  const shownIds = new Set(shownProviders.map((r) => r.providerId));
  const active = isObject(projects) ? Object.entries(projects).filter(([, p]) => isObject(p) && p.active === true) : [];
  const shown = active.slice(0, compact ? 4 : 6).map(([name, raw]) => {
    const p = raw as Rec;
    const named = [typeof p.provider === "string" ? p.provider : null, ...(isObject(p.providers) ? Object.keys(p.providers) : [])].filter(
      (x): x is string => !!x,
    );
    const tpms = isObject(p.providers) ? Object.values(p.providers).map((v) => (isObject(v) ? (finiteOrNull(v.tpm) ?? 0) : 0)) : [];
    return {
      name,
      routes: [...new Set(named.filter((k) => shownIds.has(k)))],
      routing: named.length > 0,
      weight: appMode === "live" ? 0 : tpms.reduce((a, b) => a + b, 0),
    };
  });
  const weightSum = shown.reduce((a, p) => a + p.weight, 0);
  const measured = shownProviders.filter((r) => r.measured);
  return {
    providers: shownProviders,
    projects: shown,
    hiddenProviders: rows.length - shownProviders.length,
    hiddenProjects: active.length - shown.length,
    projectFlowMeasured: appMode !== "live" && weightSum > 0,
    maxTpm: Math.max(0, ...measured.map((r) => r.tpm ?? 0)),
    maxCost: Math.max(0, ...measured.map((r) => r.cost5m ?? 0)),
  };
}

export function flowFooter(model: FlowModel, status: TelemetryStatus): string {
  let text = `${status.label} · ${model.projects.length} PROJECTS · ${model.providers.length} PROVIDERS`;
  const over = [
    model.hiddenProjects > 0 ? `+${model.hiddenProjects} projects` : null,
    model.hiddenProviders > 0 ? `+${model.hiddenProviders} providers` : null,
  ].filter(Boolean);
  if (over.length) text += ` · ${over.join(" · ")} NOT SHOWN`;
  if (model.projects.length > 0 && !model.projectFlowMeasured) text += " · routing configured · per-project flow intensity unavailable";
  return text;
}

// Particles: each edge accumulates emission credit; at most 260 live at once.
export const MAX_PARTICLES = 260;
export const tokenEmission = (tpm: number) => Math.min(4, Math.max(0.2, tpm / 6000));
export const costEmission = (cost5m: number) => Math.min(1.6, Math.max(0.12, cost5m * 1.2));

export type NodeTier = "active" | "registered" | "mock";
export type NodeSource = "live" | "estimated" | "simulated" | "empty";
export interface ConstellationNode {
  id: string;
  provider: string;
  name: string;
  tokens: number;
  requests: number;
  cost: number;
  severity: number;
  tier: NodeTier;
}

export const SOURCE_BADGES: Readonly<Record<NodeSource, { label: string; color: string }>> = Object.freeze({
  live: { label: "LIVE", color: "#10B981" },
  empty: { label: "NO LIVE DATA", color: "#94A3B8" },
  estimated: { label: "ESTIMATED", color: "#F59E0B" },
  simulated: { label: "SIMULATED", color: "#818CF8" },
});

const slug = (s: string) =>
  s
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");

function withRegistered(nodes: ConstellationNode[], registry: Registry): ConstellationNode[] {
  const out = [...nodes];
  const keys = new Set(nodes.flatMap((n) => [`${n.provider}/${slug(n.name)}`, `${n.provider}/${slug(n.id.split("/").slice(1).join("/"))}`]));
  for (const provider of new Set(nodes.map((n) => n.provider))) {
    for (const m of registry[provider]?.models ?? []) {
      if (keys.has(`${provider}/${slug(m.id)}`) || keys.has(`${provider}/${slug(m.name)}`)) continue;
      out.push({ id: `registered/${provider}/${m.id}`, provider, name: m.name, tokens: 0, requests: 0, cost: 0, severity: 0, tier: "registered" });
    }
  }
  return out;
}

export function constellationNodes(usage: unknown, burnData: unknown, appMode: string, registry: Registry): { nodes: ConstellationNode[]; source: NodeSource } {
  const live = appMode === "live";
  const u = isObject(usage) ? usage : {};
  if (live && u.mode === "live" && isObject(u.providers)) {
    const nodes: ConstellationNode[] = [];
    for (const [provider, raw] of Object.entries(u.providers)) {
      if (!(provider in registry) || !isObject(raw)) continue;
      const models = isObject(raw.models) ? raw.models : {};
      const own: ConstellationNode[] = [];
      for (const [model, m] of Object.entries(models)) {
        if (!isObject(m)) continue;
        const tokens = finiteOrNull(m.tokens) ?? 0;
        const requests = finiteOrNull(m.requests) ?? 0;
        const cost = finiteOrNull(m.cost) ?? 0;
        if (tokens > 0 || requests > 0 || cost > 0)
          own.push({
            id: `${provider}/${model}`,
            provider,
            name: model || "Model unknown",
            tokens,
            requests,
            cost,
            severity: Math.min(tokens / 30000, 1),
            tier: "active",
          });
      }
      if (own.length === 0) {
        const tokens = finiteOrNull(raw.tokens) ?? 0;
        const requests = finiteOrNull(raw.requests) ?? 0;
        const cost = finiteOrNull(raw.cost) ?? 0;
        if (tokens > 0 || requests > 0 || cost > 0)
          own.push({
            id: `${provider}/unknown`,
            provider,
            name: `${registry[provider].name} · model unknown`,
            tokens,
            requests,
            cost,
            severity: Math.min(tokens / 30000, 1),
            tier: "active",
          });
      }
      nodes.push(...own);
    }
    if (nodes.length) return { nodes, source: "live" };
  }
  const b = isObject(burnData) ? burnData : {};
  if (isObject(b.models)) {
    const nodes: ConstellationNode[] = [];
    for (const [provider, models] of Object.entries(b.models)) {
      if (!(provider in registry) || !isObject(models)) continue;
      for (const [model, raw] of Object.entries(models)) {
        const m = isObject(raw) ? raw : {};
        const tokens = finiteOrNull(m.tokens) ?? 0;
        nodes.push({
          id: `${provider}/${model}`,
          provider,
          name: model,
          tokens,
          requests: finiteOrNull(m.requests) ?? 0,
          cost: finiteOrNull(m.cost) ?? 0,
          severity: finiteOrNull(m.severity) ?? Math.min(tokens / 30000, 1),
          tier: "active",
        });
      }
    }
    if (nodes.length) return { nodes: live ? nodes : withRegistered(nodes, registry), source: "live" };
  }
  if (isObject(b.velocities)) {
    const nodes: ConstellationNode[] = [];
    const costs = isObject(b.costs) ? b.costs : {};
    const perModel = isObject(b.provider_models) ? b.provider_models : {};
    for (const [provider, v] of Object.entries(b.velocities)) {
      if (!(provider in registry)) continue;
      const velocity = finiteOrNull(v) ?? 0;
      const cost = finiteOrNull(costs[provider]) ?? 0;
      const entries = isObject(perModel[provider]) ? Object.entries(perModel[provider] as Rec) : [];
      if (entries.length) {
        for (const [model, raw] of entries) {
          const m = isObject(raw) ? raw : {};
          nodes.push({
            id: `${provider}/${model}`,
            provider,
            name: model,
            tokens: finiteOrNull(m.tokens) ?? velocity,
            severity: finiteOrNull(m.severity) ?? Math.min(velocity / 30000, 1),
            requests: finiteOrNull(m.requests) ?? Math.round(velocity / 10),
            cost: finiteOrNull(m.cost) ?? 0,
            tier: "active",
          });
        }
      } else if (velocity > 0 || cost > 0) {
        const name = live ? `${registry[provider].name} · model unknown` : registry[provider].name;
        nodes.push({
          id: `${provider}/aggregate`,
          provider,
          name,
          tokens: velocity,
          requests: Math.round(velocity / 10),
          cost,
          severity: Math.min(velocity / 30000, 1),
          tier: "active",
        });
      }
    }
    if (nodes.length) return { nodes: live ? nodes : withRegistered(nodes, registry), source: live ? "live" : "estimated" };
  }
  if (live) return { nodes: [], source: "empty" };
  const nodes: ConstellationNode[] = [];
  let i = 0;
  for (const [provider, entry] of Object.entries(registry)) {
    for (const m of entry.models) {
      const s = 0.5 * Math.sin(137.508 * i + 42) + 0.5;
      const l = 0.5 * Math.cos(97.31 * i + 17) + 0.5;
      nodes.push({
        id: `${provider}/${m.id}`,
        provider,
        name: m.name,
        tokens: Math.round(400 + 49600 * l),
        severity: Math.round(100 * s) / 100,
        requests: Math.round(5 + 500 * l),
        cost: Math.round(800 * s) / 100,
        tier: "mock",
      });
      i++;
    }
  }
  return { nodes, source: "simulated" };
}

export function nodeRadius(node: ConstellationNode, maxTokens: number, compact: boolean): number {
  const r = node.tier === "registered" ? 3.25 : 4 + (24 * node.tokens) / Math.max(1, maxTokens);
  return compact ? r * 0.7 : r;
}
