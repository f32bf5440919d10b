// How far each provider is wired into Vexa: the tier of route it has (full
// Live path, proxy capture, the assistant's router, or catalog only), whether
// a credential is configured, and whether Live traffic was actually seen.
import { LIVE_PROVIDERS, PROXY_CAPTURE } from "../../runtime/catalog/index";

export type SupportTier = "integrated" | "proxy" | "assistant" | "catalog";
export type IntegrationState = "observed_live" | "ready" | "enabled" | "supported" | "reference";

export interface ProviderIntegrationStatus {
  state: IntegrationState;
  label: string;
  color: string;
  supportTier: SupportTier;
  supported: boolean;
  enabled: boolean;
  configured: boolean;
  ready: boolean;
  observedLive: boolean;
  demo: boolean;
  detail: string;
}

// In the order the states are tried; each with its label and colour.
export const INTEGRATION_ORDER: readonly IntegrationState[] = ["observed_live", "ready", "enabled", "supported", "reference"];

export const INTEGRATION_LABELS: Readonly<Record<IntegrationState, readonly [string, string]>> = Object.freeze({
  observed_live: ["LIVE · OBSERVED", "#34D399"],
  ready: ["READY", "#7DD3FC"],
  enabled: ["ENABLED", "#C4B5FD"],
  supported: ["SUPPORTED", "rgba(226,232,240,0.62)"],
  reference: ["REFERENCE", "rgba(255,255,255,0.34)"],
});

export function supportTierOf(providerKey: string): SupportTier {
  const key = providerKey.trim().toLowerCase();
  if (LIVE_PROVIDERS.includes(key)) return "integrated";
  if (PROXY_CAPTURE[key]?.proxyCapture) return "proxy";
  if (key === "openrouter") return "assistant";
  return "catalog";
}

function routeSentence(tier: SupportTier, providerKey: string): string {
  switch (tier) {
    case "integrated":
      return "Full Vexa Live path (credential, routing, attribution, cost).";
    case "proxy": {
      const partial = PROXY_CAPTURE[providerKey.trim().toLowerCase()]?.proxyCaptureTier === "PARTIAL";
      return `Vexa proxy route${partial ? " (partial usage capture)" : ""}; captured requests stay API proxy telemetry.`;
    }
    case "assistant":
      return "Vexa Assistant runtime route (free router), not a proxy or collector. Live Assistant calls are recorded as Assistant-tagged API rows, counted per the Assistant budget setting; Showcase and Sandbox calls are never recorded.";
    default:
      return "Catalog and API reference only — no Vexa route or collector yet.";
  }
}

function credentialSentence(appMode: string, configured: boolean, deviceAuth: boolean): string {
  if (deviceAuth && !configured) return "Device auth detected (no stored key needed).";
  if (configured) return `Credential configured in the ${appMode === "live" ? "Live vault" : `${appMode} demo store`}.`;
  return "No credential configured yet.";
}

function trafficSentence(live: boolean, supported: boolean, rows: number, lastObservedAt: string): string {
  if (!live) return "Demo mode: traffic here is mode-local demo data, never Live evidence.";
  if (rows > 0) return `Observed Live API traffic: ${rows} persisted row${rows === 1 ? "" : "s"}${lastObservedAt ? ` · last ${lastObservedAt}` : ""}.`;
  if (supported) return "No Live traffic observed yet — Ready is setup truth, not proof of a successful request.";
  return "";
}

export function providerIntegrationStatus(
  providerKey: string,
  appMode: string,
  active: boolean,
  credentialConfigured: boolean,
  deviceAuth: boolean,
  observedRows: number,
  lastObservedAt?: string | null,
): ProviderIntegrationStatus {
  const supportTier = supportTierOf(providerKey);
  const supported = supportTier !== "catalog";
  const live = appMode === "live";
  const rows = Number.isFinite(observedRows) && observedRows > 0 ? observedRows : 0;
  const observedLive = live && rows > 0;
  let state: IntegrationState = "reference";
  if (supported && observedLive) state = "observed_live";
  else if (supported && (credentialConfigured || deviceAuth)) state = "ready";
  else if (supported && active) state = "enabled";
  else if (supported) state = "supported";
  const detail = [
    routeSentence(supportTier, providerKey),
    credentialSentence(appMode, credentialConfigured, deviceAuth),
    trafficSentence(live, supported, rows, lastObservedAt ?? ""),
  ]
    .filter((s) => s !== "")
    .join(" ");
  const [label, color] = INTEGRATION_LABELS[state];
  return {
    state,
    label,
    color,
    supportTier,
    supported,
    enabled: active,
    configured: credentialConfigured,
    ready: supported && credentialConfigured,
    observedLive,
    demo: !live,
    detail,
  };
}

// Live mode offers only the providers with the full Live path.
export function providerSelectableInMode(appMode: string, providerKey: string): boolean {
  return appMode !== "live" || LIVE_PROVIDERS.includes(providerKey.trim().toLowerCase());
}
