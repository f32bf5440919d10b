// Where a provider stands with this system: observed live traffic, ready
// (a credential or device auth), enabled, supported, or only a catalogue
// reference; and whether a mode lets the user select it.
import { LIVE_PROVIDERS, PROXY_CAPTURE } from "../../runtime/index";

export type IntegrationState = "observed_live" | "ready" | "enabled" | "supported" | "reference";

export interface IntegrationStatus {
  state: IntegrationState;
  label: string;
  color: string;
  supported: boolean;
  configured: boolean;
  detail: string;
}

export const INTEGRATION_ORDER: readonly IntegrationState[] = ["observed_live", "ready", "enabled", "supported", "reference"];

export const INTEGRATION_LABELS: Readonly<Record<IntegrationState, readonly [string, string]>> = Object.freeze({
  observed_live: ["LIVE · OBSERVED", "#34D399"],
  ready: ["READY", "#7DD3FC"],
  enabled: ["ENABLED", "#C4B5FD"],
  supported: ["SUPPORTED", "rgba(226,232,240,0.62)"],
  reference: ["REFERENCE", "rgba(255,255,255,0.34)"],
});

function supportTier(provider: string): "integrated" | "proxy" | "assistant" | "catalog" {
  if (LIVE_PROVIDERS.includes(provider)) return "integrated";
  if (PROXY_CAPTURE[provider]?.proxyCapture) return "proxy";
  if (provider === "openrouter") return "assistant";
  return "catalog";
}

export function providerSelectableInMode(appMode: string, provider: string): boolean {
  return appMode !== "live" || LIVE_PROVIDERS.includes(provider);
}

export function providerIntegrationStatus(
  provider: string,
  appMode: string,
  active: boolean,
  configured: boolean,
  deviceAuth: boolean,
  observedRows: number,
  lastObservedAt: string,
): IntegrationStatus {
  const supported = supportTier(provider) !== "catalog";
  let state: IntegrationState = "reference";
  if (supported && appMode === "live" && observedRows > 0) state = "observed_live";
  else if (supported && (configured || deviceAuth)) state = "ready";
  else if (supported && active) state = "enabled";
  else if (supported) state = "supported";
  const [label, color] = INTEGRATION_LABELS[state];
  const details: Record<IntegrationState, string> = {
    observed_live: `${observedRows} live row${observedRows === 1 ? "" : "s"} observed${lastObservedAt ? ` · last ${lastObservedAt}` : ""}`,
    ready: deviceAuth && !configured ? "Device authorisation is present." : "A credential is configured.",
    enabled: "Active, but no credential is configured yet.",
    supported: "Supported: add a credential to use it.",
    reference: "Catalogue reference only: not integrated with Vexa.",
  };
  return { state, label, color, supported, configured, detail: details[state] };
}

// The limits a budget or warning change leads to: the warning is lowered to
// a new limit below it in the same change.
export function nextProviderLimits(current: { limit: number; warning: number }, field: "limit" | "warning", value: number) {
  const next = { ...current, [field]: value };
  if (field === "limit") next.warning = Math.min(next.warning, value);
  return next;
}
