// Limit edits of one project's providers, the project limit editor's values
// and patch, and the demo-usage edits that showcase and sandbox allow.
import { asObject, bucketValueError, cloneJson, isObject, type JsonObject } from "../policy/index";
import { normaliseProject, normaliseProviderEntry, warningDefault, type ProjectRecord, type ProviderEntry } from "./records";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

const cents = (n: number) => Math.round(n * 100) / 100;

export interface ProviderLimitInput {
  provider: ProviderEntry;
  unit: string;
  scale?: string;
  enabled: unknown;
  limit: number;
  warning?: number | null;
  modelCaps?: Record<string, number>;
}

export function applyProviderLimit({ provider, unit, scale = "monthly", enabled, limit, warning, modelCaps }: ProviderLimitInput): ProviderEntry {
  const entry = normaliseProviderEntry(provider, [], "preserveLimits");
  const kind = unit === "$" || unit === "dollars" ? "dollars" : unit === "TPM" || unit === "tpm" ? "tpm" : "rpm";
  const error = bucketValueError(limit, kind);
  if (error) throw new Error(error);
  if (typeof enabled !== "boolean") throw new Error("Enabled must be true or false.");
  if (kind === "dollars") {
    const budget = asObject(entry.budget);
    const previous = asObject(budget[scale]);
    const value = cents(limit);
    const warn = warningDefault(value, warning ?? (scale === "monthly" ? (entry.warning ?? previous.warning) : previous.warning), 0.8, cents);
    if (scale === "monthly") {
      entry.limit = value;
      entry.warning = warn;
    }
    entry.budget = { ...budget, [scale]: { ...previous, enabled, limit: value, warning: warn } };
  } else {
    const rateLimits = asObject(entry.rateLimits);
    const previous = asObject(rateLimits[kind]);
    const value = Math.round(limit);
    const warn = warningDefault(value, warning ?? previous.warning, 0.8, Math.round);
    entry.rateLimits = { ...rateLimits, [kind]: { ...previous, enabled, limit: value, warning: warn } };
    entry[kind === "tpm" ? "tpmEnabled" : "rpmEnabled"] = enabled;
    entry[kind === "tpm" ? "tpmCap" : "rpmCap"] = value;
    if (kind === "rpm" && modelCaps) {
      for (const cap of Object.values(modelCaps)) {
        const capError = bucketValueError(cap, "rpm");
        if (capError) throw new Error(capError);
      }
      const caps = { ...asObject(entry.modelCaps) };
      const models = { ...asObject(entry.limitModels) };
      const hadCaps = asObject(provider).rpmEnabled === true;
      for (const [model, cap] of Object.entries(modelCaps)) {
        const hadCap = model in caps;
        caps[model] = cap;
        const node = asObject(models[model]);
        const bucket = asObject(node.rpm);
        const own = typeof bucket.enabled === "boolean" ? bucket.enabled : hadCap && hadCaps;
        models[model] = {
          ...node,
          rpm: { ...bucket, enabled: own, limit: cap, warning: Math.min(nonNegativeOrNull(numericOrNull(bucket.warning)) ?? 0, cap) },
        };
      }
      if (Object.keys(caps).length > 0) entry.modelCaps = caps;
      else delete entry.modelCaps;
      entry.limitModels = models;
    }
  }
  return normaliseProviderEntry(entry, [], "preserveLimits");
}

export interface ProjectEditorValues {
  revenue: number | null;
  profit: number | null;
  projectLimit: number | null;
  providerTpmCaps: Record<string, number | null>;
  providerBudgetCaps: Record<string, number | null>;
  modelRpms: Record<string, number | null>;
}

// The editor starts from what the record knows; an unknown figure starts
// empty rather than at a made-up default.
export function editorValues(
  project: unknown,
  { providerModels = {}, telemetry = {} }: { providerModels?: Record<string, unknown[]>; telemetry?: JsonObject } = {},
): ProjectEditorValues {
  const record = normaliseProject(project, "preserveLimits");
  const providers = asObject(record.providers);
  const ids = Object.keys(providers);
  const projectLimit = nonNegativeOrNull(numericOrNull(record.limit));
  const values: ProjectEditorValues = {
    revenue: round(nonNegativeOrNull(numericOrNull(record.revenue)) ?? nonNegativeOrNull(numericOrNull(telemetry.revenue))),
    profit: round(nonNegativeOrNull(numericOrNull(record.profit)) ?? nonNegativeOrNull(numericOrNull(telemetry.profit))),
    projectLimit,
    providerTpmCaps: {},
    providerBudgetCaps: {},
    modelRpms: {},
  };
  for (const id of ids) {
    const entry = asObject(providers[id]);
    const tpm = nonNegativeOrNull(numericOrNull(entry.tpm));
    values.providerTpmCaps[id] =
      nonNegativeOrNull(numericOrNull(entry.tpmCap)) ??
      nonNegativeOrNull(numericOrNull(asObject(asObject(entry.rateLimits).tpm).limit)) ??
      (tpm === null ? null : Math.round(tpm * 1.5));
    values.providerBudgetCaps[id] = nonNegativeOrNull(numericOrNull(entry.limit)) ?? (projectLimit === null ? null : projectLimit / Math.max(1, ids.length));
    for (const model of providerModels[id] ?? []) {
      const name = typeof model === "string" ? model : String(asObject(model).id ?? "");
      if (name === "") continue;
      values.modelRpms[`${id}::${name}`] = nonNegativeOrNull(numericOrNull(asObject(entry.modelCaps)[name]));
    }
  }
  return values;
}

function round(value: number | null): number | null {
  return value === null ? null : Math.round(value);
}

export interface EditorPatchInput extends Omit<ProjectEditorValues, "revenue" | "profit" | "projectLimit"> {
  project: unknown;
  revenue: number | null;
  profit: number | null;
  projectLimit: number | null;
  dirtyFields: Iterable<string>;
}

export function editorPatch({
  project,
  revenue,
  profit,
  projectLimit,
  providerBudgetCaps,
  providerTpmCaps,
  modelRpms,
  dirtyFields,
}: EditorPatchInput): ProjectRecord {
  const dirty = new Set(dirtyFields);
  const record = normaliseProject(project, "preserveLimits");
  const patch: ProjectRecord = {};
  if (dirty.has("project.revenue") && revenue !== null) patch.revenue = Math.round(revenue);
  if (dirty.has("project.profit") && profit !== null) patch.profit = Math.round(profit);
  if (dirty.has("project.limit")) {
    const error = bucketValueError(projectLimit, "dollars");
    if (error) throw new Error(error);
    patch.limit = projectLimit;
  }
  const providers = asObject(record.providers);
  const nextProviders: JsonObject = {};
  let changed = false;
  for (const [id, raw] of Object.entries(providers)) {
    let entry = asObject(raw);
    const before = JSON.stringify(entry);
    if (dirty.has(`provider.${id}.budget`) && providerBudgetCaps[id] !== null && providerBudgetCaps[id] !== undefined) {
      const bucket = asObject(asObject(entry.budget).monthly);
      const enabled = typeof bucket.enabled === "boolean" ? bucket.enabled : entry.unlimited === false;
      entry = applyProviderLimit({ provider: entry, unit: "dollars", scale: "monthly", enabled, limit: providerBudgetCaps[id]! });
    }
    if (dirty.has(`provider.${id}.tpm`) && providerTpmCaps[id] !== null && providerTpmCaps[id] !== undefined) {
      const bucket = asObject(asObject(entry.rateLimits).tpm);
      const enabled = typeof bucket.enabled === "boolean" ? bucket.enabled : entry.tpmEnabled === true;
      entry = applyProviderLimit({ provider: entry, unit: "tpm", enabled, limit: providerTpmCaps[id]! });
    }
    const caps: Record<string, number> = {};
    for (const [key, value] of Object.entries(modelRpms)) {
      const model = key.startsWith(`${id}::`) ? key.slice(id.length + 2) : key.includes("::") ? null : key;
      if (model === null || value === null || !dirty.has(`model.${id}.${model}.rpm`)) continue;
      caps[model] = value;
    }
    if (Object.keys(caps).length > 0) {
      const bucket = asObject(asObject(entry.rateLimits).rpm);
      const limit = nonNegativeOrNull(numericOrNull(bucket.limit)) ?? nonNegativeOrNull(numericOrNull(entry.rpmCap)) ?? 0;
      const enabled = typeof bucket.enabled === "boolean" ? bucket.enabled : entry.rpmEnabled === true;
      entry = applyProviderLimit({ provider: entry, unit: "rpm", enabled, limit, modelCaps: caps });
    }
    nextProviders[id] = entry;
    if (JSON.stringify(entry) !== before) changed = true;
  }
  if (changed) patch.providers = nextProviders;
  return normaliseProject(patch, "preserveLimits");
}

const whole = (v: unknown) => Math.round(nonNegativeOrNull(numericOrNull(v)) ?? 0);

export function tpmSliderMaximum({
  sliderMax,
  providerLimit,
  currentTpm,
  currentCap,
}: {
  sliderMax?: unknown;
  providerLimit?: unknown;
  currentTpm?: unknown;
  currentCap?: unknown;
}): number {
  return Math.max(500000, whole(sliderMax), whole(providerLimit) * 100, whole(currentTpm), whole(currentCap));
}

export function rpmSliderMaximum({ providerTpmCap, currentRpm, currentCap }: { providerTpmCap?: unknown; currentRpm?: unknown; currentCap?: unknown }): number {
  return Math.max(50000, whole(providerTpmCap) / 2, whole(currentRpm), whole(currentCap));
}

export interface DemoUsageDraft {
  spend: string;
  monthly: string;
  daily: string;
  hourly: string;
  tpm: string;
  rpm: string;
}

const DEMO_MODES = new Set(["showcase", "sandbox"]);

export function demoDraft(project: unknown): DemoUsageDraft {
  const record = normaliseProject(project, "preserveLimits");
  const windows = asObject(record.demoWindows);
  const text = (n: number | null) => (n === null ? "" : String(n));
  const positive = (metric: string) => {
    let sum = 0;
    for (const entry of Object.values(asObject(record.providers))) sum += nonNegativeOrNull(numericOrNull(asObject(entry)[metric])) ?? 0;
    return sum > 0 ? String(Math.round(sum)) : "";
  };
  const spent = nonNegativeOrNull(numericOrNull(record.spent));
  return {
    spend: spent === null ? "" : cents(spent).toFixed(2),
    monthly: text(round(nonNegativeOrNull(numericOrNull(windows.monthlyTokens)))),
    daily: text(round(nonNegativeOrNull(numericOrNull(windows.dailyTokens)))),
    hourly: text(round(nonNegativeOrNull(numericOrNull(windows.hourlyTokens)))),
    tpm: positive("tpm"),
    rpm: positive("rpm"),
  };
}

export function draftsEqual(a: DemoUsageDraft, b: DemoUsageDraft): boolean {
  return (["spend", "monthly", "daily", "hourly", "tpm", "rpm"] as const).every((k) => a[k] === b[k]);
}

function demoMarkers(appMode: string): JsonObject {
  const truth = appMode === "sandbox" ? "sandbox_demo" : "showcase_demo";
  return { spend_source: "demo", spendSource: "demo", spend_truth: truth, spendTruth: truth, spendVerified: true };
}

// In live mode there is no demo usage: these answer null.
export function demoPatch({
  project,
  draft,
  appMode,
  nowIso,
}: {
  project: unknown;
  draft: Partial<DemoUsageDraft>;
  appMode: string;
  nowIso: string;
}): ProjectRecord | null {
  if (!DEMO_MODES.has(appMode)) return null;
  const record = normaliseProject(project, "preserveLimits");
  const patch: ProjectRecord = { ...demoMarkers(appMode), last_activity: nowIso };
  const read = (text: string | undefined) => nonNegativeOrNull(numericOrNull(text));
  const spend = read(draft.spend);
  if (spend !== null) patch.spent = Math.round(spend * 10000) / 10000;
  const windows: Array<[keyof DemoUsageDraft, string]> = [
    ["monthly", "monthlyTokens"],
    ["daily", "dailyTokens"],
    ["hourly", "hourlyTokens"],
  ];
  const given = windows.filter(([k]) => read(draft[k]) !== null);
  if (given.length > 0) {
    const next: JsonObject = { ...asObject(record.demoWindows), lastEditedAt: nowIso };
    for (const [k, field] of given) next[field] = Math.round(read(draft[k])!);
    patch.demoWindows = next;
  }
  const tpm = read(draft.tpm);
  const rpm = read(draft.rpm);
  if (tpm !== null || rpm !== null || spend !== null) {
    const providers = asObject(record.providers);
    const n = Math.max(1, Object.keys(providers).length);
    const next: JsonObject = {};
    for (const [id, entry] of Object.entries(providers)) {
      const updated: JsonObject = { ...asObject(entry), last_activity: nowIso };
      if (tpm !== null) updated.tpm = Math.round(tpm / n);
      if (rpm !== null) updated.rpm = Math.round(rpm / n);
      if (spend !== null) updated.cost = Math.round((spend / n) * 10000) / 10000;
      next[id] = updated;
    }
    patch.providers = next;
  }
  return patch;
}

export function demoReset({ project, appMode, nowIso }: { project: unknown; appMode: string; nowIso: string }): ProjectRecord | null {
  if (!DEMO_MODES.has(appMode)) return null;
  const record = normaliseProject(project, "preserveLimits");
  const providers: JsonObject = {};
  for (const [id, entry] of Object.entries(asObject(record.providers))) {
    providers[id] = { ...asObject(entry), tpm: 0, rpm: 0, cost: 0, requests: 0, tokens: 0 };
  }
  return {
    spent: 0,
    demoWindows: { monthlyTokens: 0, dailyTokens: 0, hourlyTokens: 0, lastEditedAt: nowIso },
    demoRequestCount: 0,
    demoTotalTokens: 0,
    demoLastCallCost: 0,
    providers,
    ...demoMarkers(appMode),
  };
}

export function demoMerge(project: unknown, patch: ProjectRecord): ProjectRecord {
  const base = cloneJson(asObject(project));
  const merged: ProjectRecord = { ...base, ...cloneJson(patch) };
  if (!isObject(patch.providers)) merged.providers = base.providers;
  if (!isObject(patch.demoWindows)) merged.demoWindows = base.demoWindows;
  if (merged.providers === undefined) delete merged.providers;
  if (merged.demoWindows === undefined) delete merged.demoWindows;
  return normaliseProject(merged, "preserveLimits");
}
