// The simulated API calls of the demo engine's activity record that the
// terminal feed and the session replay show: its recent events, else the one
// latest call; only calls with a provider, a model and a time; the last 80.
import { finiteOrNull, isObject, type JsonObject as Json } from "../../runtime/json";

export interface DemoCall {
  providerId: string;
  modelId: string | null;
  modelName: string | null;
  modelLabel: string;
  at: string | null;
  atMs: number | null;
  totalTokens: number | null;
  inputTokens: number | null;
  outputTokens: number | null;
  cost: number | null;
  projectName: string | null;
  latencyMs: number | null;
}

export const DEMO_CALLS_KEPT = 80;

function text(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function labelOf(value: unknown): string | null {
  return isObject(value) ? text(value.label) : null;
}

function callOf(raw: Json): DemoCall | null {
  const providerId = text(raw.providerId);
  const modelId = text(raw.modelId);
  const modelName = text(raw.modelName);
  const modelLabel = text(raw.modelLabel) ?? modelName ?? modelId;
  const at = text(raw.at);
  const atMs = finiteOrNull(raw.atMs);
  if (!providerId || !modelLabel || (at === null && atMs === null)) return null;
  return {
    providerId,
    modelId,
    modelName,
    modelLabel,
    at,
    atMs,
    totalTokens: finiteOrNull(raw.totalTokens),
    inputTokens: finiteOrNull(raw.inputTokens),
    outputTokens: finiteOrNull(raw.outputTokens),
    cost: finiteOrNull(raw.cost),
    projectName: text(raw.projectName),
    latencyMs: finiteOrNull(raw.latencyMs) ?? finiteOrNull(raw.latency_ms),
  };
}

export function demoCalls(activity: unknown): DemoCall[] {
  if (!isObject(activity)) return [];
  let source: Json[];
  if (Array.isArray(activity.recentEvents) && activity.recentEvents.length > 0) {
    source = activity.recentEvents.filter(isObject);
  } else {
    const at = text(activity.latestCallAt);
    const provider = text(activity.latestCallProvider);
    const model = text(activity.latestCallModel);
    if (!at || !provider || !model) return [];
    source = [
      {
        providerId: provider,
        modelId: model,
        modelLabel: labelOf(activity.currentModel) ?? labelOf(activity.apiActiveModel) ?? model,
        cost: activity.latestCallCost,
        projectName: activity.latestProjectName,
        at,
      },
    ];
  }
  return source
    .map(callOf)
    .filter((c): c is DemoCall => c !== null)
    .slice(-DEMO_CALLS_KEPT);
}

// The id both views give a demo call: stable across re-renders of the same record.
export function demoCallId(mode: string, call: DemoCall, index: number, model: string): string {
  return `demo-${mode}-${call.atMs ?? call.at ?? index}-${call.providerId}-${call.modelId ?? model}`;
}
