// Flight rules on the page side: the stored policy in its one spelling, the
// runtime status the service reports under GET /stats, and the texts the
// Limits view's summary and the Flight Rules view draw from them. A status
// field the service does not report reads as unknown: nothing is made up.
import { nonNegativeOrNull } from "../../../runtime/json";
import { asObject, cloneJson, isObject, type JsonObject } from "../policy/index";

export type FlightRuleMode = "observe" | "block" | "reroute_same_provider_model" | string;

export interface FlightRulesPolicy {
  observe_override: boolean;
  action_mode: FlightRuleMode;
  fallback_model: string;
  provider_fallback_models: Record<string, string>;
}

export const DEFAULT_FLIGHT_RULES: FlightRulesPolicy = Object.freeze({
  observe_override: false,
  action_mode: "block",
  fallback_model: "",
  provider_fallback_models: Object.freeze({}) as Record<string, string>,
});

export function actionModeOf(value: unknown): FlightRuleMode {
  const source = asObject(value);
  // A written mode decides, a blank one included (it reads as "block");
  // only without one does the older override flag count.
  const raw = typeof source.action_mode === "string" ? source.action_mode : source.observe_override === true ? "observe" : "block";
  return raw.trim().toLowerCase() || "block";
}

export function normalizeFlightRules(value: unknown): FlightRulesPolicy {
  const source = asObject(value);
  const mode = actionModeOf(source);
  const fallbacks: Record<string, string> = {};
  for (const [key, model] of Object.entries(asObject(source.provider_fallback_models))) {
    const text = typeof model === "string" ? model.trim() : "";
    const provider = key.trim().toLowerCase();
    if (text !== "" && provider !== "") fallbacks[provider] = text;
  }
  return {
    observe_override: mode === "observe",
    action_mode: mode,
    fallback_model: typeof source.fallback_model === "string" ? source.fallback_model.trim() : "",
    provider_fallback_models: fallbacks,
  };
}

export function flightRulesFromSettings(settings: unknown): FlightRulesPolicy {
  const limits = asObject(asObject(settings).enforced_limits_v1);
  return isObject(limits.flight_rules) ? normalizeFlightRules(limits.flight_rules) : normalizeFlightRules(DEFAULT_FLIGHT_RULES);
}

// The settings patch of a flight-rules save: the current enforced limits with
// the draft rules in place.
export function flightRulesPatch(settings: unknown, draft: FlightRulesPolicy): JsonObject {
  const limits = cloneJson(asObject(asObject(settings).enforced_limits_v1));
  const rules = { ...cloneJson(DEFAULT_FLIGHT_RULES), ...cloneJson(draft), observe_override: actionModeOf(draft) === "observe" };
  return { enforced_limits_v1: { ...limits, flight_rules: rules } };
}

// ---- runtime status ----------------------------------------------------------

export interface FlightRulesStatus {
  action_mode: FlightRuleMode;
  mode_label: string | null;
  reroute_armed: boolean;
  configured_reroute_providers: number;
  provider_fallback_models: Record<string, string>;
  fallback_model: string;
  total_observed: number;
  total_reroute_executed: number;
  total_reroute_failed: number;
  last_observed_at: string | null;
  last_reroute_at: string | null;
  last_reroute_status: string | null;
}

// What the service reports before its proxy has seen a would-block event.
export const FLIGHT_RULES_STATUS_DEFAULTS: Readonly<JsonObject> = Object.freeze({
  observe_override: false,
  action_mode: "block",
  mode_label: "STANDARD BLOCKING",
  fallback_model: "",
  provider_fallback_models: {},
  configured_reroute_providers: 0,
  reroute_armed: false,
  total_observed: 0,
  last_observed_at: null,
  total_reroute_executed: 0,
  total_reroute_failed: 0,
  last_reroute_at: null,
  last_reroute_status: null,
});

const text = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);

// Reads the "flight_rules" object of the statistics answer: without one the
// defaults stand; a field missing from it, or of the wrong type, counts as
// empty (block, 0, not armed, never).
export function readFlightRulesStatus(raw: unknown): FlightRulesStatus {
  const s = isObject(raw) ? raw : FLIGHT_RULES_STATUS_DEFAULTS;
  return {
    action_mode: actionModeOf(s),
    mode_label: text(s.mode_label),
    reroute_armed: s.reroute_armed === true,
    configured_reroute_providers: nonNegativeOrNull(s.configured_reroute_providers) ?? 0,
    provider_fallback_models: normalizeFlightRules({ provider_fallback_models: s.provider_fallback_models }).provider_fallback_models,
    fallback_model: typeof s.fallback_model === "string" ? s.fallback_model.trim() : "",
    total_observed: nonNegativeOrNull(s.total_observed) ?? 0,
    total_reroute_executed: nonNegativeOrNull(s.total_reroute_executed) ?? 0,
    total_reroute_failed: nonNegativeOrNull(s.total_reroute_failed) ?? 0,
    last_observed_at: text(s.last_observed_at),
    last_reroute_at: text(s.last_reroute_at),
    last_reroute_status: text(s.last_reroute_status),
  };
}

export const grouped = (value: number) => value.toLocaleString("en-US");

// ---- the Limits view's summary -----------------------------------------------

const SUMMARY_MODE_LABELS: Record<string, string> = {
  observe: "OBSERVE ONLY",
  reroute_same_provider_model: "REROUTE SAME-PROVIDER MODEL",
};
const SUMMARY_MODE_NOTES: Record<string, string> = {
  observe: "Would-block events log only.",
  reroute_same_provider_model: "Same-provider fallback only.",
};

const REROUTE_STATUS_TEXTS: Record<string, string> = {
  attempt: "attempting",
  executed: "executed",
  fallback_unavailable: "fallback unavailable",
  incompatible_route: "incompatible route",
  fallback_blocked: "fallback still blocked",
  upstream_failed: "upstream failed",
  request_failed: "request failed",
};

export function summaryRelativeTime(iso: string | null, now: number): string {
  if (!iso) return "never";
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return "recently";
  const seconds = Math.max(0, (now - at) / 1000);
  if (seconds < 45) return "just now";
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h ago`;
  return `${Math.floor(seconds / 86400)}d ago`;
}

export interface SummaryStat {
  value: string;
  note: string;
  tooltip?: string;
}

export interface FlightRulesSummary {
  mode: SummaryStat;
  observed: SummaryStat;
  reroute: SummaryStat;
  lastAction: SummaryStat;
}

export function flightRulesSummary(status: FlightRulesStatus, now: number): FlightRulesSummary {
  const mode = status.action_mode;
  const modeStat: SummaryStat = {
    value: status.mode_label ?? SUMMARY_MODE_LABELS[mode] ?? "STANDARD BLOCKING",
    note: SUMMARY_MODE_NOTES[mode] ?? "Standard enforcement preserved.",
  };
  const observed: SummaryStat = { value: grouped(status.total_observed), note: "Since backend start." };
  let reroute: SummaryStat;
  if (mode === "reroute_same_provider_model") {
    const targets = status.configured_reroute_providers || Object.keys(status.provider_fallback_models).length;
    const note = `Exec ${grouped(status.total_reroute_executed)} · Fail ${grouped(status.total_reroute_failed)}`;
    if (targets > 0) reroute = { value: `${targets} TARGET${targets === 1 ? "" : "S"}`, note, tooltip: `${targets} provider fallback target(s) configured` };
    else if (status.fallback_model) reroute = { value: "LEGACY DEFAULT", note, tooltip: `Legacy default: ${status.fallback_model}` };
    else reroute = { value: "FALLBACK REQUIRED", note, tooltip: "No provider fallback configured" };
  } else reroute = { value: "OFF", note: "Fallback switching inactive.", tooltip: "Reroute off" };
  let lastAction: SummaryStat;
  const note = "Open the page for full status and testing.";
  if (status.last_reroute_at) {
    const label = status.last_reroute_status ? (REROUTE_STATUS_TEXTS[status.last_reroute_status] ?? status.last_reroute_status) : "never";
    lastAction = { value: `${label} · ${summaryRelativeTime(status.last_reroute_at, now)}`, note, tooltip: status.last_reroute_at };
  } else if (status.last_observed_at) {
    lastAction = { value: `observed · ${summaryRelativeTime(status.last_observed_at, now)}`, note, tooltip: status.last_observed_at };
  } else lastAction = { value: "never", note, tooltip: "No observed or reroute events yet" };
  return { mode: modeStat, observed, reroute, lastAction };
}

// ---- the Flight Rules view ---------------------------------------------------

export function flightModeLabel(mode: FlightRuleMode): string {
  if (mode === "observe") return "OBSERVE";
  if (mode === "reroute_same_provider_model") return "REROUTE";
  return "STANDARD ENFORCEMENT";
}

export function statusModeLabel(status: FlightRulesStatus): string {
  return status.mode_label ?? flightModeLabel(status.action_mode);
}

export function relativeAge(iso: string | null, now: number): string {
  const at = iso ? Date.parse(iso) : NaN;
  if (!Number.isFinite(at)) return "never";
  const s = Math.max(1, Math.round((now - at) / 1000));
  if (s < 60) return `${s}s ago`;
  const m = Math.round(s / 60);
  if (m < 60) return `${m}m ago`;
  const h = Math.round(m / 60);
  if (h < 48) return `${h}h ago`;
  return `${Math.round(h / 24)}d ago`;
}

export function lastActionText(status: FlightRulesStatus, now: number): string {
  if (status.last_reroute_at) return `${(status.last_reroute_status ?? "executed").replace(/_/g, " ")} · ${relativeAge(status.last_reroute_at, now)}`;
  if (status.last_observed_at) return `observed · ${relativeAge(status.last_observed_at, now)}`;
  return "never";
}

export interface Callout {
  tone: "warning" | "ready";
  title: string;
  body: string;
}

export function statusCallout(appMode: string, draft: FlightRulesPolicy): Callout {
  if (appMode !== "live") {
    return {
      tone: "warning",
      title: `${appMode.toUpperCase()} is informational only`,
      body: "Real observe, standard enforcement, and reroute execution require Live proxied API traffic.",
    };
  }
  const armed = Object.values(draft.provider_fallback_models).some((m) => m.trim() !== "") || draft.fallback_model.trim() !== "";
  if (draft.action_mode === "reroute_same_provider_model" && !armed) {
    return {
      tone: "warning",
      title: "Reroute is selected but not armed",
      body: "Add a same-provider fallback model ID before expecting a live reroute attempt.",
    };
  }
  return {
    tone: "ready",
    title: "Current mode is testable from Live",
    body: "Use a real enforced limit and a live proxied API request to verify the current Flight Rules behavior.",
  };
}

export function saveBarTitle(dirty: boolean, draft: FlightRulesPolicy, status: FlightRulesStatus): string {
  return dirty ? `Draft ${flightModeLabel(draft.action_mode)} differs from live ${statusModeLabel(status)}.` : "No unsaved Flight Rules changes.";
}

export const CUSTOM_FALLBACK = "__custom__";

// The option record the shared option picker lists (the main module's
// picker re-exports it; this code may not import the main module).
export interface PickerOption {
  value: string;
  label?: string;
  subtext?: string;
  meta?: string;
  disabled?: boolean;
}

export interface CatalogModel {
  id: string;
  name?: string;
  tier?: string;
}

export function fallbackOptions(models: readonly CatalogModel[]): PickerOption[] {
  return [
    { value: "", label: "No fallback configured", subtext: "Standard enforcement only", meta: "OFF" },
    ...models.map((m) => ({ value: m.id, label: m.name || m.id, subtext: m.id, meta: (m.tier ?? "").toUpperCase() })),
    { value: CUSTOM_FALLBACK, label: "Custom model ID…", subtext: "Enter any raw provider model ID", meta: "MANUAL" },
  ];
}

export function isCustomFallback(stored: string | undefined, models: readonly CatalogModel[]): boolean {
  return Boolean(stored) && !models.some((m) => m.id === stored);
}

export function pickerValue(stored: string | undefined, models: readonly CatalogModel[], custom: boolean): string {
  if (custom || isCustomFallback(stored, models)) return CUSTOM_FALLBACK;
  return stored ?? "";
}

// The draft after choosing an option of one provider's fallback picker, and
// whether the provider is now in custom entry.
export function chooseFallback(draft: FlightRulesPolicy, provider: string, value: string): { draft: FlightRulesPolicy; custom: boolean } {
  const fallbacks = { ...draft.provider_fallback_models };
  if (value === CUSTOM_FALLBACK) return { draft: { ...draft, provider_fallback_models: fallbacks }, custom: true };
  if (value === "") delete fallbacks[provider];
  else fallbacks[provider] = value;
  return { draft: { ...draft, provider_fallback_models: fallbacks }, custom: false };
}

export function chooseMode(draft: FlightRulesPolicy, mode: FlightRuleMode): FlightRulesPolicy {
  return { ...draft, action_mode: mode, observe_override: mode === "observe" };
}

export const COPY_STEPS: readonly string[] = [
  "Observe test:",
  "1. Set a real enforced limit that would block a live proxied API request.",
  "2. Switch Flight Rules to OBSERVE.",
  "3. Send one live proxied request through Vexa.",
  "4. Confirm observe headers, counters, and a rule event.",
  "",
  "Block test:",
  "1. Keep the same active enforced limit.",
  "2. Switch Flight Rules to BLOCK.",
  "3. Send the same live proxied request.",
  "4. Confirm the normal enforced-limit 429 path wins.",
  "",
  "Reroute test:",
  "1. Switch Flight Rules to REROUTE.",
  "2. Configure a same-provider fallback model ID.",
  "3. Send a blocked live proxied request with a top-level JSON model field.",
  "4. Confirm the reroute source/target headers and counters.",
];
