// Project records arrive from local storage, from the shell's store and from
// older versions, so any number in them may be missing, text, negative or not
// a number. The normalisers turn them into safe records; a figure that cannot
// be read stays unknown (null) instead of turning into 0 or a made-up budget.
import { asObject, cloneJson, isObject, type JsonObject } from "../policy/index";
import { finiteOrNull, nonNegativeOrNull, numberOr, numericOrNull } from "../../../runtime/json";

export type ProjectRecord = JsonObject;
export type ProviderEntry = JsonObject;

const PROVIDER_METRICS = ["tpm", "rpm", "cost", "requests", "tokens", "usage", "tpmCap", "rpmCap", "limit", "warning", "spent"] as const;
const PROVIDER_LIMIT_FIELDS = [
  "limit",
  "warning",
  "budget",
  "rateLimits",
  "rpmCap",
  "rpmEnabled",
  "tpmCap",
  "tpmEnabled",
  "modelCaps",
  "limitModels",
  "unlimited",
] as const;
const PROJECT_MONEY = ["spent", "limit", "warning", "revenue", "profit", "demoLastCallCost"] as const;
const PROJECT_LIMIT_FIELDS = ["limit", "warning", "budget", "rateLimits", "rpmCap", "rpmEnabled", "tpmCap", "tpmEnabled", "unlimited"] as const;
const DEMO_WINDOW_COUNTS = ["monthlyTokens", "dailyTokens", "hourlyTokens"] as const;

export type LimitPreservation = "preserveLimits" | "normaliseLimits";

export function warningDefault(limit: unknown, warning: unknown, ratio = 0.8, rounding: (n: number) => number = (n) => n): number {
  const l = nonNegativeOrNull(numericOrNull(limit)) ?? 0;
  const w = nonNegativeOrNull(numericOrNull(warning)) ?? l * ratio;
  return rounding(Math.min(Math.max(0, w), l));
}

// A rate bucket with unreadable figures keeps them unknown, which the limit
// validation then refuses rather than enforcing an invented 0.
function rateBucket(raw: JsonObject): JsonObject {
  const limit = nonNegativeOrNull(numericOrNull(raw.limit));
  const given = nonNegativeOrNull(numericOrNull(raw.warning));
  const warning = limit === null ? given : Math.round(Math.min(Math.max(0, given ?? limit * 0.8), limit));
  return { ...raw, enabled: Boolean(raw.enabled), limit: limit === null ? null : Math.round(limit), warning };
}

export function normaliseProviderEntry(entry: unknown, unreadable: string[], preservation: LimitPreservation): ProviderEntry {
  const source = asObject(entry);
  const out: ProviderEntry = cloneJson(source);
  const moved: JsonObject = {};
  for (const metric of PROVIDER_METRICS) {
    if (!(metric in out)) continue;
    const value = out[metric];
    if ((metric === "tpm" || metric === "rpm") && isObject(value)) {
      moved[metric] = rateBucket(value);
      delete out[metric];
      unreadable.push(metric);
      continue;
    }
    const number = nonNegativeOrNull(numericOrNull(value));
    if (number === null) unreadable.push(metric);
    out[metric] = number;
  }
  const own = asObject(source.rateLimits);
  const rateLimits: JsonObject = {};
  for (const unit of ["tpm", "rpm"]) {
    const bucket = isObject(own[unit]) ? { ...asObject(moved[unit]), ...own[unit] } : moved[unit];
    if (isObject(bucket)) rateLimits[unit] = rateBucket(bucket);
  }
  if (Object.keys(rateLimits).length > 0) out.rateLimits = rateLimits;
  else delete out.rateLimits;
  if (preservation === "preserveLimits") {
    for (const field of PROVIDER_LIMIT_FIELDS) if (field in source) out[field] = cloneJson(source[field]);
    for (const unit of ["rpm", "tpm"]) if (isObject(source[unit])) out[unit] = cloneJson(source[unit]);
  }
  return out;
}

export function normaliseProject(project: unknown, preservation: LimitPreservation): ProjectRecord {
  const source = asObject(project);
  const out: ProjectRecord = cloneJson(source);
  for (const field of PROJECT_MONEY) if (field in out) out[field] = nonNegativeOrNull(numericOrNull(out[field]));
  if (isObject(out.demoWindows)) {
    const windows = out.demoWindows;
    for (const count of DEMO_WINDOW_COUNTS) if (count in windows) windows[count] = nonNegativeOrNull(numericOrNull(windows[count]));
  }
  if (isObject(source.providers)) {
    const providers: JsonObject = {};
    for (const [id, entry] of Object.entries(source.providers)) providers[id] = normaliseProviderEntry(entry, [], preservation);
    out.providers = providers;
  }
  if (preservation === "preserveLimits") {
    for (const field of PROJECT_LIMIT_FIELDS) if (field in source) out[field] = cloneJson(source[field]);
  }
  return out;
}

export interface ProjectListEntry extends ProjectRecord {
  name: string;
  id: string;
  color: string;
  shape: string;
  icon: string;
  active: boolean;
  spent: number | null;
  limit: number | null;
  providers: Record<string, ProviderEntry>;
  createdAt: number;
  _nexus: { invalidMetricCount: number; invalidMetrics: string[] };
}

export function projectList(projects: unknown, now: number = Date.now(), defaultColor?: string): ProjectListEntry[] {
  return Object.entries(asObject(projects)).map(([name, raw]) => {
    const source = asObject(raw);
    const project = normaliseProject(source, "normaliseLimits");
    const invalid: string[] = [];
    const providers: Record<string, ProviderEntry> = {};
    for (const [id, entry] of Object.entries(asObject(source.providers))) providers[id] = normaliseProviderEntry(entry, invalid, "normaliseLimits");
    for (const field of PROJECT_MONEY) if (field in source && nonNegativeOrNull(numericOrNull(source[field])) === null) invalid.push(field);
    const text = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);
    return {
      ...project,
      name,
      id: text(source.id, name),
      color: text(source.color, defaultColor || "#a855f7"),
      shape: text(source.shape, "circle"),
      icon: text(source.icon, "◉"),
      active: source.active !== false,
      spent: nonNegativeOrNull(numericOrNull(source.spent)),
      limit: nonNegativeOrNull(numericOrNull(source.limit)),
      providers,
      createdAt: numberOr(source.createdAt, now),
      _nexus: { invalidMetricCount: invalid.length, invalidMetrics: invalid },
    };
  });
}

export interface MetricSum {
  value: number;
  invalid: number;
}

export function metricSum(project: unknown, metric: string): MetricSum {
  let value = 0;
  let invalid = 0;
  for (const entry of Object.values(asObject(asObject(project).providers))) {
    const raw = asObject(entry)[metric];
    if (raw === undefined) continue;
    const number = nonNegativeOrNull(numericOrNull(raw));
    if (number === null) invalid += 1;
    else value += number;
  }
  return { value, invalid };
}

export interface ProjectSummary {
  active: number;
  total: number;
  totalTpm: number;
  totalSpent: number;
  totalSpentPartial: boolean;
  totalBudget: number;
  totalBudgetPartial: boolean;
  providers: number;
  invalidMetricCount: number;
}

// Sums cover the projects whose figure is known; the partial flags say when
// some were unknown, so a view can mark the total as a lower bound.
export function projectSummary(list: ProjectListEntry[]): ProjectSummary {
  const providers = new Set<string>();
  const summary: ProjectSummary = {
    active: 0,
    total: list.length,
    totalTpm: 0,
    totalSpent: 0,
    totalSpentPartial: false,
    totalBudget: 0,
    totalBudgetPartial: false,
    providers: 0,
    invalidMetricCount: 0,
  };
  for (const project of list) {
    if (project.active) {
      summary.active += 1;
      summary.totalTpm += metricSum(project, "tpm").value;
    }
    if (project.spent === null) summary.totalSpentPartial = true;
    else summary.totalSpent += project.spent;
    if (project.limit === null) summary.totalBudgetPartial = true;
    else summary.totalBudget += project.limit;
    for (const id of Object.keys(project.providers)) providers.add(id);
    summary.invalidMetricCount += project._nexus.invalidMetricCount;
  }
  summary.providers = providers.size;
  return summary;
}

export function largestTpm(list: unknown[]): number {
  let largest = 1;
  for (const project of list) {
    const tpm = metricSum(project, "tpm").value;
    if (Number.isFinite(tpm) && tpm >= 0) largest = Math.max(largest, tpm);
  }
  return largest;
}

export interface NodeGeometry {
  nodeSize: number;
  particleCount: number;
  providerMoonRadii: Record<string, number>;
  pTpm: number;
  maxTpm: number;
  renderable: boolean;
}

export function nodeGeometry(project: unknown, list: unknown[], { maxTpm, selected = false }: { maxTpm?: number; selected?: boolean } = {}): NodeGeometry {
  const total = metricSum(project, "tpm").value;
  const max = Math.max(1, finiteOrNull(maxTpm) ?? largestTpm(list));
  const scaled = 34 + (total / max) * 14;
  const nodeSize = selected ? 46 : Number.isFinite(scaled) ? scaled : 34;
  const particles = Math.ceil(total / 10000);
  const particleCount = Number.isFinite(particles) ? Math.min(4, Math.max(1, particles)) : 1;
  const providerMoonRadii: Record<string, number> = {};
  for (const [id, entry] of Object.entries(asObject(asObject(project).providers))) {
    providerMoonRadii[id] = 4 + ((nonNegativeOrNull(numericOrNull(asObject(entry).tpm)) ?? 0) / Math.max(total, 1)) * 5;
  }
  return { nodeSize, particleCount, providerMoonRadii, pTpm: total, maxTpm: max, renderable: Number.isFinite(nodeSize) && Number.isFinite(max) };
}

export function compactNumber(value: unknown): string {
  const number = typeof value === "number" ? value : nonNegativeOrNull(numericOrNull(value));
  if (number === null || !Number.isFinite(number)) return "—";
  if (number >= 1_000_000) return `${(number / 1_000_000).toFixed(1)}M`;
  if (number >= 1_000) return `${(number / 1_000).toFixed(1)}K`;
  return String(Math.round(number));
}

// A second project under a taken name would overwrite the first.
export const duplicateProjectText = (name: string) => `A project named ${name} already exists.`;
