// The demo figures a question in a demo mode is asked about. The demo modes
// are played by the pages' demo engine and the service stores none of their
// figures, so the question carries the ones the window shows: the records of
// statistics, burn and limits the main window renders from, cut to what the
// assistant's packet reads (the whole burn record is larger than a packet
// the service accepts).
import { isObject, type Json } from "./json";

const STATS_KEYS = [
  "total_cost",
  "total_requests",
  "total_tokens",
  "cost_partial",
  "tokens_partial",
  "unknown_cost_requests",
  "last_activity",
  "providers",
  "vexa_budget_cycle",
];
const BURN_KEYS = [
  "total_cost_burn_rate_usd_per_min",
  "cost_burn_rate_window_seconds",
  "cost_burn_rates_usd_per_min",
  "total_burn_velocity",
  "defcon",
  "window_minutes",
  "rpm",
  "tpm",
];
const SETTINGS_KEYS = [
  "enforced_limits_v1",
  "budget_enforcement_enabled",
  "budget_limit",
  "warning_limit",
  "kill_switch_active",
  "provider_killswitches",
  "model_killswitches",
  "project_killswitches",
];

function picked(from: unknown, keys: readonly string[]): Json | null {
  if (!isObject(from)) return null;
  const out: Json = {};
  for (const k of keys) if (k in from) out[k] = from[k];
  return Object.keys(out).length > 0 ? out : null;
}

export interface ShownFigures {
  stats: unknown;
  burn: unknown;
  settings: unknown;
}

// Null in live mode, where the service grounds on its own records.
export function demoSnapshot(mode: string, shown: ShownFigures): Json | null {
  if (mode !== "showcase" && mode !== "sandbox") return null;
  const packet: Json = {};
  const parts: [string, unknown, readonly string[]][] = [
    ["stats", shown.stats, STATS_KEYS],
    ["burn", shown.burn, BURN_KEYS],
    ["settings", shown.settings, SETTINGS_KEYS],
  ];
  for (const [key, from, keys] of parts) {
    const part = picked(from, keys);
    if (part) packet[key] = part;
  }
  return packet;
}
