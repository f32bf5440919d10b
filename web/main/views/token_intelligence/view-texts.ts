// The fixed words of the Token Intelligence view for each app mode: its
// chip, subtitle, description, empty state, plan card subtitle, the live API
// panel's subtitle by capture method, and the badge key.
export const MODE_CHIP: Record<string, [string, string]> = { live: ["LIVE", "#34D399"], showcase: ["SHOWCASE", "#A78BFA"], sandbox: ["SANDBOX", "#FBBF24"] };
export const SUBTITLE: Record<string, string> = {
  live: "LIVE RUNWAY · CONFIDENCE-AWARE · NO LEGACY FALLBACKS",
  showcase: "SHOWCASE RUNWAY · DEMO ◆ · READ-ONLY PLANS",
  sandbox: "SANDBOX RUNWAY · DEMO ◆ · LOCAL CONFIG ONLY",
};
export const DESCRIPTION: Record<string, string> = {
  live: "Provider-by-provider runway and depletion view. API and Zodovira stay separate, and every forecast carries a confidence tier instead of fake precision.",
  showcase:
    "Provider-by-provider demo runway view. Demo API and demo Zodovira stay separate, and confidence still reflects forecast quality rather than certainty theater.",
  sandbox:
    "Provider-by-provider sandbox runway view. Local sandbox plan state stays separate from live, and forecasts remain confidence-aware instead of fabricated.",
};
export const EMPTY_TITLE: Record<string, string> = {
  live: "NO LIVE TOKEN INTELLIGENCE YET",
  showcase: "NO SHOWCASE TOKEN INTELLIGENCE YET",
  sandbox: "SANDBOX STARTS EMPTY",
};
export const EMPTY_TEXT: Record<string, string> = {
  live: "Token Intelligence now waits for real live telemetry and real configured plans. There are no fake fallback runway numbers on this page anymore.",
  showcase:
    "Showcase token intelligence now runs from demo telemetry only. Providers without demo plan context stay in honest configure-plan or no-telemetry states instead of borrowing live data.",
  sandbox:
    "Sandbox token intelligence uses sandbox-only demo telemetry and local plan state. Configure a sandbox plan or simulate activity to activate runway forecasting.",
};
export const PLAN_SUBTITLE: Record<string, string> = {
  live: "User-configured balance and reset data. No fake prompt-equivalent values are shown.",
  showcase: "Read-only showcase demo plan context. No fake prompt-equivalent values are shown.",
  sandbox: "Sandbox-local plan and reset state only. No fake prompt-equivalent values are shown.",
};
export const LIVE_API_SUBTITLE: Record<string, string> = {
  api_proxy: "Live API telemetry from proxy-captured requests routed through Vexa",
  api_polling: "Live API telemetry from provider-polled admin usage",
  api_assistant: "Live API telemetry from successful Vexa Assistant cloud requests",
  api_mixed: "Live API telemetry intentionally mixing proxy requests, admin polling, and successful Vexa Assistant cloud requests",
  api_legacy: "Live API telemetry from legacy rows without precise capture-method tags",
};
export const BADGE_KEY_LIVE =
  "API = verified gateway telemetry (proxy capture, admin polling, or an intentional mix — each panel discloses which). DOM = estimated browser usage from tracked Zodovira sessions. CONF = forecast quality from freshness, burn stability, sample depth, and plan completeness. API and DOM are never merged.";
export const BADGE_KEY_DEMO =
  "DEMO badges mark mode-local demo telemetry only. API and DOM still stay separate. CONF = forecast quality from the same freshness, stability, and plan-context checks.";
