// How one provider authenticates, as the service's status answer tells it:
// a vault key, an environment key, or (Google only) the device's Vertex AI
// application-default credentials. Google without any entry reads as
// "unknown" rather than guessing between the key and the device route.
import { authEntry, providerAuthStatus as sharedAuthStatus, type ProviderAuthStatus } from "../../../modules/assistant-project-scope/index";

export type { ProviderAuthStatus };

// Null for a provider the answer says nothing about, except Google, which
// then reads as "unknown".
export function providerAuthStatus(providerId: string, answer: unknown): ProviderAuthStatus | null {
  const provider = providerId.trim().toLowerCase();
  if (provider !== "google" && !authEntry(answer, provider)) return null;
  return sharedAuthStatus(answer, provider);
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
