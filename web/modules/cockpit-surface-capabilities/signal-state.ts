// The signal overlay of a cockpit surface: API and Zodovira glows, the alert
// overlay, the notification layer, the DEFCON rail and the driver light.
// Pure: the surfaces draw what this returns.
import { numericOrNull } from "../../runtime/json";
import type { ActiveModel } from "../useCockpitProjectScope/index";
import type { BudgetAlert, DeliveryPostureSummary } from "../useCockpitProjectScope/index";

export interface SignalPalette {
  accent: string;
  aura: string;
  line: string;
  glow: string;
}

function hexRgb(hex: string): [number, number, number] {
  const n = Number.parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function paletteOf(accent: string): SignalPalette {
  const [r, g, b] = hexRgb(accent);
  const at = (a: number) => `rgba(${r},${g},${b},${a})`;
  return { accent, aura: at(0.22), line: at(0.62), glow: at(0.34) };
}

export const SIGNAL_ACCENTS = Object.freeze({
  api: "#34D399",
  frontier: "#67E8F9",
  warning: "#F59E0B",
  critical: "#F87171",
  notificationIdle: "#A5B4FC",
  notificationCooling: "#FCD34D",
});

export const PROVIDER_SIGNALS: Readonly<Record<string, { accent: string; name: string }>> = Object.freeze({
  openai: { accent: "#34D399", name: "OpenAI" },
  anthropic: { accent: "#FB923C", name: "Anthropic" },
  google: { accent: "#60A5FA", name: "Google" },
  xai: { accent: "#F472B6", name: "xAI" },
  mistral: { accent: "#A78BFA", name: "Mistral" },
  cohere: { accent: "#FBBF24", name: "Cohere" },
  meta: { accent: "#22D3EE", name: "Meta" },
  deepseek: { accent: "#A3E635", name: "DeepSeek" },
});

export interface DefconStyle {
  level: number;
  accent: string;
  weight: number;
  railHeight: number;
  railOpacity: number;
  crownOpacity: number;
  frameOpacity: number;
  pulse: boolean;
  detail: string;
}

const DEFCON_ROWS: [string, number, number, number, number, number, boolean, string][] = [
  ["#F87171", 1, 3, 1, 0.84, 0.42, true, "critical posture crown"],
  ["#FB923C", 0.82, 3, 0.94, 0.68, 0.32, true, "high-pressure posture crown"],
  ["#FBBF24", 0.62, 2, 0.86, 0.48, 0.22, false, "elevated posture rail"],
  ["#93C5FD", 0.28, 1, 0.48, 0.16, 0.12, false, "guarded posture rail"],
  ["#94A3B8", 0.14, 1, 0.28, 0.08, 0.06, false, "baseline posture rail"],
];

export const DEFCON_STYLES: readonly DefconStyle[] = Object.freeze(
  DEFCON_ROWS.map(([accent, weight, railHeight, railOpacity, crownOpacity, frameOpacity, pulse, detail], i) => ({
    level: i + 1,
    accent,
    weight,
    railHeight,
    railOpacity,
    crownOpacity,
    frameOpacity,
    pulse,
    detail,
  })),
);

export const DEFCON_BADGES: readonly { label: string; color: string; pulse: boolean }[] = Object.freeze([
  { label: "CRITICAL", color: "#F87171", pulse: true },
  { label: "ELEVATED", color: "#F97316", pulse: true },
  { label: "GUARDED", color: "#FBBF24", pulse: false },
  { label: "COOL", color: "#93C5FD", pulse: false },
  { label: "BASELINE", color: "#94A3B8", pulse: false },
]);

// A level from anything: numbers and numeric text, rounded and clamped to
// 1..5; absent or unreadable is the baseline 5.
export function defconLevelOf(value: unknown): number {
  const n = numericOrNull(value);
  if (n === null) return 5;
  return Math.min(5, Math.max(1, Math.round(n)));
}

export interface SignalSwitches {
  enableSignalGlow?: boolean;
  enableNotificationSignal?: boolean;
  enablePingLight?: boolean;
  splitSignalSources?: boolean;
}

export interface SignalInputs {
  appMode?: string;
  live?: boolean;
  currentModel?: ActiveModel | null;
  apiModel?: ActiveModel | null;
  frontierModel?: ActiveModel | null;
  frontierStatusLabel?: string | null;
  budgetAlert?: Pick<BudgetAlert, "level"> | null;
  killSwitchActive?: boolean;
  defconLevel?: unknown;
  notificationSummary?: Pick<DeliveryPostureSummary, "detail" | "counts"> | null;
  switches?: SignalSwitches;
}

export interface SignalLayer {
  visible: boolean;
  weight: number;
  label: string;
  palette: SignalPalette;
}

export type DriverState = "active" | "idle" | "detecting" | "ready";

export interface SignalDriver {
  visible: boolean;
  source: "api" | "frontier" | null;
  provider: string | null;
  state: DriverState;
  eventKey: string;
  pingEligible: boolean;
  label: string;
  palette: SignalPalette;
}

export interface SignalState {
  live: boolean;
  dominantSource: "api" | "frontier" | null;
  api: SignalLayer;
  frontier: SignalLayer;
  alert: SignalLayer & { level: "critical" | "warning" | null };
  notification: SignalLayer;
  defcon: SignalLayer & { level: number; railVisible: boolean; style: DefconStyle };
  driver: SignalDriver;
}

function providerKey(model: ActiveModel | null | undefined): string | null {
  const p = (model?.provider ?? "").trim().toLowerCase();
  return p === "" ? null : p;
}

function providerName(key: string | null): string {
  if (key === null) return "";
  return PROVIDER_SIGNALS[key]?.name ?? key[0].toUpperCase() + key.slice(1);
}

function providerPalette(key: string | null, fallback: string): SignalPalette {
  return paletteOf((key && PROVIDER_SIGNALS[key]?.accent) || fallback);
}

export function signalState(input: SignalInputs): SignalState {
  const sw = input.switches ?? {};
  const glows = sw.enableSignalGlow !== false;
  const notifyOn = sw.enableNotificationSignal !== false;
  const pingOn = sw.enablePingLight !== false;
  const split = sw.splitSignalSources !== false;
  const live = input.live ?? (input.appMode ?? "live") === "live";

  const apiActive = input.apiModel?.status === "active";
  const frontierActive = live && input.frontierModel?.status === "active";
  const frontierDetecting = live && input.frontierModel?.status === "detecting";
  const status = (input.frontierStatusLabel ?? "").toUpperCase();
  const frontierReady =
    live && !frontierActive && !frontierDetecting && (status.includes("CONNECTED") || status.includes("ACTIVE")) && !status.includes("DISCONNECTED");

  const current = input.currentModel;
  const dominant: "api" | "frontier" | null =
    current?.status === "active" && (current.source === "api" || current.source === "frontier")
      ? current.source
      : apiActive
        ? "api"
        : frontierActive
          ? "frontier"
          : null;
  const driverSource: "api" | "frontier" | null = dominant ?? (frontierDetecting || frontierReady ? "frontier" : null);

  const apiProvider = providerKey(input.apiModel);
  const frontierProvider = providerKey(input.frontierModel);
  const apiVisible = glows && (split ? apiActive : dominant === "api" || (dominant === null && apiActive));
  const frontierVisible =
    glows &&
    (split ? frontierActive || frontierDetecting || frontierReady : dominant === "frontier" || (dominant === null && (frontierActive || frontierDetecting)));
  const frontierWeight = frontierActive ? (dominant === "frontier" ? 1 : 0.72) : frontierDetecting ? 0.58 : frontierReady ? 0.42 : 0;

  const level = defconLevelOf(input.defconLevel);
  const alertLevel = input.budgetAlert?.level;
  let alert: SignalState["alert"];
  if (input.killSwitchActive || alertLevel === "limit" || level <= 2) {
    const label = input.killSwitchActive ? "Kill switch active" : alertLevel === "limit" ? "Budget limit reached" : "Critical DEFCON posture";
    alert = { visible: glows, weight: 1, label, palette: paletteOf(SIGNAL_ACCENTS.critical), level: "critical" };
  } else if (alertLevel === "warning" || level === 3) {
    const label = alertLevel === "warning" ? "Budget warning active" : "Elevated DEFCON posture";
    alert = { visible: glows, weight: 0.76, label, palette: paletteOf(SIGNAL_ACCENTS.warning), level: "warning" };
  } else {
    alert = { visible: false, weight: 0, label: "No active alert overlay", palette: paletteOf(SIGNAL_ACCENTS.warning), level: null };
  }

  const counts = input.notificationSummary?.counts;
  const ready = counts?.ready ?? 0;
  const cooling = (counts?.activeCooldowns ?? 0) > 0;
  const notificationVisible = glows && notifyOn && live && alert.level !== "critical" && ready > 0;
  const notificationLabel =
    input.notificationSummary?.detail ||
    (ready === 1 ? "1 notification channel ready" : ready > 1 ? `${ready} notification channels ready` : "No alert channels armed");

  const style = DEFCON_STYLES[level - 1];
  let driverState: DriverState = "idle";
  let driverLabel = "No active source signal";
  const driverProvider = driverSource === "api" ? apiProvider : driverSource === "frontier" ? frontierProvider : null;
  if (driverSource === "api") {
    driverState = apiActive ? "active" : "idle";
    if (apiActive) driverLabel = `${providerName(apiProvider)} API verified`;
  } else if (driverSource === "frontier") {
    driverState = frontierDetecting ? "detecting" : frontierActive ? "active" : frontierReady ? "ready" : "idle";
    if (driverState === "detecting") driverLabel = `${providerName(frontierProvider)} frontier detecting`.trim();
    else if (driverState === "active") driverLabel = `${providerName(frontierProvider)} frontier active`;
    else if (driverState === "ready") driverLabel = "Zodovira ready";
  }
  const driverPalette = driverSource === "api" ? providerPalette(apiProvider, SIGNAL_ACCENTS.api) : providerPalette(frontierProvider, SIGNAL_ACCENTS.frontier);

  return {
    live,
    dominantSource: dominant,
    api: {
      visible: apiVisible,
      weight: apiVisible ? (dominant === "api" ? 1 : 0.72) : 0,
      label: apiActive ? `${providerName(apiProvider)} API activity`.trim() : "API idle",
      palette: providerPalette(apiProvider, SIGNAL_ACCENTS.api),
    },
    frontier: {
      visible: frontierVisible,
      weight: frontierVisible ? frontierWeight : 0,
      label: frontierActive
        ? `${providerName(frontierProvider)} frontier activity`.trim()
        : frontierDetecting
          ? "Zodovira detection in progress"
          : frontierReady
            ? "Zodovira connection ready"
            : "Zodovira quiet",
      palette: providerPalette(frontierProvider, SIGNAL_ACCENTS.frontier),
    },
    alert,
    notification: {
      visible: notificationVisible,
      weight: notificationVisible ? Math.min(1, (cooling ? 0.14 : 0.18) + 0.08 * ready) : 0,
      label: notificationLabel,
      palette: paletteOf(cooling ? SIGNAL_ACCENTS.notificationCooling : SIGNAL_ACCENTS.notificationIdle),
    },
    defcon: {
      visible: glows && level <= 3,
      weight: style.weight,
      label: `DEFCON ${level}`,
      palette: paletteOf(style.accent),
      level,
      railVisible: glows,
      style,
    },
    driver: {
      visible: driverSource !== null,
      source: driverSource,
      provider: driverProvider,
      state: driverState,
      eventKey: `${driverSource ?? "none"}:${driverProvider ?? "none"}:${driverState}`,
      pingEligible: pingOn && (driverState === "active" || driverState === "detecting"),
      label: driverLabel,
      palette: driverPalette,
    },
  };
}
