// Whether the assistant view may send, and the badges and labels that say
// why not: the cloud selection and its access, the local runtime and its
// models, per lane.
import {
  isGoogleAuthUnknown,
  laneNeedsCloud,
  laneNeedsLocal,
  type AssistantOption,
  type Lane,
  type ProviderAuthStatus,
} from "../../../modules/assistant-project-scope/index";

export interface LocalStatus {
  loading: boolean;
  online: boolean;
  installed?: boolean;
  models: { id?: string; label?: string; size?: string; owned_by?: string }[];
  detail: string;
  base_url: string;
  runtime_type: string;
  model_count: number;
}

export interface ReadinessInputs {
  lane: Lane;
  provider: string;
  model: string;
  providerOptions: readonly AssistantOption[];
  modelOptions: readonly AssistantOption[];
  keyReady: boolean;
  local: LocalStatus | null;
  localModel: string;
  localOptions: readonly AssistantOption[];
}

export interface Readiness {
  needsCloud: boolean;
  needsLocal: boolean;
  providerSupported: boolean;
  modelSupported: boolean;
  keyReady: boolean;
  cloudSelectionReady: boolean;
  cloudReady: boolean;
  localReady: boolean;
  savedProviderUnavailable: boolean;
  savedModelUnavailable: boolean;
  savedLocalModelUnavailable: boolean;
  canSend: boolean;
}

export function readiness(i: ReadinessInputs): Readiness {
  const providerSupported = i.providerOptions.some((o) => o.value === i.provider && !o.disabled);
  const modelSupported = i.modelOptions.some((o) => o.value === i.model && !o.disabled);
  const cloudSelectionReady = providerSupported && modelSupported;
  const cloudReady = cloudSelectionReady && i.keyReady;
  const online = i.local?.online === true;
  const listed = i.localOptions.some((o) => o.value === i.localModel && !o.disabled);
  const localReady = online && i.localModel !== "" && listed;
  const needsCloud = laneNeedsCloud(i.lane);
  const needsLocal = laneNeedsLocal(i.lane);
  const canSend = i.lane === "draft_then_refine" ? localReady && cloudSelectionReady : (cloudReady || !needsCloud) && (localReady || !needsLocal);
  return {
    needsCloud,
    needsLocal,
    providerSupported,
    modelSupported,
    keyReady: i.keyReady,
    cloudSelectionReady,
    cloudReady,
    localReady,
    savedProviderUnavailable: i.provider !== "" && !providerSupported,
    savedModelUnavailable: i.model !== "" && !modelSupported,
    savedLocalModelUnavailable: i.localModel !== "" && online && !listed,
    canSend,
  };
}

// Why the cloud side is not ready, first reason first.
export type CloudSituation =
  "ready" | "two_step" | "provider_unavailable" | "model_unavailable" | "model_unsupported" | "auth_unknown" | "vertex" | "key_required" | "other";

export function cloudSituation(r: Readiness, auth: ProviderAuthStatus, twoStep: boolean): CloudSituation {
  if (r.cloudReady) return "ready";
  if (twoStep) return "two_step";
  if (r.savedProviderUnavailable || !r.providerSupported) return "provider_unavailable";
  if (r.keyReady) return r.savedModelUnavailable ? "model_unavailable" : "model_unsupported";
  if (isGoogleAuthUnknown(auth)) return "auth_unknown";
  if (auth.isGoogleVertexActive) return "vertex";
  return auth.requiresVaultKey ? "key_required" : "other";
}

export interface Badge {
  label: string;
  text: string;
  border: string;
  background: string;
}

const RED = { text: "#FCA5A5", border: "rgba(248,113,113,0.20)", background: "rgba(248,113,113,0.12)" };

export function cloudBadge(r: Readiness, auth: ProviderAuthStatus, lane: Lane): Badge {
  const situation = cloudSituation(r, auth, lane === "draft_then_refine" && r.cloudSelectionReady);
  if (situation === "ready") return { label: "CLOUD RUNTIME", text: "#67E8F9", border: "rgba(34,211,238,0.20)", background: "rgba(34,211,238,0.12)" };
  if (situation === "two_step") return { label: "CLOUD REFINE CHECK", text: "#FCD34D", border: "rgba(252,211,77,0.24)", background: "rgba(245,158,11,0.10)" };
  const label: Record<Exclude<CloudSituation, "ready" | "two_step">, string> = {
    provider_unavailable: "PROVIDER UNAVAILABLE",
    model_unavailable: "MODEL UNSUPPORTED",
    model_unsupported: "MODEL UNSUPPORTED",
    auth_unknown: "AUTH STATUS UNKNOWN",
    vertex: auth.configured === false ? "ADC CONFIG NEEDED" : "ADC NOT READY",
    key_required: "VAULT KEY NEEDED",
    other: "VAULT KEY NEEDED",
  };
  return { label: label[situation], ...RED };
}

export function localBadge(r: Readiness): Badge {
  return r.localReady
    ? { label: "LOCAL RUNTIME", text: "#A7F3D0", border: "rgba(52,211,153,0.24)", background: "rgba(16,185,129,0.12)" }
    : { label: "LOCAL OFFLINE", text: "#FCA5A5", border: "rgba(248,113,113,0.2)", background: "rgba(248,113,113,0.12)" };
}

export function localStatusLabel(status: LocalStatus | null): string {
  if (!status) return "CHECKING";
  if (status.loading) return "CHECKING LOCAL RUNTIME";
  if (!status.online) return "LOCAL RUNTIME OFFLINE";
  const n = status.model_count > 0 ? status.model_count : status.models.length;
  return n > 0 ? `LOCAL RUNTIME ONLINE · ${n} MODEL${n === 1 ? "" : "S"}` : "LOCAL RUNTIME ONLINE · NO MODELS PULLED";
}

export function cloudPathLabel(r: Readiness, auth: ProviderAuthStatus, providerStatus: string): string {
  if (!r.keyReady) {
    if (isGoogleAuthUnknown(auth)) return "AUTH STATUS UNKNOWN";
    if (auth.isGoogleVertexActive)
      return auth.status === "live_only" ? "ADC LIVE-ONLY" : auth.configured === false ? "BACKEND CONFIG MISSING" : "ADC NOT READY";
    return "KEY MISSING";
  }
  if (!r.modelSupported) return "MODEL UNSUPPORTED";
  if (providerStatus === "" || providerStatus === "unsupported") return "DIRECT PROVIDER QUERY";
  if (providerStatus === "missing_key") return "KEY MISSING";
  return providerStatus.toUpperCase().replace(/_/g, " ");
}

// "host:port" of an endpoint for the panel heading.
export function endpointHost(endpoint: string): string {
  const text = endpoint.trim();
  if (text === "") return "";
  try {
    const url = new URL(text);
    return url.port ? `${url.hostname}:${url.port}` : url.hostname;
  } catch {
    return text.replace(/^https?:\/\//i, "").replace(/\/+$/, "");
  }
}

// Local models reported by the runtime, as picker options.
export function localModelOptions(status: LocalStatus | null, meta: string): AssistantOption[] {
  const out: AssistantOption[] = [];
  for (const m of status?.models ?? []) {
    const value = String(m.id || m.label || "");
    if (value === "") continue;
    out.push({ value, label: String(m.label || m.id), subtext: String(m.size || m.owned_by || ""), meta });
  }
  return out;
}
