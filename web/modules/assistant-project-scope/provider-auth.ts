// How the service says a cloud provider is reached: a vault key, Google Cloud
// Application Default Credentials, or nothing known yet. Read from the
// provider-status answer (main view) or the background status (detached page).
import { isObject, obj, text, type Json } from "./json";

export type GoogleAuthRoute = "backend_default" | "ai_studio_api_key" | "vertex_ai_adc";

export interface ProviderAuthStatus {
  provider: string;
  mode: string;
  activeLabel: string;
  detail: string;
  keySource: string | null;
  requiresVaultKey: boolean;
  isGoogleVertexActive: boolean;
  configured: boolean;
  status: string;
  missingConfig: string[];
  diagnostic: string;
  project: string | null;
  location: string | null;
}

export const GOOGLE_UNKNOWN_DETAIL = "Backend Google auth status has not loaded yet, so Vexa cannot truthfully distinguish Vertex ADC from AI Studio key mode.";

// The provider's entry: the assistant's map first, then the collectors',
// then, for Google, the answer's own Google record.
export function authEntry(answer: unknown, provider: string): Json | null {
  if (!isObject(answer)) return null;
  const fromMap = (m: unknown) => {
    const map = obj(m);
    return Object.prototype.hasOwnProperty.call(map, provider) && isObject(map[provider]) ? (map[provider] as Json) : null;
  };
  const found = fromMap(obj(answer.assistant).provider_auth) ?? fromMap(obj(answer.api).provider_auth);
  if (found) return found;
  if (provider === "google" && isObject(answer.google_provider)) return answer.google_provider;
  return null;
}

const nullableText = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

export function providerAuthStatus(answer: unknown, providerId: unknown): ProviderAuthStatus {
  const provider = String(providerId ?? "")
    .trim()
    .toLowerCase();
  const entry = authEntry(answer, provider);
  const google = provider === "google";
  if (google && !entry)
    return {
      provider,
      mode: "unknown",
      activeLabel: "Backend Google auth status",
      detail: GOOGLE_UNKNOWN_DETAIL,
      keySource: null,
      requiresVaultKey: false,
      isGoogleVertexActive: false,
      configured: false,
      status: "unknown",
      missingConfig: [],
      diagnostic: "",
      project: null,
      location: null,
    };
  const e = entry ?? {};
  const diagnostic = text(e.diagnostic).trim();
  const stated = text(e.status).trim().toLowerCase();
  const project = nullableText(e.project) ?? nullableText(e.google_cloud_project);
  const location = nullableText(e.location) ?? nullableText(e.google_cloud_location);
  const missingConfig = Array.isArray(e.missing_config) ? e.missing_config.map((m) => String(m ?? "").trim()).filter((m) => m !== "") : [];
  if (google && e.mode === "vertex_ai_adc") {
    const status = stated || "configured";
    return {
      provider,
      mode: "vertex_ai_adc",
      activeLabel: "Google Vertex AI / Cloud ADC",
      detail: diagnostic || "No API key required on this device. Uses Google Cloud Application Default Credentials.",
      keySource: "vertex_adc",
      requiresVaultKey: false,
      isGoogleVertexActive: true,
      configured: typeof e.configured === "boolean" ? e.configured : status !== "missing_config",
      status,
      missingConfig,
      diagnostic,
      project,
      location,
    };
  }
  const mode = text(e.mode).trim() || "api_key";
  return {
    provider,
    mode,
    activeLabel: google ? "AI Studio / Developer API key" : "Provider API key",
    detail:
      diagnostic ||
      (google ? "Google AI Studio / Gemini Developer API key mode requires a saved vault key." : "Cloud provider key mode requires a saved vault key."),
    keySource: nullableText(e.key_source),
    requiresVaultKey: true,
    isGoogleVertexActive: false,
    configured: e.configured === true,
    status: stated || (google && mode === "ai_studio_api_key" ? "api_key_required" : "api_key"),
    missingConfig,
    diagnostic,
    project,
    location,
  };
}

export const isGoogleAuthUnknown = (auth: ProviderAuthStatus): boolean => auth.provider === "google" && auth.mode === "unknown";

// The answer the main view reads: kept only when it describes the view's own
// mode (a late answer of the previous mode must not pass for this one).
export function answerForMode(answer: unknown, mode: string): Json | null {
  return isObject(answer) && answer.mode === mode ? answer : null;
}

// A chosen Google route other than the backend's default reads that route's
// own entry; a route the service does not offer reads as unknown.
export function withGoogleRoute(answer: Json | null, route: unknown): Json | null {
  if (!answer || route === "backend_default" || typeof route !== "string" || route === "") return answer;
  const google = authEntry(answer, "google");
  const routed = google ? obj(google.routes)[route] : undefined;
  if (isObject(routed)) {
    const assistant = obj(answer.assistant);
    return { ...answer, assistant: { ...assistant, provider_auth: { ...obj(assistant.provider_auth), google: routed } } };
  }
  return { mode: answer.mode, assistant: { provider_auth: { google: null } } };
}

export function keyReady(answer: unknown, provider: string, viewMode: string): boolean {
  if (isObject(answer) && typeof answer.mode === "string" && answer.mode !== viewMode) return false;
  const auth = providerAuthStatus(answer, provider);
  if (!auth.requiresVaultKey) return auth.configured !== false;
  return auth.configured;
}

export function providerEntryStatus(answer: unknown, provider: string): string {
  const providers = obj(obj(obj(answer).api).providers);
  return text(obj(providers[provider]).status).trim().toLowerCase();
}

export const GOOGLE_ROUTES = Object.freeze(["backend_default", "ai_studio_api_key", "vertex_ai_adc"] as const);

export function googleRouteOptions(liveMode: boolean) {
  return [
    { value: "backend_default", label: "Backend default", subtext: "Use the configured backend route" },
    { value: "ai_studio_api_key", label: "Google API key", subtext: "Use this Vexa mode's saved Google credential" },
    {
      value: "vertex_ai_adc",
      label: "Vertex / Application Default Credentials",
      subtext: liveMode ? "Device auth; requires backend project, location, billing and API access" : "Live-only device credential; demo modes never borrow it",
    },
  ];
}
