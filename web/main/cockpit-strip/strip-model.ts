// The in-app cockpit's pure parts, shared by the Strip and the HUD: the
// collector readout, the spend tone, the policy chips, the Strip's posture
// and palette, the HUD's budget bar, gauges, limit timer and placement.
import { numericOr, numericOrNull } from "../../runtime/json";
import { formatCompact, percentUsedText, shareUsed, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { PROVIDER_REGISTRY } from "../../runtime/index";
import { budgetShareColor } from "../dashboard/dashboard-panels";
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";

export type ReadoutTone = "demo" | "idle" | "warning" | "stale";

export interface CollectorReadout {
  text: string;
  tone: ReadoutTone;
  stale: boolean;
}

export interface ReadoutInputs {
  appMode: string;
  backgroundRecording: unknown;
  provenance: unknown;
  backgroundStatus: unknown;
}

const PROVENANCE_READOUT: Record<string, [string, ReadoutTone]> = {
  api_proxy: ["API PROXY", "idle"],
  api_polling: ["API POLL", "idle"],
  api_mixed: ["API MIX", "warning"],
  api_legacy: ["API LEGACY", "warning"],
};

function readout(text: string, tone: ReadoutTone): CollectorReadout {
  return { text, tone, stale: tone === "stale" };
}

const STRIP_RANK: Array<[string, string, ReadoutTone]> = [
  ["active", "API ACTIVE", "idle"],
  ["partial", "API PARTIAL", "warning"],
  ["missing_key", "AUTH MISS", "warning"],
  ["error", "API ERROR", "stale"],
  ["paused", "API PAUSED", "stale"],
];

export function collectorReadout(surface: "hud" | "strip", input: ReadoutInputs): CollectorReadout {
  if (input.appMode !== "live") return readout(input.appMode === "sandbox" ? "SANDBOX" : "SHOWCASE", "demo");
  const recording = obj(input.backgroundRecording);
  if (recording.enabled === false || recording.api_enabled === false) return readout("API PAUSED", "stale");
  const known = typeof input.provenance === "string" ? PROVENANCE_READOUT[input.provenance] : undefined;
  if (known) return readout(known[0], known[1]);
  const statuses = Object.values(obj(obj(obj(input.backgroundStatus).api).providers)).map((p) => obj(p).status);
  if (surface === "hud") {
    if (statuses.includes("active")) return readout("API ACTIVE", "idle");
    if (statuses.includes("partial") || statuses.includes("missing_key")) return readout("API PARTIAL", "warning");
    return readout("API STALE", "stale");
  }
  for (const [status, text, tone] of STRIP_RANK) if (statuses.includes(status)) return readout(text, tone);
  return readout("API STALE", "stale");
}

export interface AlertState {
  killSwitchActive: boolean;
  alertLevel: string | null | undefined;
}

export function spendTone(state: AlertState, fallback: string): string {
  if (state.killSwitchActive || state.alertLevel === "limit") return "#FCA5A5";
  if (state.alertLevel === "warning") return "#FCD34D";
  return fallback;
}

export interface FlightRules {
  action_mode?: unknown;
  observe_override?: unknown;
  reroute_armed?: unknown;
}

export interface PolicyChip {
  label: string;
  tone: "red" | "amber" | "green";
}

export function policyChips(state: AlertState, rules: FlightRules | null | undefined, killLabel = "KILL ACTIVE"): PolicyChip[] {
  const chips: PolicyChip[] = [];
  if (state.killSwitchActive) chips.push({ label: killLabel, tone: "red" });
  if (state.alertLevel === "limit") chips.push({ label: "LIMIT", tone: "red" });
  else if (state.alertLevel === "warning") chips.push({ label: "BUDGET", tone: "amber" });
  const r = rules ?? {};
  if (r.action_mode === "observe" || r.observe_override === true) chips.push({ label: "OBS", tone: "green" });
  if (r.action_mode === "reroute_same_provider_model" && r.reroute_armed === true) chips.push({ label: "RTR", tone: "green" });
  return chips;
}

// The Strip's one policy chip: the labels joined, red when the kill switch
// or the limit is involved, amber for a warning alone, else green.
export function stripPolicyChip(state: AlertState, rules: FlightRules | null | undefined): { label: string; color: string } | null {
  const chips = policyChips(state, rules, "KILL");
  if (chips.length === 0) return null;
  const color = chips.some((c) => c.tone === "red") ? "#FCA5A5" : chips.some((c) => c.tone === "amber") ? "#FCD34D" : "#A7F3D0";
  return { label: chips.map((c) => c.label).join(" / "), color };
}

export type StripPosture = "demo" | "critical" | "stale" | "warning" | "idle";

export interface PostureInputs {
  appMode: string;
  killSwitchActive: boolean;
  defconLevel: number;
  enforcement: boolean;
  limit: number | null;
  monthSpend: SpendAmount;
  readout: CollectorReadout;
}

export function stripPosture(input: PostureInputs): StripPosture {
  if (input.appMode !== "live") return "demo";
  const limit = input.limit ?? 0;
  const spend = input.monthSpend.amount;
  const enforced = input.enforcement && limit > 0 && spend !== null;
  if (input.killSwitchActive || input.defconLevel <= 2 || (enforced && (spend as number) >= limit)) return "critical";
  if (input.readout.stale) return "stale";
  if (input.defconLevel === 3 || (enforced && (spend as number) >= 0.75 * limit) || input.readout.tone === "warning") return "warning";
  return "idle";
}

export interface StripPalette {
  border: string;
  dot: string;
  glow: string;
  ambient: string;
  text: string;
  muted: string;
  spend: string;
  scanSeconds: number;
  pulseSeconds: number;
}

function alpha(hex: string, a: number): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${a})`;
}

const MODE_COLOURS: Record<string, { border: string; dot: string; muted: string; accent: string }> = {
  live: { border: "rgba(16,185,129,0.20)", dot: "#10B981", muted: "rgba(229,255,245,0.58)", accent: "#6EE7B7" },
  sandbox: { border: "rgba(245,158,11,0.24)", dot: "#F59E0B", muted: "rgba(254,240,138,0.68)", accent: "#FCD34D" },
  showcase: { border: "rgba(168,85,247,0.24)", dot: "#A855F7", muted: "rgba(221,214,254,0.68)", accent: "#D8B4FE" },
};

export function modePalette(appMode: string): StripPalette {
  const live = appMode !== "sandbox" && appMode !== "showcase";
  const c = MODE_COLOURS[live ? "live" : appMode];
  return {
    border: c.border,
    dot: c.dot,
    glow: alpha(c.dot, 0.35),
    ambient: alpha(c.dot, 0.08),
    text: live ? "#E5FFF5" : "#F5F3FF",
    muted: c.muted,
    spend: live ? "#F8FAFC" : c.accent,
    scanSeconds: live ? 12 : 10,
    pulseSeconds: live ? 3.2 : 2.6,
  };
}

export function stripPalette(posture: StripPosture, appMode: string): StripPalette {
  if (posture === "demo") return modePalette(appMode);
  if (posture === "critical") {
    return {
      ...modePalette("live"),
      border: "rgba(239,68,68,0.30)",
      dot: "#EF4444",
      glow: alpha("#EF4444", 0.35),
      ambient: alpha("#EF4444", 0.08),
      spend: "#FCA5A5",
      scanSeconds: 5,
      pulseSeconds: 0.9,
    };
  }
  return modePalette("live");
}

export interface HudPalette {
  border: string;
  label: string;
  slider: string;
}

export function hudPalette(appMode: string, killSwitchActive: boolean): HudPalette {
  if (killSwitchActive) return { border: "rgba(239,68,68,0.26)", label: "#FCA5A5", slider: "#EF4444" };
  if (appMode === "showcase") return { border: "rgba(168,85,247,0.24)", label: "#D8B4FE", slider: "#A855F7" };
  if (appMode === "sandbox") return { border: "rgba(245,158,11,0.24)", label: "#FCD34D", slider: "#F59E0B" };
  return { border: "rgba(16,185,129,0.20)", label: "#6EE7B7", slider: "#10B981" };
}

export interface BudgetBar {
  percentText: string | null;
  width: number;
  color: string;
  caption: string;
}

export function hudBudgetBar(spend: SpendAmount, enforcement: boolean, limitInput: unknown, limitText: string): BudgetBar {
  const limit = numericOr(limitInput, 0);
  if (!enforcement) return { percentText: null, width: 0, color: "#818CF8", caption: "SPEND" };
  if (!(limit > 0)) return { percentText: null, width: 0, color: "rgba(148,163,184,0.5)", caption: "SPEND" };
  const share = shareUsed(spend, limit);
  if (share === null) return { percentText: "--", width: 0, color: "rgba(148,163,184,0.5)", caption: `OF ${limitText}` };
  return { percentText: percentUsedText(spend, limit), width: Math.min(share, 1) * 100, color: budgetShareColor(share), caption: `OF ${limitText}` };
}

// HUD mini gauges: B and M with one decimal, k with none.
export function hudGaugeText(value: number | null): string {
  return value === null ? "--" : formatCompact(value);
}

export const HUD_GAUGES = Object.freeze({
  rpm: { max: 1500, color: "#67E8F9" },
  tpm: { max: 80_000_000, color: "#C084FC" },
});

const LIMIT_PLATFORM_PROVIDER: Record<string, string> = { claude: "anthropic", chatgpt: "openai", gemini: "google" };

export interface LimitTimer {
  platform: string;
  text: string;
  color: string;
}

// The soonest active Zodovira limit with a refresh time ahead, or none.
export function soonestLimitTimer(limits: unknown, nowMs: number): LimitTimer | null {
  let best: { platform: string; at: number } | null = null;
  for (const [platform, value] of Object.entries(obj(limits))) {
    const l = obj(value);
    const at = numericOrNull(l.refresh_at);
    if (l.limit_active !== true || at === null || at * 1000 <= nowMs) continue;
    if (!best || at < best.at) best = { platform, at };
  }
  if (!best) return null;
  const minutes = Math.floor((best.at * 1000 - nowMs) / 60000);
  const provider = LIMIT_PLATFORM_PROVIDER[best.platform];
  return {
    platform: best.platform,
    text: `${Math.floor(minutes / 60)}h ${minutes % 60}m`,
    color: (provider && PROVIDER_REGISTRY[provider]?.color) || "#94A3B8",
  };
}

// ---- HUD placement and dragging ---------------------------------------------

export const HUD_PLACEMENT_KEY = "vexa_cockpit_hud_v1";

export interface HudPlacement {
  position: { x: number; y: number };
  opacity: number;
  pinned: boolean;
}

export const HUD_PLACEMENT_DEFAULT: Readonly<HudPlacement> = Object.freeze({ position: Object.freeze({ x: 20, y: 80 }), opacity: 0.92, pinned: false });

export function readHudPlacement(text: string | null): HudPlacement {
  let stored: Json = {};
  try {
    stored = obj(text === null ? null : JSON.parse(text));
  } catch {
    stored = {};
  }
  const pos = obj(stored.position);
  const x = numericOrNull(pos.x);
  const y = numericOrNull(pos.y);
  const opacity = numericOrNull(stored.opacity);
  return {
    position: x !== null && y !== null ? { x, y } : { ...HUD_PLACEMENT_DEFAULT.position },
    opacity: opacity !== null && opacity >= 0.4 && opacity <= 1 ? opacity : HUD_PLACEMENT_DEFAULT.opacity,
    pinned: stored.pinned === true,
  };
}

export const DRAG_THRESHOLD_PX = 4;

// Movement counts only once the pointer has travelled the threshold (both axes summed).
export function dragStarted(dx: number, dy: number): boolean {
  return Math.abs(dx) + Math.abs(dy) >= DRAG_THRESHOLD_PX;
}

export function clampHudPosition(x: number, y: number, viewport: { width: number; height: number }): { x: number; y: number } {
  return {
    x: Math.min(Math.max(0, x), Math.max(0, viewport.width - 100)),
    y: Math.min(Math.max(0, y), Math.max(0, viewport.height - 50)),
  };
}
