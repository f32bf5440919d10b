// The provider credential stores the service keeps per app mode: the client
// bound to one mode, the store's chips and masked-key map, the checks a
// secret or label must pass before it is sent, and the catalogue of
// credential modes per provider. The page only ever holds masked values.
import { asObject, isObject } from "../../../runtime/json";
import { type ApiAnswer, apiClient } from "../../../runtime/api/client";
import { createCredential, listCredentials, removeCredential, updateCredential } from "../../../runtime/api/vault";

export type AuthType = "api_key" | "admin_key";

export interface ProviderCredential {
  id: string;
  label: string;
  auth_type: AuthType;
  masked: string;
  enabled: boolean;
  is_default: boolean;
  created_at: string;
  updated_at: string;
}

export interface CredentialStoreState {
  mode: string;
  providers: Record<string, ProviderCredential[]>;
  loaded: boolean;
  error: string;
}

export const STORE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  live: "LIVE VAULT",
  showcase: "SHOWCASE DEMO STORE",
  sandbox: "SANDBOX DEMO STORE",
});

export const TYPE_LABELS: Readonly<Record<AuthType, string>> = Object.freeze({ api_key: "API key", admin_key: "Admin key" });

export function emptyStore(mode: string): CredentialStoreState {
  return { mode, providers: {}, loaded: false, error: "" };
}

export interface StoreSummary {
  count: number;
  enabledCount: number;
  active: ProviderCredential | null;
  activeMasked: string;
  chip: string | null;
  demo: boolean;
}

export function storeSummary(list: readonly ProviderCredential[] | undefined, mode: string): StoreSummary {
  const items = list ?? [];
  const demo = mode !== "live";
  const enabledCount = items.filter((c) => c.enabled).length;
  const active = items.find((c) => c.enabled && c.is_default) ?? null;
  let chip: string | null = items.length > 1 ? `${items.length} keys` : items.length === 1 && demo ? "1 demo key" : null;
  const off = items.length - enabledCount;
  if (chip && off > 0) chip += ` · ${off} off`;
  return { count: items.length, enabledCount, active, activeMasked: active?.masked ?? "", chip, demo };
}

export function maskedKeyMap(providers: Record<string, readonly ProviderCredential[]>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [provider, list] of Object.entries(providers)) {
    const active = storeSummary(list, "live").activeMasked;
    if (active) out[provider] = active;
  }
  return out;
}

// The refusal text for a secret or label, or null when it may be sent.
export function credentialRefusal(secret: string, label = ""): string | null {
  const trimmed = secret.trim();
  if (trimmed.length < 6) return "Paste the full credential.";
  if (/\s/.test(trimmed)) return "Credentials cannot contain spaces.";
  if ([...label].length > 48) return "Label is too long (48 max).";
  return null;
}

export interface CredentialMode {
  id: string;
  kind: "api_key" | "cloud_api_key" | "adc" | "oauth" | "service_account";
  label: string;
  summary: string;
  requiresVaultKey: boolean;
  deviceCredential: boolean;
  testable: boolean;
  status: "available" | "later";
  default: boolean;
  backendAuthMode: string;
}

function mode(m: Partial<CredentialMode> & Pick<CredentialMode, "id" | "kind" | "label" | "summary" | "backendAuthMode">): CredentialMode {
  return { requiresVaultKey: true, deviceCredential: false, testable: true, status: "available", default: false, ...m };
}

const GOOGLE_MODES: readonly CredentialMode[] = Object.freeze([
  mode({
    id: "gemini_api_key",
    kind: "api_key",
    label: "Gemini API Key / AI Studio",
    summary: "Gemini Developer API / Google AI Studio key. The simple default user path.",
    default: true,
    backendAuthMode: "ai_studio_api_key",
  }),
  mode({
    id: "vertex_express",
    kind: "cloud_api_key",
    label: "Vertex AI Express / Google Cloud API Key",
    summary: "Google Cloud API key (Vertex Express). A Cloud key path — not the same as the AI Studio key.",
    backendAuthMode: "vertex_express",
  }),
  mode({
    id: "vertex_adc",
    kind: "adc",
    label: "Vertex AI / Application Default Credentials",
    summary: "Google Cloud project + location + local ADC. No API key material on this device.",
    requiresVaultKey: false,
    deviceCredential: true,
    backendAuthMode: "vertex_ai_adc",
  }),
  mode({
    id: "vertex_oauth",
    kind: "oauth",
    label: "Vertex AI / OAuth token",
    summary: "Advanced/testing path. Short-lived OAuth bearer token against Vertex.",
    backendAuthMode: "vertex_oauth",
  }),
  mode({
    id: "service_account_json",
    kind: "service_account",
    label: "Service account JSON",
    summary: "Deferred: needs intentional secure handling before it is offered.",
    status: "later",
    testable: false,
    backendAuthMode: "service_account",
  }),
]);

const SIMPLE_MODE: CredentialMode = mode({
  id: "api_key",
  kind: "api_key",
  label: "API Key",
  summary: "Provider API key stored in the Vexa vault.",
  default: true,
  backendAuthMode: "api_key",
});

const SIMPLE_PROVIDERS = new Set(["openai", "anthropic", "xai", "mistral", "deepseek", "alibaba", "together", "meta", "groq", "moonshot"]);

const key = (provider: string) => provider.trim().toLowerCase();

export function credentialModes(provider: string): readonly CredentialMode[] {
  return key(provider) === "google" ? GOOGLE_MODES : [SIMPLE_MODE];
}

export function isSimpleProvider(provider: string): boolean {
  return SIMPLE_PROVIDERS.has(key(provider));
}

export function providerClass(provider: string): "google" | "simple" | "unmodeled" {
  const k = key(provider);
  return k === "google" ? "google" : SIMPLE_PROVIDERS.has(k) ? "simple" : "unmodeled";
}

export function credentialHeaderLabel(provider: string): string {
  const k = key(provider);
  if (k === "google") return "Google / Gemini — API Key";
  return `${k ? k[0].toUpperCase() + k.slice(1) : "Provider"} — API Key`;
}

export const DEFAULT_MODE_LINE = "Default credential mode: Gemini / AI Studio API key";

export function detectedAdcLine(detected: boolean): string {
  return detected ? "Detected local auth: Vertex AI / Application Default Credentials" : "";
}

// One line of the Credential Modes box: the mode's label with its marks
// (" · default", " · detected/active" for the device ADC while the service
// reports it active, " · later" for deferred modes) and what it needs.
export interface ModeLine {
  id: string;
  text: string;
  needs: string;
  later: boolean;
}

export function credentialModeLines(provider: string, adcActive: boolean): ModeLine[] {
  return credentialModes(provider).map((m) => {
    const marks = `${m.default ? " · default" : ""}${m.kind === "adc" && adcActive ? " · detected/active" : ""}${m.status === "later" ? " · later" : ""}`;
    return {
      id: m.id,
      text: `${m.label}${marks}`,
      needs: m.deviceCredential ? "no device key" : m.requiresVaultKey ? "vault key" : "—",
      later: m.status === "later",
    };
  });
}

// One mode's client: every request names the mode current when it starts.
export interface CredentialClient {
  refresh(mode: string): Promise<StoreAnswer>;
  create(mode: string, body: { provider: string; label: string; auth_type: AuthType; api_key: string; make_default: boolean }): Promise<StoreAnswer>;
  update(mode: string, id: string, change: { label?: string; api_key?: string; enabled?: boolean; make_default?: true }): Promise<StoreAnswer>;
  remove(mode: string, id: string): Promise<StoreAnswer>;
}

export interface StoreAnswer {
  store?: string;
  providers?: Record<string, ProviderCredential[]>;
}

export function credentialClient(base: string, fetchImpl?: typeof fetch): CredentialClient {
  const api = apiClient(base, fetchImpl);
  // The store's answer; a refusal is the service's detail, else its status.
  async function settle(request: Promise<ApiAnswer<unknown>>): Promise<StoreAnswer> {
    const answer = await request;
    if (answer.ok) return asObject(answer.value) as StoreAnswer;
    if (answer.status === 0) throw new Error(answer.error ?? "");
    throw new Error(answer.error ?? `Request failed (${answer.status})`);
  }
  return {
    refresh: (mode) => settle(listCredentials(api, mode)),
    create: (mode, body) => settle(createCredential(api, mode, body)),
    update: (mode, id, change) => settle(updateCredential(api, mode, id, change)),
    remove: (mode, id) => settle(removeCredential(api, mode, id)),
  };
}

// The state after an answer to a request begun in requestMode, or the same
// state when the mode changed meanwhile or the answer holds no providers.
export function withAnswer(state: CredentialStoreState, requestMode: string, answer: StoreAnswer): CredentialStoreState {
  if (state.mode !== requestMode) return state;
  if (!isObject(answer.providers)) return state;
  return { mode: typeof answer.store === "string" ? answer.store : requestMode, providers: answer.providers, loaded: true, error: "" };
}

export function withRefreshError(state: CredentialStoreState, requestMode: string, error: unknown): CredentialStoreState {
  if (state.mode !== requestMode) return state;
  return { ...state, loaded: true, error: error instanceof Error ? error.message : String(error) };
}

// The label of a new credential: the trimmed label, else "Default" for the
// first and "Key <n+1>" after.
export function newCredentialLabel(label: string, existing: number): string {
  const trimmed = label.trim();
  if (trimmed) return trimmed;
  return existing > 0 ? `Key ${existing + 1}` : "Default";
}

// "Mar 4, 2026", or "—" when missing or invalid.
export function credentialDate(iso: string | null | undefined): string {
  if (!iso) return "—";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "—";
  return d.toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });
}
