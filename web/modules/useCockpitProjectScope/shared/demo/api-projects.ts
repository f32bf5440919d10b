// Which demo project a simulated call is charged to, and the project state
// the pages show: each project as the caller knows it, held at the figures it
// had when the simulation first met it, plus every call charged to it.
import { type JsonObject as Json, numericOr } from "../../../../runtime/json";
import type { ApiRuntime, DemoCallEvent, LedgerEntry, ProjectSeed, UsageTotals } from "./api-runtime";
import type { DemoMode } from "./demo-scenarios";
import { copyJson, isRecord, round4 } from "./demo-storage";

function providerMap(project: Json): Record<string, Json> {
  return isRecord(project.providers) ? (project.providers as Record<string, Json>) : {};
}

export function projectSignature(projects: Record<string, unknown>): string {
  const rows = Object.keys(projects)
    .sort()
    .map((name) => {
      const p = isRecord(projects[name]) ? (projects[name] as Json) : {};
      return [name, p.active ?? null, p.limit ?? null, p.warning ?? null, p.provider ?? null, Object.keys(providerMap(p)).sort()];
    });
  return JSON.stringify(rows);
}

function seedOf(project: Json): ProjectSeed {
  const providers: ProjectSeed["providers"] = {};
  for (const [id, raw] of Object.entries(providerMap(project))) {
    const e = isRecord(raw) ? raw : {};
    providers[id] = {
      cost: Math.max(0, numericOr(e.cost, 0)),
      tpm: Math.max(0, numericOr(e.tpm, 0)),
      requests: Math.max(0, Math.round(numericOr(e.requests, 0))),
      tokens: Math.max(0, Math.round(numericOr(e.tokens, 0))),
    };
  }
  return {
    spent: Math.max(0, numericOr(project.spent, 0)),
    demoRequestCount: Math.max(0, Math.round(numericOr(project.demoRequestCount, 0))),
    demoTotalTokens: Math.max(0, Math.round(numericOr(project.demoTotalTokens, 0))),
    providers,
  };
}

function grow(total: UsageTotals, cost: number, requests: number, tokens: number): void {
  total.cost = round4(total.cost + cost);
  total.requests += requests;
  total.tokens += tokens;
}

function emptyTotals(): UsageTotals {
  return { cost: 0, requests: 0, tokens: 0 };
}

function chargeProject(project: Json, provider: string, cost: number, requests: number, tokens: number): void {
  const providers = providerMap(project);
  project.providers = providers;
  const entry = (providers[provider] ??= { cost: 0, tpm: 0, requests: 0, tokens: 0 });
  entry.cost = round4(numericOr(entry.cost, 0) + cost);
  entry.requests = numericOr(entry.requests, 0) + requests;
  entry.tokens = numericOr(entry.tokens, 0) + tokens;
  project.spent = round4(numericOr(project.spent, 0) + cost);
  project.demoRequestCount = numericOr(project.demoRequestCount, 0) + requests;
  project.demoTotalTokens = numericOr(project.demoTotalTokens, 0) + tokens;
}

// Rebuilds the project state when the projects changed in what the
// simulation depends on (names, activity, limits, providers).
export function syncProjects(runtime: ApiRuntime, projects: Record<string, unknown>, mode: DemoMode): void {
  const signature = projectSignature(projects);
  if (signature === runtime.projectSignature) return;
  const truth = mode === "sandbox" ? "sandbox_demo" : "showcase_demo";
  const state: Record<string, Json> = {};
  for (const name of Object.keys(projects).sort()) {
    const raw = isRecord(projects[name]) ? (projects[name] as Json) : {};
    const seed = (runtime.projectSeeds[name] ??= seedOf(raw));
    const providers: Record<string, Json> = {};
    for (const [id, entry] of Object.entries(providerMap(raw))) providers[id] = { ...(isRecord(entry) ? copyJson(entry) : {}), ...(seed.providers[id] ?? {}) };
    for (const [id, figures] of Object.entries(seed.providers)) providers[id] ??= { ...figures };
    state[name] = {
      ...copyJson(raw),
      spent: seed.spent,
      demoRequestCount: seed.demoRequestCount,
      demoTotalTokens: seed.demoTotalTokens,
      spend_source: "demo",
      spendSource: "demo",
      spend_truth: truth,
      spendTruth: truth,
      spendVerified: true,
      source: "demo",
      providers,
    };
  }
  const attributed = { cost: 0, requests: 0 };
  for (const [name, entry] of Object.entries(runtime.projectEventLedger)) {
    const project = state[name];
    if (!project) continue;
    for (const [provider, t] of Object.entries(entry.providers)) chargeProject(project, provider, t.cost, t.requests, t.tokens);
    attributed.cost = round4(attributed.cost + entry.cost);
    attributed.requests += entry.requests;
  }
  runtime.projectSignature = signature;
  runtime.projectState = state;
  runtime.attributedProjectEvents = attributed;
}

// Charges a call to an active project picked by weight (draw in [0, 1));
// tags the event with it. No active project: the call stays unattributed.
export function attributeCall(runtime: ApiRuntime, event: DemoCallEvent, draw: number): void {
  const provider = event.providerId;
  const candidates = Object.entries(runtime.projectState).filter(([, p]) => p.active !== false);
  if (candidates.length === 0) return;
  const weights = candidates.map(([name, p]) => {
    const entry = providerMap(p)[provider];
    let w = entry ? numericOr(entry.tpm, 0) / 900 + numericOr(entry.cost, 0) * 3.5 + 1.6 : 0.18;
    if (p.provider === provider) w += 0.55;
    if (runtime.lastEvent?.projectName === name) w *= 0.72;
    return Math.max(0, w);
  });
  const total = weights.reduce((a, b) => a + b, 0);
  let r = draw * total;
  let index = candidates.length - 1;
  for (let i = 0; i < weights.length; i += 1) {
    if (r < weights[i]) {
      index = i;
      break;
    }
    r -= weights[i];
  }
  const [name, project] = candidates[index];
  chargeProject(project, provider, event.cost, 1, event.totalTokens);
  project.demoLastCallCost = event.cost;
  project.demoLastModel = event.modelName;
  project.demoLastProvider = provider;
  project.last_activity = event.at;
  const ledger: LedgerEntry = (runtime.projectEventLedger[name] ??= { ...emptyTotals(), providers: {} });
  grow(ledger, event.cost, 1, event.totalTokens);
  grow((ledger.providers[provider] ??= emptyTotals()), event.cost, 1, event.totalTokens);
  runtime.attributedProjectEvents.cost = round4(runtime.attributedProjectEvents.cost + event.cost);
  runtime.attributedProjectEvents.requests += 1;
  const id = typeof project.id === "string" && project.id !== "" ? project.id : null;
  event.projectId = id;
  event.projectName = name;
  event.project_id = id;
  event.project_name = name;
}

// A project's TPM is its own plus the tokens charged to it in the last five
// minutes, so it rises with a burst of calls and settles again after it.
export function refreshProjectRates(runtime: ApiRuntime): void {
  for (const [name, project] of Object.entries(runtime.projectState)) {
    const seed = runtime.projectSeeds[name];
    const providers = providerMap(project);
    for (const [id, entry] of Object.entries(providers)) {
      const recent = runtime.recentEvents.filter((e) => e.projectName === name && e.providerId === id).reduce((a, e) => a + e.totalTokens, 0);
      entry.tpm = Math.round((seed?.providers[id]?.tpm ?? 0) + recent / 5);
    }
  }
}
