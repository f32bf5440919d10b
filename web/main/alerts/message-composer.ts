// Every alert's wording: one composer for in-app previews, desktop toasts and
// provider messages, and the sample "vexa.alert" payload built from it. What
// a message may carry is decided by the content toggles, never by free text.
import type { NotificationContentPrefs } from "./notification-prefs";
import { nonNegativeOrNull } from "../../runtime/json";

export type AlertEvent = "warning" | "limit" | "kill" | "background_smoke" | "sandbox_loop" | "provider_test";

const TEMPLATES: Readonly<Record<AlertEvent, { title: string; shortBody: string }>> = Object.freeze({
  warning: { title: "Vexa: spend warning", shortBody: "API spend crossed your warning threshold this cycle." },
  limit: { title: "Vexa: limit reached", shortBody: "Spend reached your enforced limit. Enforcement is active." },
  kill: { title: "Vexa: enforcement active", shortBody: "Kill switch is active — API calls are blocked." },
  background_smoke: { title: "Vexa test: background alert", shortBody: "Test alert while Vexa was hidden. Local device proof only." },
  sandbox_loop: { title: "Vexa test: warning loop (sandbox)", shortBody: "Sandbox warning-loop test fired. Not live truth." },
  provider_test: {
    title: "Vexa test: channel",
    shortBody: "Test message from Vexa. Provider accepted — delivery not proven until you see this.",
  },
});

export const LINK_HINT = "Open Vexa → Alerts for delivery truth and controls.";

export interface MessageContext {
  spendUsd?: number | null;
  spendPartial?: boolean;
  thresholdUsd?: number | null;
  limitUsd?: number | null;
  scopeLabel?: string | null;
  resetLabel?: string | null;
}

export interface ComposedMessage {
  event: AlertEvent;
  title: string;
  shortBody: string;
  richLines: string[];
  richBody: string;
}

function eventOf(event: string): AlertEvent {
  return Object.prototype.hasOwnProperty.call(TEMPLATES, event) ? (event as AlertEvent) : "warning";
}

function modeOf(appMode: string): string {
  const mode = String(appMode ?? "")
    .trim()
    .toLowerCase();
  return mode === "" ? "live" : mode;
}

const money = (value: number) => `$${value.toFixed(2)}`;

// The reference a spend is compared with: the limit once enforcement acts.
function referenceOf(event: AlertEvent, context: MessageContext): number | null {
  return nonNegativeOrNull(event === "limit" || event === "kill" ? context.limitUsd : context.thresholdUsd);
}

export function composeMessage(event: string, appMode: string, content: NotificationContentPrefs, context: MessageContext = {}): ComposedMessage {
  const kind = eventOf(event);
  const template = TEMPLATES[kind];
  const mode = modeOf(appMode);
  let title = template.title;
  const richLines = [template.shortBody];
  if (mode !== "live") {
    const label = `${mode.toUpperCase()} DEMO`;
    title = `[${label}] ${title}`;
    richLines.push(`Mode: ${label} — synthetic data, never live truth.`);
  }
  const spend = nonNegativeOrNull(context.spendUsd);
  if (!content.privacy_mode && content.include_amount && spend !== null) {
    const spendText = `${context.spendPartial ? "≥" : ""}${money(spend)}`;
    const reference = referenceOf(kind, context);
    richLines.push(
      reference === null
        ? `Measured spend ${spendText}.`
        : `Measured spend ${spendText} vs ${kind === "warning" ? "warning threshold" : "enforced limit"} ${money(reference)}.`,
    );
  }
  if (!content.privacy_mode && content.include_scope && context.scopeLabel) richLines.push(`Scope: ${context.scopeLabel}.`);
  if (content.include_reset && context.resetLabel) richLines.push(`Cycle resets ${context.resetLabel}.`);
  if (content.include_link) richLines.push(LINK_HINT);
  return { event: kind, title, shortBody: template.shortBody, richLines, richBody: richLines.join("\n") };
}

const EVENT_TYPES: Partial<Record<AlertEvent, string>> = { warning: "global_budget_warning", kill: "global_kill_switch_engaged" };
const SEVERITIES: Partial<Record<AlertEvent, string>> = { warning: "warning", kill: "enforcement" };

export function samplePushPayload(event: string, appMode: string, content: NotificationContentPrefs, context: MessageContext = {}): Record<string, unknown> {
  const message = composeMessage(event, appMode, content, context);
  const kind = message.event;
  const payload: Record<string, unknown> = {
    schema: "vexa.alert",
    version: 1,
    event_key: `sample-${kind}`,
    event_type: EVENT_TYPES[kind] ?? "global_budget_limit_reached",
    severity: SEVERITIES[kind] ?? "limit",
    mode: modeOf(appMode),
    title: message.title,
    message: message.shortBody,
    occurred_at: "2026-01-01T00:00:00",
  };
  if (!content.privacy_mode && content.include_amount) {
    const spend = nonNegativeOrNull(context.spendUsd);
    if (spend !== null) payload.spend_usd = spend;
    const reference = nonNegativeOrNull(kind === "warning" ? context.thresholdUsd : context.limitUsd);
    if (reference !== null) payload[kind === "warning" ? "threshold_usd" : "limit_usd"] = reference;
  }
  if (!content.privacy_mode && content.include_scope && context.scopeLabel) payload.scope = context.scopeLabel;
  if (content.include_reset && context.resetLabel) payload.projected_reset = context.resetLabel;
  if (content.include_link) payload.link_hint = LINK_HINT;
  return payload;
}
