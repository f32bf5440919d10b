// How one provider authenticates, as the service's status answer tells it:
// a vault key, an environment key, or (Google only) the device's Vertex AI
// application-default credentials. Google without any entry reads as
// "unknown" rather than guessing between the key and the device route.
import { obj, type Row } from "./record-values";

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

const text = (v: unknown) => (typeof v === "string" ? v : "");
const orNull = (v: unknown) => (typeof v === "string" && v ? v : null);

// The provider's entry: the assistant's map first, then the collectors',
// then, for Google, the answer's own Google record.
function authEntry(provider: string, answer: unknown): Row | null {
  const a = obj(answer);
  for (const map of [obj(obj(a.assistant).provider_auth), obj(obj(a.api).provider_auth)]) {
    const entry = map[provider];
    if (entry && typeof entry === "object" && !Array.isArray(entry)) return entry as Row;
  }
  if (provider === "google" && a.google_provider && typeof a.google_provider === "object") return a.google_provider as Row;
  return null;
}

export function providerAuthStatus(providerId: string, answer: unknown): ProviderAuthStatus | null {
  const provider = providerId.trim().toLowerCase();
  const entry = authEntry(provider, answer);
  const google = provider === "google";
  if (!entry) {
    if (!google) return null;
    return {
      provider,
      mode: "unknown",
      activeLabel: "Backend Google auth status",
      detail: "Backend Google auth status has not loaded yet, so Vexa cannot truthfully distinguish Vertex ADC from AI Studio key mode.",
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
  }
  const diagnostic = text(entry.diagnostic);
  const entryStatus = text(entry.status).toLowerCase();
  const project = orNull(entry.project) ?? orNull(entry.google_cloud_project);
  const location = orNull(entry.location) ?? orNull(entry.google_cloud_location);
  const missingConfig = Array.isArray(entry.missing_config)
    ? entry.missing_config.filter((m): m is string => typeof m === "string" && m.trim() !== "").map((m) => m.trim())
    : [];
  if (google && entry.mode === "vertex_ai_adc") {
    const status = entryStatus || "configured";
    return {
      provider,
      mode: "vertex_ai_adc",
      activeLabel: "Google Vertex AI / Cloud ADC",
      detail: diagnostic || "No API key required on this device. Uses Google Cloud Application Default Credentials.",
      keySource: "vertex_adc",
      requiresVaultKey: false,
      isGoogleVertexActive: true,
      configured: typeof entry.configured === "boolean" ? entry.configured : status !== "missing_config",
      status,
      missingConfig,
      diagnostic,
      project,
      location,
    };
  }
  const mode = text(entry.mode) || "api_key";
  return {
    provider,
    mode,
    activeLabel: google ? "AI Studio / Developer API key" : "Provider API key",
    detail:
      diagnostic ||
      (google ? "Google AI Studio / Gemini Developer API key mode requires a saved vault key." : "Cloud provider key mode requires a saved vault key."),
    keySource: orNull(entry.key_source),
    requiresVaultKey: true,
    isGoogleVertexActive: false,
    configured: entry.configured === true,
    status: entryStatus || (google && mode === "ai_studio_api_key" ? "api_key_required" : "api_key"),
    missingConfig,
    diagnostic,
    project,
    location,
  };
}

export interface CredentialSummary {
  hasActiveProviderAuth: boolean;
  isGoogleVertexActive: boolean;
  keySourceValue: string;
  collapsedSummary: string;
  fallbackLabel: string;
  title: string;
}

// What the API Vault row says about Google's two routes at once: the
// default Gemini key and, when the service reports it, the device's ADC.
export function googleCredentialSummary(providerId: string, hasStoredCredential: boolean, auth: ProviderAuthStatus | null): CredentialSummary {
  if (providerId.trim().toLowerCase() === "google" && auth?.isGoogleVertexActive) {
    return {
      hasActiveProviderAuth: true,
      isGoogleVertexActive: true,
      keySourceValue: hasStoredCredential ? "GEMINI KEY + ADC" : "ADC DETECTED",
      collapsedSummary: hasStoredCredential
        ? "Default: Gemini / AI Studio API key (stored) · Vertex ADC detected as local auth."
        : "Default: Gemini / AI Studio API key · Vertex ADC detected as local auth (no key required for Vertex).",
      title: hasStoredCredential
        ? "Default credential mode is Gemini / AI Studio API key (stored). Vertex AI / Cloud ADC is also detected as local auth and is the active runtime route."
        : "Default credential mode is Gemini / AI Studio API key. Vertex AI / Cloud ADC is detected as local auth (Application Default Credentials) and needs no key on this device.",
      fallbackLabel: hasStoredCredential ? "GEMINI KEY STORED" : "NO GEMINI KEY",
    };
  }
  return {
    hasActiveProviderAuth: hasStoredCredential,
    isGoogleVertexActive: false,
    keySourceValue: "",
    collapsedSummary: "",
    fallbackLabel: "",
    title: auth?.detail ?? "",
  };
}
