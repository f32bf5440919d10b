// The operator's stored assistant selection: runtime class, lane, cloud
// provider and model, local runtime. One record per app mode for the main
// view; the detached page shares the live record.
import { defaultModel, defaultProvider, resolveModel } from "./cloud-options";
import { normalizeLane, normalizeRuntimeType, runtimeKind, type Lane, type RuntimeClass, type RuntimeType } from "./lanes";
import { isObject } from "./json";

export interface AssistantSelection {
  version: 3;
  runtime_class: RuntimeClass;
  routing_policy: Lane;
  cloud: { provider: string; google_auth_mode?: string; model: string };
  local: { runtime_type: RuntimeType; base_url: string; model: string; api_key: string };
}

export const SELECTION_KEY = "vexa_assistant_selection_v1";
export const LEGACY_KEYS = Object.freeze({
  runtimeClass: "vexa_assistant_runtime_class_v1",
  runtimeType: "vexa_assistant_local_runtime_type_v1",
  baseUrl: "vexa_assistant_local_base_url_v1",
  model: "vexa_assistant_local_model_v1",
  apiKey: "vexa_assistant_local_api_key_v1",
});

export const selectionKey = (mode: string): string => (mode === "showcase" || mode === "sandbox" ? `${SELECTION_KEY}_${mode}` : SELECTION_KEY);

const trimmed = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

export function normalizeSelection(raw: unknown): AssistantSelection {
  const r = isObject(raw) ? raw : {};
  const cloud = isObject(r.cloud) ? r.cloud : {};
  const local = isObject(r.local) ? r.local : {};
  const runtimeClass: RuntimeClass = String(r.runtime_class ?? "").toLowerCase() === "local" ? "local" : "cloud";
  const provider = trimmed(cloud.provider ?? r.provider) || defaultProvider();
  const model = resolveModel(provider, cloud.model ?? r.model, defaultModel(provider));
  const runtimeType = normalizeRuntimeType(local.runtime_type ?? r.runtime_type);
  const key = local.api_key ?? r.local_api_key;
  const out: AssistantSelection = {
    version: 3,
    runtime_class: runtimeClass,
    routing_policy: normalizeLane(r.routing_policy, runtimeClass),
    cloud: { provider, model },
    local: {
      runtime_type: runtimeType,
      base_url: trimmed(local.base_url ?? r.local_base_url) || runtimeKind(runtimeType).defaultEndpoint,
      model: trimmed(local.model ?? r.local_model),
      api_key: key === undefined || key === null ? "" : String(key),
    },
  };
  const route = cloud.google_auth_mode ?? r.google_auth_mode;
  if (typeof route === "string" && route !== "") out.cloud.google_auth_mode = route;
  return out;
}

// The route read where none is stored.
export const googleRoute = (s: AssistantSelection): string => s.cloud.google_auth_mode ?? "backend_default";

export interface KeyValueReader {
  getItem(key: string): string | null;
}
export interface KeyValueStore extends KeyValueReader {
  setItem(key: string, value: string): void;
}

function pageStorage(): KeyValueStore | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readKey(key: string, store: KeyValueReader | null = pageStorage()): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string, store: KeyValueStore | null = pageStorage()): void {
  try {
    store?.setItem(key, value);
  } catch {
    // A full or unavailable store only loses the remembered value.
  }
}

function parse(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// The main view: the mode's record; live falls back to the five single-value
// keys older builds wrote.
export function readSelection(mode: string, store: KeyValueReader | null = pageStorage()): AssistantSelection {
  const stored = parse(readKey(selectionKey(mode), store));
  if (isObject(stored) || selectionKey(mode) !== SELECTION_KEY) return normalizeSelection(stored);
  return normalizeSelection({
    runtime_class: readKey(LEGACY_KEYS.runtimeClass, store) ?? "cloud",
    local: {
      runtime_type: readKey(LEGACY_KEYS.runtimeType, store) ?? "ollama",
      base_url: readKey(LEGACY_KEYS.baseUrl, store) ?? "http://127.0.0.1:11434",
      model: readKey(LEGACY_KEYS.model, store) ?? "",
      api_key: readKey(LEGACY_KEYS.apiKey, store) ?? "",
    },
  });
}

export function writeSelection(mode: string, selection: AssistantSelection, store: KeyValueStore | null = pageStorage()): void {
  const s = normalizeSelection(selection);
  writeKey(selectionKey(mode), JSON.stringify(s), store);
  if (selectionKey(mode) !== SELECTION_KEY) return;
  writeKey(LEGACY_KEYS.runtimeClass, s.runtime_class, store);
  writeKey(LEGACY_KEYS.runtimeType, s.local.runtime_type, store);
  writeKey(LEGACY_KEYS.baseUrl, s.local.base_url, store);
  writeKey(LEGACY_KEYS.model, s.local.model, store);
  writeKey(LEGACY_KEYS.apiKey, s.local.api_key, store);
}

// The detached page reads the live record in every mode and keeps the
// Google route the main view stored (it has no control for it).
export function readSharedSelection(store: KeyValueReader | null = pageStorage()): AssistantSelection {
  return normalizeSelection(parse(readKey(SELECTION_KEY, store)));
}

export function writeSharedSelection(selection: AssistantSelection, store: KeyValueStore | null = pageStorage()): void {
  const stored = parse(readKey(SELECTION_KEY, store));
  const route = isObject(stored) && isObject(stored.cloud) ? stored.cloud.google_auth_mode : undefined;
  const s = normalizeSelection(selection);
  if (typeof route === "string" && route !== "") s.cloud.google_auth_mode = route;
  else delete s.cloud.google_auth_mode;
  writeKey(SELECTION_KEY, JSON.stringify(s), store);
}

// Changing the kind moves an untouched endpoint to the new kind's default and
// clears the local model.
export function withRuntimeType(s: AssistantSelection, next: RuntimeType): AssistantSelection {
  const oldDefault = runtimeKind(s.local.runtime_type).defaultEndpoint;
  const base = s.local.base_url.trim();
  return {
    ...s,
    local: { ...s.local, runtime_type: next, model: "", base_url: base === "" || base === oldDefault ? runtimeKind(next).defaultEndpoint : s.local.base_url },
  };
}

// Picking a lane also picks the panel of a single-lane choice.
export function withLane(s: AssistantSelection, lane: Lane): AssistantSelection {
  const runtimeClass = lane === "cloud_only" ? "cloud" : lane === "local_only" ? "local" : s.runtime_class;
  return { ...s, routing_policy: lane, runtime_class: runtimeClass };
}
