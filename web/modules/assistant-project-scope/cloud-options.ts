// Cloud provider and model options of the assistant, the default model of a
// provider and how a stored model id is resolved against the catalog.
import { liveModels, PROVIDER_REGISTRY, type CatalogView } from "../../runtime/index";
import type { ProviderAuthStatus } from "./provider-auth";

export interface AssistantOption {
  value: string;
  label: string;
  subtext?: string;
  meta?: string;
  disabled?: boolean;
}

export interface CustomEndpointRecord {
  configured?: boolean;
  key_present?: boolean;
  label?: string;
  display_name?: string;
  base_url?: string;
  model?: string;
  detail?: string;
}

export const CUSTOM_PROVIDER = "custom_openai";
export const CUSTOM_LABEL = "Custom (OpenAI-compatible)";
export const FREE_ROUTER_MODEL = "openrouter/free";
const CLOUD_PROVIDERS = ["openai", "anthropic", "google", "openrouter"] as const;

export function registryProviders(registry: Readonly<Record<string, { name: string }>> = PROVIDER_REGISTRY): string[] {
  return CLOUD_PROVIDERS.filter((p) => Object.prototype.hasOwnProperty.call(registry, p));
}

export function defaultProvider(registry: Readonly<Record<string, { name: string }>> = PROVIDER_REGISTRY): string {
  return registryProviders(registry)[0] ?? "openai";
}

export function isFreeRouterModel(model: unknown): boolean {
  const text = String(model ?? "")
    .trim()
    .toLowerCase();
  return text === FREE_ROUTER_MODEL || (text.includes("/") && text.endsWith(":free"));
}

export const customLabel = (record: CustomEndpointRecord | null | undefined): string => record?.label?.trim() || CUSTOM_LABEL;

export interface ModelOptionContext {
  custom?: CustomEndpointRecord | null;
  // The Google route in use; regional Vertex locations are not verified here.
  googleAuth?: ProviderAuthStatus | null;
  // The detached page lists catalog ids for OpenAI and Anthropic.
  detached?: boolean;
}

function catalogOption(provider: string, m: CatalogView, detached: boolean): AssistantOption {
  const api = m.apiModelId ?? m.id;
  if (detached && (provider === "openai" || provider === "anthropic")) return { value: m.id, label: m.name };
  if (provider === "openai" && ((Array.isArray(m.endpoints) && !m.endpoints.includes("chat_completions")) || api.endsWith("-pro")))
    return {
      value: api,
      label: m.name,
      subtext: "Requires Responses API; Assistant uses Chat Completions",
      meta: "RUNTIME UNAVAILABLE",
      disabled: true,
    };
  return { value: api, label: m.name, subtext: `${api} · account access not probed`, meta: api.includes("preview") ? "PREVIEW" : "SUPPORTED" };
}

export function cloudModelOptions(provider: string, ctx: ModelOptionContext = {}): AssistantOption[] {
  if (provider === "openrouter")
    return [{ value: FREE_ROUTER_MODEL, label: "FREE ROUTER", subtext: "OpenRouter picks a free model per request", meta: "FREE" }];
  if (provider === CUSTOM_PROVIDER) {
    const model = ctx.custom?.model?.trim() ?? "";
    return model ? [{ value: model, label: model, subtext: ctx.custom?.base_url ?? "", meta: "CUSTOM" }] : [];
  }
  if (provider !== "openai" && provider !== "anthropic" && provider !== "google") return [];
  const options = liveModels(provider).map((m) => catalogOption(provider, m, ctx.detached === true));
  const auth = ctx.googleAuth;
  if (provider === "google" && auth?.isGoogleVertexActive && auth.location && auth.location !== "global")
    return options.map((o) => ({
      ...o,
      disabled: true,
      meta: "LOCATION UNVERIFIED",
      subtext: `${o.value} · use Vertex global or choose API-key access; regional support is not verified here`,
    }));
  return options;
}

function recommendedDefault(provider: string, value: string): boolean {
  return liveModels(provider).some((m) => (m.apiModelId === value || m.id === value) && m.recommendedFor.includes("default"));
}

export function defaultModel(provider: string, ctx: ModelOptionContext = {}): string {
  if (provider === "openrouter") return FREE_ROUTER_MODEL;
  const enabled = cloudModelOptions(provider, ctx).filter((o) => !o.disabled);
  return (enabled.find((o) => recommendedDefault(provider, o.value)) ?? enabled[0])?.value ?? "";
}

export function resolveModel(provider: string, model: unknown, fallback?: string): string {
  const text = String(model ?? "").trim();
  if (text === "") return fallback ?? defaultModel(provider);
  if (provider === "openrouter") return isFreeRouterModel(text) ? text : FREE_ROUTER_MODEL;
  const match = liveModels(provider).find((m) => m.id === text || m.apiModelId === text || m.apiModelId?.replace(/\./g, "-") === text);
  return match?.apiModelId ?? text;
}

export interface ProviderOptionContext {
  custom: CustomEndpointRecord | null;
  authOf(provider: string): ProviderAuthStatus;
  keyReady(provider: string): boolean;
  detached?: boolean;
}

function providerSubtext(provider: string, ctx: ProviderOptionContext): { subtext: string; meta: string } {
  const auth = ctx.authOf(provider);
  if (provider === "google" && auth.isGoogleVertexActive)
    return {
      subtext: "Google Vertex AI / Cloud ADC",
      meta: auth.status === "live_only" ? "LIVE ONLY" : auth.status === "missing_config" ? "CONFIG MISSING" : "ADC",
    };
  const ready = ctx.keyReady(provider);
  if (provider === "openrouter")
    return ready
      ? { subtext: "Free models only · OpenRouter picks the model · free providers may log prompts", meta: "FREE" }
      : { subtext: "Add an OpenRouter key in the vault · free models only", meta: "KEY MISSING" };
  if (provider === "google" && auth.mode === "unknown") return { subtext: "Backend Google auth status pending", meta: "AUTH UNKNOWN" };
  return ready ? { subtext: "Vault key ready", meta: "READY" } : { subtext: "Vault key missing", meta: "KEY MISSING" };
}

export function providerOptions(ctx: ProviderOptionContext, registry: Readonly<Record<string, { name: string }>> = PROVIDER_REGISTRY): AssistantOption[] {
  const out: AssistantOption[] = registryProviders(registry).map((p) =>
    ctx.detached ? { value: p, label: registry[p].name } : { value: p, label: registry[p].name, ...providerSubtext(p, ctx) },
  );
  const custom = ctx.custom;
  if (ctx.detached) {
    if (custom?.configured) out.push({ value: CUSTOM_PROVIDER, label: customLabel(custom) });
    return out;
  }
  out.push(
    custom?.configured
      ? {
          value: CUSTOM_PROVIDER,
          label: customLabel(custom),
          subtext: `${custom.base_url ?? ""} · cost not tracked`,
          meta: custom.key_present ? "READY" : "KEY MISSING",
        }
      : { value: CUSTOM_PROVIDER, label: customLabel(custom), subtext: "Your own https endpoint and key", meta: "SETUP" },
  );
  return out;
}

// A saved value the list no longer offers stays visible, disabled, first.
export function withSavedEntry(options: AssistantOption[], saved: string, kind: "provider" | "model" | "local model"): AssistantOption[] {
  if (saved === "" || options.some((o) => o.value === saved)) return options;
  return [{ value: saved, label: saved, subtext: `Saved ${kind} unavailable. Replace explicitly.`, meta: "UNAVAILABLE", disabled: true }, ...options];
}

export function providerLabel(provider: string, registry: Readonly<Record<string, { name: string }>> = PROVIDER_REGISTRY): string {
  if (provider === CUSTOM_PROVIDER) return CUSTOM_LABEL;
  if (Object.prototype.hasOwnProperty.call(registry, provider)) return registry[provider].name;
  return provider || "unknown";
}
