// The assistant's three lanes (where an answer is computed) and the two local
// runtime kinds, with their labels and normalisers.

export type Lane = "cloud_only" | "local_only" | "draft_then_refine";
export type RuntimeClass = "cloud" | "local";
export type RuntimeType = "ollama" | "openai_compatible";

export interface LaneRow {
  value: Lane;
  label: string;
  meta: string;
  subtext: string;
  detachedLabel: string;
}

export const LANES: readonly LaneRow[] = Object.freeze([
  {
    value: "cloud_only",
    label: "Cloud Only",
    meta: "CLOUD",
    subtext: "Control-plane cloud answer using the selected mode packet",
    detachedLabel: "CLOUD ONLY",
  },
  {
    value: "local_only",
    label: "Local Only",
    meta: "LOCAL",
    subtext: "Private local answer using the selected local runtime",
    detachedLabel: "LOCAL ONLY",
  },
  {
    value: "draft_then_refine",
    label: "Local Draft -> Cloud Refine",
    meta: "2 STEP",
    subtext: "Local draft first, then cloud refine when access is available",
    detachedLabel: "DRAFT -> REFINE",
  },
]);

export function normalizeLane(value: unknown, runtimeClass?: unknown): Lane {
  const text = String(value ?? "")
    .toLowerCase()
    .trim()
    .replace(/-/g, "_");
  if (LANES.some((l) => l.value === text)) return text as Lane;
  return runtimeClass === "local" ? "local_only" : "cloud_only";
}

function laneRow(lane: unknown): LaneRow {
  return LANES.find((l) => l.value === lane) ?? LANES[0];
}

export const laneLabel = (lane: unknown): string => laneRow(lane).label;
export const detachedLaneLabel = (lane: unknown): string => laneRow(lane).detachedLabel;
export const laneNeedsCloud = (lane: Lane): boolean => lane !== "local_only";
export const laneNeedsLocal = (lane: Lane): boolean => lane !== "cloud_only";

export interface RuntimeKind {
  value: RuntimeType;
  label: string;
  subtext: string;
  meta: string;
  defaultEndpoint: string;
  modelPlaceholder: string;
}

export const RUNTIME_KINDS: readonly RuntimeKind[] = Object.freeze([
  {
    value: "ollama",
    label: "Ollama",
    subtext: "ollama serve · /api/tags · /api/generate",
    meta: "OLLAMA",
    defaultEndpoint: "http://127.0.0.1:11434",
    modelPlaceholder: "llama3.1:8b",
  },
  {
    value: "openai_compatible",
    label: "OpenAI-compatible",
    subtext: "llama.cpp · vLLM · LM Studio · LocalAI",
    meta: "OPENAI",
    defaultEndpoint: "http://127.0.0.1:8080",
    modelPlaceholder: "qwen2.5-7b-instruct",
  },
]);

const OPENAI_ALIASES = new Set([
  "openai",
  "openai_compatible",
  "openai-compatible",
  "oai",
  "llama_cpp",
  "llama-cpp",
  "llamacpp",
  "lmstudio",
  "lm-studio",
  "vllm",
  "localai",
]);

export function normalizeRuntimeType(value: unknown): RuntimeType {
  const text = String(value ?? "")
    .toLowerCase()
    .trim();
  return OPENAI_ALIASES.has(text) ? "openai_compatible" : "ollama";
}

export function runtimeKind(value: unknown): RuntimeKind {
  return RUNTIME_KINDS.find((k) => k.value === value) ?? RUNTIME_KINDS[0];
}

export function runtimeKindLabel(value: unknown): string {
  return RUNTIME_KINDS.find((k) => k.value === value)?.label ?? "Local runtime";
}
