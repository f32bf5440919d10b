// The detached assistant's texts: badges, the route and grounding lines, the
// compact rail's status, and its window sizes and materials.
import {
  detachedLaneLabel,
  providerLabel,
  resolveModel,
  runtimeKindLabel,
  servedModelNote,
  withBlanks,
  type AssistantOption,
  type AssistantSelection,
  type ProviderAuthStatus,
  isObject,
  obj,
  shownText as text,
  type Json,
} from "../../modules/assistant-project-scope/index";

export interface DotBadge {
  label: string;
  text: string;
  dot: string;
}

export function modeBadge(mode: string): DotBadge {
  if (mode === "live") return { label: "LIVE", text: "#6EE7B7", dot: "#10B981" };
  if (mode === "showcase") return { label: "SHOWCASE", text: "#FCD34D", dot: "#F59E0B" };
  if (mode === "sandbox") return { label: "SANDBOX", text: "#A5B4FC", dot: "#818CF8" };
  return { label: mode.toUpperCase() || "UNKNOWN", text: "#E5E7EB", dot: "#9CA3AF" };
}

export function runtimeBadge(runtimeClass: string): DotBadge {
  return runtimeClass === "local" ? { label: "LOCAL", text: "#A7F3D0", dot: "#34D399" } : { label: "CLOUD", text: "#67E8F9", dot: "#22D3EE" };
}

export interface RouteTexts {
  provider: string;
  model: string;
  kind: string;
  endpoint: string;
  localModel: string;
  title: string;
  compactModel: string;
}

// The detached page lists catalog ids where the main view stores API model
// ids; both name the same option.
export function chosenModelOption(s: AssistantSelection, modelOptions: readonly AssistantOption[]): AssistantOption | null {
  const model = s.cloud.model;
  return modelOptions.find((o) => o.value === model) ?? modelOptions.find((o) => resolveModel(s.cloud.provider, o.value) === model) ?? null;
}

export function routeTexts(s: AssistantSelection, modelOptions: readonly AssistantOption[]): RouteTexts {
  const provider = providerLabel(s.cloud.provider);
  const model = chosenModelOption(s, modelOptions)?.label || s.cloud.model || "none selected";
  const kind = runtimeKindLabel(s.local.runtime_type);
  const localModel = s.local.model || "not selected";
  const lane = detachedLaneLabel(s.routing_policy);
  const cloud = s.runtime_class === "cloud";
  return {
    provider,
    model,
    kind,
    endpoint: s.local.base_url || "not configured",
    localModel,
    title: cloud ? `${lane} · ${provider} · ${model}` : `${lane} · ${kind} · ${localModel}`,
    compactModel: cloud ? `${provider} / ${model}` : `${kind} / ${localModel}`,
  };
}

export function authRouteText(s: AssistantSelection, answer: unknown, auth: ProviderAuthStatus): string {
  if (s.runtime_class === "local") {
    if (s.local.base_url === "") return "Ollama/local endpoint missing";
    return s.local.model ? `${runtimeKindLabel(s.local.runtime_type)} · ${s.local.model}` : "Local model not selected";
  }
  if (s.cloud.provider !== "google") return "Vault key route";
  const a = obj(answer);
  if (a.provider_auth_mode === "vertex_ai_adc" || /vertex/i.test(text(a.provider_auth_label))) return "Google Vertex ADC";
  if (auth.isGoogleVertexActive) return auth.configured === false ? "Google Vertex ADC config missing" : "Google Vertex ADC";
  return "Google AI Studio key";
}

export function groundingText(lane: string, mode: string, auth: ProviderAuthStatus): string {
  const demo = mode !== "live";
  if (lane === "local_only") return "Local Only — private local control-plane answer";
  if (lane === "draft_then_refine")
    return demo ? "Local Draft -> Cloud Refine — cloud uses quarantined mode context" : "Local Draft -> Cloud Refine — local first, cloud refine second";
  if (!demo && auth.isGoogleVertexActive) return `Cloud Only — ${auth.activeLabel || "Google Vertex AI / Cloud ADC"} control-plane answer`;
  if (demo) return "Cloud Only — real control-plane call with quarantined mode context";
  return "Cloud Only — vault-backed cloud control-plane answer";
}

export function railStatus(pending: boolean, error: string, answer: unknown, lane: string, runtimeClass: string): string {
  if (pending) return "Thinking";
  if (error) return error;
  if (isObject(answer)) {
    if (answer.partial === true) return "Local draft shown; cloud refine unavailable";
    if (text(answer.final_lane)) return `Final: ${withBlanks(answer.final_lane)}`;
    if (text(answer.answer)) return "Answer ready";
  }
  const laneText = detachedLaneLabel(lane);
  return laneText ? `${laneText} / ${runtimeBadge(runtimeClass).label}` : "Ready";
}

// The note lines under a detached answer.
export function answerNotes(answer: Json, sectioned: boolean, laneFallback: string): string[] {
  const out: string[] = [];
  if (sectioned && text(answer.grounding_context)) out.push(`Grounded to: ${text(answer.grounding_context)}`);
  let lane = `Lane: ${text(answer.routing_policy_label) || laneFallback}`;
  if (text(answer.final_lane)) lane += ` · Final: ${withBlanks(answer.final_lane)}`;
  if (answer.partial === true) lane += " · PARTIAL";
  const note = servedModelNote(answer);
  if (note) lane += ` · ${note}`;
  out.push(lane);
  const memory = obj(answer.project_memory);
  const sources = (Array.isArray(memory.top_sources) ? memory.top_sources : [])
    .slice(0, 2)
    .map((s) => text(obj(s).source_path) || text(obj(s).title))
    .filter(Boolean);
  out.push(`Project memory: ${withBlanks(memory.status) || "unavailable"}${sources.length ? ` · Sources: ${sources.join(", ")}` : ""}`);
  const tools = obj(answer.local_intelligence_tools);
  out.push(
    `Local Intelligence: ${withBlanks(tools.status) || "unavailable"} · Read-only tools: ${text(tools.available_tool_count) || "0"}/${text(tools.enabled_tool_count) || "0"}`,
  );
  if (text(answer.refine_error)) out.push(`Refine status: ${text(answer.refine_error)}`);
  return out;
}

export type Material = "default" | "liquid_glass" | "transparent";
export const MATERIAL_KEY = "vexa_assistant_detached_material_v1";
export const COMPACT_KEY = "vexa_assistant_detached_compact_v1";
export const MATERIALS: readonly { value: Material; label: string }[] = [
  { value: "default", label: "Default" },
  { value: "liquid_glass", label: "Crystal Lens" },
  { value: "transparent", label: "Clear Shell" },
];

export function readMaterial(stored: string | null): Material {
  const v = (stored ?? "").trim().toLowerCase();
  return v === "liquid_glass" || v === "transparent" ? v : "default";
}

export const FULL_SIZE = Object.freeze({ width: 360, height: 390 });
export const COMPACT_SIZE = Object.freeze({ width: 340, height: 188 });

export function sizeMatches(size: { width: number; height: number } | null, target: { width: number; height: number }): boolean {
  return !!size && Math.abs(size.width - target.width) <= 4 && Math.abs(size.height - target.height) <= 4;
}
