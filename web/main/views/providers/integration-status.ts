// Where a provider stands with this system: observed live traffic, ready
// (a credential or device auth), enabled, supported, or only a catalogue
// reference; and whether a mode lets the user select it.
export {
  INTEGRATION_LABELS,
  INTEGRATION_ORDER,
  type IntegrationState,
  type ProviderIntegrationStatus as IntegrationStatus,
  providerIntegrationStatus,
  providerSelectableInMode,
} from "../../setup/integration-status";

// The limits a budget or warning change leads to: the warning is lowered to
// a new limit below it in the same change.
export function nextProviderLimits(current: { limit: number; warning: number }, field: "limit" | "warning", value: number) {
  const next = { ...current, [field]: value };
  if (field === "limit") next.warning = Math.min(next.warning, value);
  return next;
}
