// When a firing budget alert or an engaged kill switch is handed to the
// service for delivery, and with what. The key names the alert and the
// destinations it goes to, so re-rendering never resends while a changed
// destination does; the service dedupes again per channel within the cooldown.
import type { ComposedMessage } from "./message-composer";
import type { WarningNotificationSettings } from "./notification-prefs";
import { isFiniteNumber } from "../../runtime/json";

export interface DispatchPlan {
  key: string;
  body: Record<string, unknown>;
  failureText: string;
}

const BUDGET_CHANNELS = ["email", "sms", "whatsapp", "telegram", "http_webhook", "pushover", "ntfy"] as const;
const KILL_CHANNELS = ["email", "sms", "whatsapp", "telegram", "http_webhook"] as const;

// The enabled channels with a saved destination, and their sorted pairs.
function targets(prefs: WarningNotificationSettings, channels: readonly string[]): { names: string[]; pairs: string } {
  const found: Array<[string, string]> = [];
  for (const c of channels) {
    const entry = prefs.channels[c];
    const destination = (entry?.recipient ?? "").trim();
    if (entry?.enabled === true && destination !== "") found.push([c, c === "sms" ? destination : destination.toLowerCase()]);
  }
  return {
    names: found.map(([c]) => c),
    pairs: found
      .map(([c, d]) => `${c}:${d}`)
      .sort()
      .join("|"),
  };
}

const twoDecimals = (value: number | null | undefined): number | null => (isFiniteNumber(value) ? Math.round(value * 100) / 100 : null);

export interface BudgetDispatchInput {
  appMode: string;
  prefs: WarningNotificationSettings;
  alert: { level: string; title: string; message: string } | null;
  enforcedLimit: number;
  enforcedWarning: number;
  spendUsd: number | null;
  spendPartial: boolean;
}

export function budgetDispatchPlan(input: BudgetDispatchInput): DispatchPlan | null {
  const { alert, prefs } = input;
  if (input.appMode !== "live" || prefs.master_enabled !== true || !alert) return null;
  if (alert.level !== "warning" && alert.level !== "limit") return null;
  const { names, pairs } = targets(prefs, BUDGET_CHANNELS);
  if (names.length === 0) return null;
  const level = alert.level;
  const alertKey = `${input.appMode}:${level}:${input.enforcedLimit}:${input.enforcedWarning}`;
  return {
    key: `${alertKey}:${pairs}`,
    failureText: "Notification dispatch failed",
    body: {
      mode: "live",
      event_key: `${alertKey}:notifications`,
      event_type: level === "limit" ? "global_budget_limit_reached" : "global_budget_warning",
      severity: level,
      title: alert.title,
      message: alert.message,
      source_class: "api_verified",
      metric_scope: "global_budget",
      channels: names,
      cooldown_minutes: level === "limit" ? 120 : 360,
      metadata: {
        spend_usd: twoDecimals(input.spendUsd),
        spend_partial: input.spendPartial,
        budget_limit_usd: input.enforcedLimit,
        warning_limit_usd: twoDecimals(input.enforcedWarning),
      },
    },
  };
}

export interface KillDispatchInput {
  appMode: string;
  prefs: WarningNotificationSettings;
  killSwitchActive: boolean;
  message: ComposedMessage;
}

export function killDispatchPlan(input: KillDispatchInput): DispatchPlan | null {
  if (!input.killSwitchActive || input.appMode !== "live" || input.prefs.master_enabled !== true) return null;
  const { names, pairs } = targets(input.prefs, KILL_CHANNELS);
  if (names.length === 0) return null;
  return {
    key: `${input.appMode}:kill_switch:${pairs}`,
    failureText: "Kill-switch notification dispatch failed",
    body: {
      mode: "live",
      event_key: "live:kill_switch_engaged:notifications",
      event_type: "global_kill_switch_engaged",
      severity: "enforcement",
      title: input.message.title,
      message: input.message.richBody || input.message.shortBody,
      source_class: "protective_control",
      metric_scope: "protective_control",
      channels: names,
      cooldown_minutes: 120,
    },
  };
}

// Remembers which dispatch keys are in flight or settled, so each is sent once.
export interface DispatchLedger {
  claim(key: string): boolean;
  settle(key: string, ok: boolean): void;
  reset(): void;
}

export function dispatchLedger(): DispatchLedger {
  const inFlight = new Set<string>();
  const settled = new Set<string>();
  return {
    claim(key) {
      if (inFlight.has(key) || settled.has(key)) return false;
      inFlight.add(key);
      return true;
    },
    settle(key, ok) {
      inFlight.delete(key);
      if (ok) settled.add(key);
    },
    reset() {
      inFlight.clear();
      settled.clear();
    },
  };
}
