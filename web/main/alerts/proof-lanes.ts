// What the page claims to have proven about alert delivery: four proof lanes
// (two local smokes, the Live spend warning, the providers) and the setup
// checklist. Configuration is not delivery, a pass from an earlier session
// is history only, and nothing synthetic promotes the Live lane.
import type { LiveWarningProofRecord } from "./alert-derivation";
import type { SmokeState } from "./smoke-runners";

export type LaneTone = "proven" | "pending" | "idle" | "attention" | "failed" | "quarantined";

export const LANE_TONES: Readonly<Record<LaneTone, string>> = Object.freeze({
  proven: "#6EE7B7",
  pending: "#67E8F9",
  idle: "#94A3B8",
  attention: "#FCD34D",
  failed: "#FCA5A5",
  quarantined: "#C4B5FD",
});

export interface ProofLane {
  key: "background_smoke" | "warning_loop" | "live_spend_warning" | "provider_delivery";
  lane: string;
  title: string;
  testHint: string;
  state: string;
  label: string;
  tone: string;
  detail: string;
}

type LaneState = Pick<ProofLane, "state" | "label" | "tone" | "detail">;

const lane = (state: string, label: string, tone: LaneTone, detail: string): LaneState => ({ state, label, tone: LANE_TONES[tone], detail });

type SmokeKind = "background_smoke" | "warning_loop";

const SMOKE_TEXTS: Record<SmokeKind, { off: string; proven: string; failed: string; notRun: string }> = {
  background_smoke: {
    off: "Background Monitoring is off, so nothing stays resident to deliver a background toast.",
    proven:
      "Desktop background smoke proven: a local [LOCAL SMOKE] toast posted while Vexa was hidden/resident this session. Local OS post only — not delivery or user-read proof, and never a Live warning.",
    failed: "Background smoke could not post",
    notRun: "No background smoke has run this session. A pass from a previous session is not carried forward as proof.",
  },
  warning_loop: {
    off: "Background Monitoring is off, so no resident warning loop exists to exercise.",
    proven:
      "Sandbox warning-loop mirror proven: a synthetic non-Live warning derived through Vexa's real warning path and posted while resident this session. Not Live warning proof, not delivery or user-read proof.",
    failed: "Warning-loop smoke could not post",
    notRun: "No warning-loop smoke has run this session. A pass from a previous session is not carried forward as proof.",
  },
};

export function smokeLaneState(kind: SmokeKind, desktopShell: boolean, backgroundMonitoring: boolean, smoke: SmokeState): LaneState {
  const texts = SMOKE_TEXTS[kind];
  if (!desktopShell)
    return lane("unavailable", "DESKTOP ONLY", "idle", "Requires the Vexa desktop shell. Browser runs cannot stay resident after the window closes.");
  if (!backgroundMonitoring) return lane("unarmed", "NOT ARMED", "idle", texts.off);
  if (smoke.phase === "pending") return lane("scheduled", "SCHEDULED", "pending", "Scheduled. Close the window now to exercise resident delivery.");
  if (smoke.phase === "settled" && smoke.result?.ok) return lane("proven_session", "PROVEN THIS SESSION", "proven", texts.proven);
  if (smoke.phase === "settled") {
    const why = smoke.result?.detail || smoke.result?.status || "unknown";
    return lane("failed", "FAILED", "failed", `${texts.failed}: ${why}`);
  }
  return lane("not_run", "NOT RUN THIS SESSION", "idle", texts.notRun);
}

export interface LiveLaneInput {
  record: LiveWarningProofRecord | null;
  sessionId: string;
  armed: boolean;
  lastRejection: { reason: string; timestamp: string } | null;
}

export function liveLaneState(input: LiveLaneInput): LaneState {
  const { record } = input;
  if (record && record.sessionId === input.sessionId) {
    const source = (record.hiddenResidentSource || "unknown").replace(/_/g, " ");
    return lane(
      "proven_session",
      "PROVEN THIS SESSION",
      "proven",
      `Live spend-triggered warning proven this session: a real Live warning crossed its threshold and posted locally while Vexa was hidden/resident (${source}). This is local OS post acceptance only — not provider delivery or user-read proof.`,
    );
  }
  if (record) {
    const from = record.timestamp ? ` from ${record.timestamp}` : "";
    return lane(
      "historical",
      "HISTORICAL · NOT THIS SESSION",
      "attention",
      `A prior Live warning proof record exists${from}, but it is not this session. Arm the lane and run a fresh real Live hidden/resident warning smoke for current-session proof.`,
    );
  }
  if (input.armed) {
    return lane(
      "armed_waiting",
      "ARMED · WAITING",
      "pending",
      "Waiting for a real Live warning threshold crossing while Vexa is hidden/resident. Synthetic smokes and provider readiness cannot prove Live.",
    );
  }
  if (input.lastRejection) {
    return lane(
      "not_proven",
      "NOT YET PROVEN",
      "attention",
      `Live spend-triggered warning not yet proven: ${input.lastRejection.reason} No synthetic smoke, demo state, or provider readiness can promote this rung.`,
    );
  }
  return lane(
    "not_proven",
    "NOT YET PROVEN",
    "attention",
    "Live spend-triggered warning not yet proven: no run has shown a real Live budget warning firing while the window was closed, and Live spend telemetry correctness is not established by the smokes above.",
  );
}

export interface ProviderPostureInput {
  posture: string;
  readyCount: number;
  blockedCount: number;
  enabledCount: number;
  configuredCount: number;
  detail?: string;
}

export function providerLaneState(posture: ProviderPostureInput | null): LaneState {
  if (!posture || posture.posture === "unknown") {
    return lane(
      "unknown",
      "UNKNOWN",
      "attention",
      posture?.detail || "Notification channel state is unavailable. Unknown is reported as unknown, never as ready.",
    );
  }
  if (posture.posture === "demo") {
    return lane("quarantined", "LIVE ONLY", "quarantined", "Showcase and Sandbox never send real outbound notifications. Provider truth applies to Live only.");
  }
  if (posture.posture === "paused") return lane("paused_master_off", "PAUSED · ALERTS OFF", "idle", posture.detail ?? "");
  if (posture.readyCount > 0) {
    const n = posture.readyCount;
    return lane(
      "ready_unproven",
      `${n} READY · DELIVERY NOT PROVEN`,
      "attention",
      `${n} channel${n === 1 ? "" : "s"} report ready to send, but that is configuration truth, not delivery truth: no end-to-end delivery or user-read proof exists.`,
    );
  }
  if (posture.blockedCount > 0 || posture.enabledCount > 0 || posture.configuredCount > 0)
    return lane("blocked", "NOT READY", "attention", posture.detail ?? "");
  return lane("not_configured", "NOT CONFIGURED", "idle", "No outbound provider channel (email / SMS / WhatsApp) is enabled. Nothing external is claimed.");
}

const LANES: Array<Pick<ProofLane, "key" | "lane" | "title" | "testHint">> = [
  { key: "background_smoke", lane: "LOCAL SMOKE", title: "Desktop background smoke", testHint: "Run “Test Background Alert” above, then close the window." },
  { key: "warning_loop", lane: "SANDBOX SMOKE", title: "Warning-loop mirror", testHint: "Run “Test Warning Loop” above, then close the window." },
  {
    key: "live_spend_warning",
    lane: "LIVE",
    title: "Spend-triggered warning while closed",
    testHint: "Arm Live proof, close Vexa to tray, then let a real Live spend warning cross a real threshold.",
  },
  {
    key: "provider_delivery",
    lane: "PROVIDERS",
    title: "Email / Telegram / webhook / SMS / WhatsApp delivery",
    testHint: "Channel readiness and diagnostics live in Warning Delivery Details below.",
  },
];

export interface ProofLanesInput {
  desktopShell: boolean;
  backgroundMonitoring: boolean;
  backgroundSmoke: SmokeState;
  warningLoop: SmokeState;
  live: LiveLaneInput;
  provider: ProviderPostureInput | null;
}

export function proofLanes(input: ProofLanesInput): ProofLane[] {
  const states: Record<ProofLane["key"], LaneState> = {
    background_smoke: smokeLaneState("background_smoke", input.desktopShell, input.backgroundMonitoring, input.backgroundSmoke),
    warning_loop: smokeLaneState("warning_loop", input.desktopShell, input.backgroundMonitoring, input.warningLoop),
    live_spend_warning: liveLaneState(input.live),
    provider_delivery: providerLaneState(input.provider),
  };
  return LANES.map((l) => ({ ...l, ...states[l.key] }));
}

// ---- setup checklist -------------------------------------------------------

export type ChecklistState = "done" | "pending" | "attention" | "info";

export const CHECKLIST_TONES: Readonly<Record<ChecklistState, string>> = Object.freeze({
  done: "#6EE7B7",
  pending: "#67E8F9",
  attention: "#FCD34D",
  info: "#94A3B8",
});

export interface ChecklistItem {
  key: string;
  title: string;
  state: ChecklistState;
  label: string;
  tone: string;
  detail: string;
}

export interface ExternalChannel {
  label: string;
  enabled: boolean;
  ready: boolean;
  severities: readonly string[];
}

// The outbound channels of the external item, with their setup hints.
export const EXTERNAL_SETUP_HINTS: ReadonlyArray<readonly [string, string, string]> = Object.freeze([
  ["email", "Email", "save an address and configure backend SMTP"],
  ["telegram", "Telegram", "set VEXA_TELEGRAM_BOT_TOKEN, then detect or enter a chat id"],
  ["pushover", "Pushover", "set VEXA_PUSHOVER_APP_TOKEN, then save your Pushover user key"],
  ["ntfy", "ntfy", "save a private/random topic and subscribe to it on your phone"],
  ["http_webhook", "Webhook", "save an endpoint URL your receiver answers with 2xx"],
  ["sms", "SMS", "save a number and configure backend Twilio SMS"],
  ["whatsapp", "WhatsApp", "save a recipient and configure backend Twilio WhatsApp"],
  ["slack", "Slack", "save a Slack incoming-webhook URL"],
  ["discord", "Discord", "save a Discord channel webhook URL"],
]);

export interface ChecklistInput {
  appMode: string;
  masterEnabled: boolean;
  desktopShell: boolean;
  backgroundMonitoring: boolean;
  // Keyed by channel key (email, telegram, ...).
  channels: Record<string, ExternalChannel>;
  liveLaneLabel: string;
  pushState: string;
  webPushEnabled: boolean;
  webPushSeverities: readonly string[];
}

const item = (key: string, title: string, state: ChecklistState, label: string, detail = ""): ChecklistItem => ({
  key,
  title,
  state,
  label,
  tone: CHECKLIST_TONES[state],
  detail,
});

export function setupChecklist(input: ChecklistInput): ChecklistItem[] {
  const items: ChecklistItem[] = [];
  items.push(
    input.masterEnabled
      ? item("master", "Master alerts", "done", "ARMED", "Outbound alerting is on.")
      : item("master", "Master alerts", "attention", "OFF", "Alerts are off — nothing sends on any channel until the master switch is armed."),
  );
  if (!input.desktopShell) items.push(item("native", "Native desktop alerts", "attention", "DESKTOP ONLY"));
  else if (input.backgroundMonitoring) items.push(item("native", "Native desktop alerts", "done", "RESIDENT"));
  else
    items.push(
      item(
        "native",
        "Native desktop alerts",
        "pending",
        "NOT ARMED",
        "Turn on Background Monitoring so alerts can post while Vexa is hidden or closed to tray.",
      ),
    );

  const known = EXTERNAL_SETUP_HINTS.map(([key, label, hint]) => ({ key, label, hint, channel: input.channels[key] }));
  const ready = known.filter((c) => c.channel?.enabled && c.channel.ready);
  if (ready.length > 0) {
    items.push(
      item(
        "external",
        "External destinations",
        "done",
        `${ready.length} READY`,
        `${ready.map((c) => c.label).join(", ")} configured and enabled. Readiness is configuration truth only — delivery is proven per send, never assumed.`,
      ),
    );
  } else {
    // The hints that matter are those of channels the user switched on but that cannot send.
    const hints = known.filter((c) => c.channel?.enabled && !c.channel.ready).map((c) => `${c.label}: ${c.hint}`);
    items.push(
      item(
        "external",
        "External destinations",
        "attention",
        "NONE READY",
        hints.length > 0
          ? `No external destination can send yet. ${hints.join(" · ")}`
          : "No external destination is enabled — alerts stay on this device only.",
      ),
    );
  }

  const enabled = known.filter((c) => c.channel?.enabled);
  const unrouted = enabled.filter((c) => (c.channel?.severities.length ?? 0) === 0);
  if (enabled.length === 0) items.push(item("routes", "Alert routing", "pending", "NO DESTINATIONS"));
  else if (unrouted.length > 0) {
    items.push(
      item(
        "routes",
        "Alert routing",
        "attention",
        "UNROUTED",
        `${unrouted.map((c) => c.label).join(", ")}${unrouted.length === 1 ? " has" : " have"} no categories selected and will receive nothing.`,
      ),
    );
  } else items.push(item("routes", "Alert routing", "done", "ROUTED"));

  if (input.liveLaneLabel === "PROVEN THIS SESSION") items.push(item("live_proof", "Live warning proof", "done", "PROVEN THIS SESSION"));
  else if (input.liveLaneLabel === "ARMED · WAITING") items.push(item("live_proof", "Live warning proof", "pending", "ARMED · WAITING"));
  else items.push(item("live_proof", "Live warning proof", "attention", "NOT YET PROVEN"));

  switch (input.pushState) {
    case "unsupported_runtime":
      items.push(item("push", "Web Push", "info", input.desktopShell ? "NATIVE ALERTS" : "NOT AVAILABLE HERE"));
      break;
    case "not_configured":
      items.push(item("push", "Web Push", "attention", "BACKEND SETUP"));
      break;
    case "permission_denied":
      items.push(item("push", "Web Push", "attention", "PERMISSION BLOCKED"));
      break;
    case "permission_needed":
      items.push(item("push", "Web Push", "pending", "NOT SUBSCRIBED"));
      break;
    default:
      items.push(
        input.webPushEnabled && input.webPushSeverities.length === 0
          ? item("push", "Web Push", "attention", "SUBSCRIBED · UNROUTED")
          : item("push", "Web Push", "done", "SUBSCRIBED"),
      );
  }

  const mode = input.appMode === "showcase" || input.appMode === "sandbox" ? input.appMode : "live";
  items.push(
    item(
      "quarantine",
      "Mode quarantine",
      "info",
      mode === "live" ? "LIVE MODE" : `${mode.toUpperCase()} MODE`,
      "Showcase and Sandbox never send real outbound notifications. Only Live dispatches to providers.",
    ),
  );
  return items;
}
