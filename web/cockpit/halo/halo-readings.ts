// What each HALO gauge option reads from the cockpit record: a gate first
// (sync, enforcement, project evidence), then the armed value. Pure; a gauge
// without evidence says so and never draws a zero.
import { objectOrNull, numberOr } from "../../runtime/json";
import { buildContextGaugeReading, percentOfRatio, trackedPage } from "../../modules/ghost-surface-state/index";
import { formatUsd, percentUsedText, shareUsed, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { haloOptionMeta, type HaloOption } from "./halo-options";

export type GaugeKind = "armed" | "standby" | "offline" | "connecting" | "unavailable" | "sim";

export interface GaugeReading {
  kind: GaugeKind;
  ratio: number | null;
  display: string;
  subLabel: string;
  tone: string;
  available: boolean;
  dimmed: boolean;
  title: string;
}

export interface HaloInput {
  live: boolean;
  isLive: boolean;
  syncError: string | null;
  lastSyncMs: number;
  budgetEnforcementEnabled: boolean;
  budgetLimit: number;
  budgetSpend: number | null;
  budgetSpendPartial: boolean;
  defconLevel: number | null;
  projectSpend: number | null;
  projectSpendAvailable: boolean;
  contextGauge: unknown;
  frontierContextPressure: unknown;
}

function gate(kind: GaugeKind, display: string, subLabel: string, tone: string, title: string): GaugeReading {
  return { kind, ratio: null, display, subLabel, tone, available: false, dimmed: true, title };
}

function armed(ratio: number, display: string, subLabel: string, tone: string, title: string, dimmed = false): GaugeReading {
  return { kind: "armed", ratio: Math.min(1, Math.max(0, ratio)), display, subLabel, tone, available: true, dimmed, title };
}

const UNAVAILABLE_TONE = "rgba(255,255,255,0.4)";

function syncGate(input: HaloInput): GaugeReading | null {
  if (!input.live) return null;
  if (input.syncError) {
    return gate("offline", "OFFLINE", "BACKEND UNREACHABLE", "#FCA5A5", "The Vexa backend is unreachable; live telemetry cannot be verified.");
  }
  if (!input.isLive && input.lastSyncMs > 0) {
    return gate("offline", "OFFLINE", "BACKEND UNREACHABLE", "#FCA5A5", "A telemetry poll completed but the core backend endpoints were unreachable.");
  }
  if (!input.isLive) return gate("connecting", "SYNC", "CONNECTING", "rgba(255,255,255,0.35)", "Waiting for the first live telemetry poll to complete.");
  return null;
}

function budgetGate(input: HaloInput): GaugeReading | null {
  const sync = syncGate(input);
  if (sync) return sync;
  if (!input.budgetEnforcementEnabled) {
    return gate("standby", "STANDBY", "ENFORCEMENT OFF", "#93C5FD", "Budget enforcement is disabled in settings; there is no armed budget to track.");
  }
  if (!(input.budgetLimit > 0)) {
    return gate("standby", "STANDBY", "NO LIMIT", "#93C5FD", "Budget enforcement is on but no positive budget limit is configured.");
  }
  return null;
}

export function pressureColour(ratio: number): string {
  if (ratio >= 1) return "#F87171";
  if (ratio >= 0.8) return "#FCD34D";
  if (ratio >= 0.5) return "#FBBF24";
  return "#6EE7B7";
}

export function remainingColour(ratio: number): string {
  if (ratio >= 1) return "#F87171";
  if (ratio >= 0.8) return "#FCD34D";
  return "#6EE7B7";
}

function globalReading(option: "budgetPressure" | "budgetRemaining" | "budgetUsed", input: HaloInput): GaugeReading {
  const blocked = budgetGate(input);
  if (blocked) return blocked;
  const spend: SpendAmount = { amount: input.budgetSpend, partial: input.budgetSpendPartial };
  const ratio = shareUsed(spend, input.budgetLimit);
  if (spend.amount === null || ratio === null) {
    return gate("unavailable", "—", "SPEND UNKNOWN", UNAVAILABLE_TONE, "This month's spend is unknown, so budget use cannot be shown.");
  }
  const partial = spend.partial;
  if (option === "budgetPressure") {
    return armed(
      ratio,
      percentUsedText(spend, input.budgetLimit),
      "",
      pressureColour(ratio),
      partial
        ? "This month's spend is a known floor (some costs are unknown), so budget use is at least this share."
        : "This month's spend as a share of the enforced monthly budget limit.",
    );
  }
  if (option === "budgetRemaining") {
    return armed(
      ratio,
      formatUsd(Math.max(input.budgetLimit - spend.amount, 0)),
      "REMAINING",
      remainingColour(ratio),
      partial
        ? "Monthly budget remaining is at most this: some of this month's costs are unknown."
        : "Monthly budget remaining before the enforced limit is reached.",
    );
  }
  return armed(
    ratio,
    formatUsd(spend.amount),
    "USED",
    pressureColour(ratio),
    partial ? "This month's spend is at least this: some costs are unknown." : "This month's spend against the enforced monthly budget limit.",
  );
}

function projectReading(option: "projectPressure" | "projectRemaining" | "projectSpend", input: HaloInput): GaugeReading {
  const blocked = budgetGate(input);
  if (blocked) return blocked;
  if (!input.projectSpendAvailable || input.projectSpend === null) {
    return gate("unavailable", "—", "NO PROJECT DATA", UNAVAILABLE_TONE, "No spend evidence exists for the selected project scope.");
  }
  const spend = input.projectSpend;
  const ratio = Math.min(spend / input.budgetLimit, 1);
  if (option === "projectPressure") {
    return armed(ratio, `${(ratio * 100).toFixed(1)}%`, "", pressureColour(ratio), "Selected project spend as a share of the enforced budget limit.");
  }
  if (option === "projectRemaining") {
    return armed(
      ratio,
      formatUsd(Math.max(input.budgetLimit - spend, 0)),
      "REMAINING",
      remainingColour(ratio),
      "Budget remaining for the selected project scope.",
    );
  }
  return armed(ratio, formatUsd(spend), "SPENT", pressureColour(ratio), "Spend recorded for the selected project scope.");
}

const SHORT_STATE: Record<string, string> = { HANDOFF_NOW: "NOW", HANDOFF_SOON: "SOON", WATCH: "WATCH", OK: "OK" };
const STATE_TONE: Record<string, string> = { HANDOFF_NOW: "#F87171", HANDOFF_SOON: "#FBBF24", WATCH: "#FBBF24", OK: "#6EE7B7" };

function contextReading(input: HaloInput): GaugeReading {
  if (!input.live) {
    return gate("sim", "SIM", "LIVE ONLY", "rgba(196,181,253,0.88)", "Context pressure is source-native Zodovira/DOM data and is only shown in Live mode.");
  }
  const sync = syncGate(input);
  if (sync) return sync;
  const gauge = objectOrNull(input.contextGauge);
  const page = objectOrNull(gauge?.monitored_page);
  const pressure = objectOrNull(input.frontierContextPressure);
  if (!page && !pressure) {
    return gate("unavailable", "—", "NO CONTEXT SIGNAL", UNAVAILABLE_TONE, "No Zodovira context pressure or backend monitored-page snapshot is available.");
  }
  const reading = buildContextGaugeReading({ pressure, tracking: gauge });
  if (reading.ratio === null || reading.state === "UNKNOWN") {
    return gate("unavailable", "—", "NO CONTEXT SIGNAL", UNAVAILABLE_TONE, "Context evidence exists but does not support a truthful fill ratio.");
  }
  const ratio = Math.min(1, Math.max(0, reading.ratio));
  const stale = trackedPage(gauge)?.stale === true;
  const sub = `${SHORT_STATE[reading.state] ?? "UNK"}${stale ? " · STALE" : ""}`;
  const tone = reading.dimmed ? "#94A3B8" : (STATE_TONE[reading.state] ?? "#94A3B8");
  return armed(ratio, `${percentOfRatio(ratio)}%`, sub, tone, `Source-native Zodovira/DOM context pressure. State ${reading.state}.`, reading.dimmed);
}

const DEFCON_LEVELS: Record<number, [string, string]> = {
  1: ["CRITICAL", "#F87171"],
  2: ["ELEVATED", "#F97316"],
  3: ["GUARDED", "#FBBF24"],
  4: ["COOL", "#93C5FD"],
  5: ["BASELINE", "#94A3B8"],
};

function defconReading(input: HaloInput): GaugeReading {
  const sync = syncGate(input);
  if (sync) return sync;
  const raw = numberOr(input.defconLevel, 5);
  const level = Math.min(5, Math.max(1, Math.round(raw)));
  const [sub, tone] = DEFCON_LEVELS[level];
  return armed((5 - level) / 4, `D${level}`, sub, tone, "Burn posture level (D1 critical … D5 baseline).");
}

export function haloGaugeReading(option: HaloOption, input: HaloInput): GaugeReading {
  switch (option) {
    case "budgetPressure":
    case "budgetRemaining":
    case "budgetUsed":
      return globalReading(option, input);
    case "projectPressure":
    case "projectRemaining":
    case "projectSpend":
      return projectReading(option, input);
    case "contextPressure":
      return contextReading(input);
    case "defcon":
      return defconReading(input);
  }
}

export function shortLabelOf(option: HaloOption): string {
  return haloOptionMeta(option).short;
}
