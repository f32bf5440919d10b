// What the top bar's "AGENT RESETS" widget shows in each tier slot: a manual
// tracker the user pinned there, else the nearest grounded usage window the
// agents report, else a running manual timer, else nothing grounded.
import {
  agentIdentityOfTracker,
  demoQuotaTiles,
  earliestManualReset,
  earliestUsageReset,
  intervalText,
  remainingSeconds,
  SESSION_MINUTES,
  WEEKLY_MINUTES,
  type ResetTracker,
  type Tier,
  type UsageMap,
} from "../../modules/agent-tracker-strip/index";
import { objectOrNull } from "../../runtime/json";

export const PINS_KEY = "vexa_agent_topstrip_pin_v1";

export const TIERS: readonly { tier: Tier; badge: string; title: string }[] = [
  { tier: "session", badge: "5H", title: "SESSION RESET" },
  { tier: "weekly", badge: "7D", title: "WEEKLY RESET" },
];

export type Pins = Record<Tier, string>;

export interface AgentResetSlot {
  kind: "manual" | "telemetry" | "idle";
  pinned: boolean;
  pinId: string | null;
  active: boolean;
  armable: boolean;
  remaining: number;
  resetAtSec: number | null;
  owner: string;
  presetLabel: string;
  accent: string;
  sourceLabel: string;
  sourceColor: string;
  pct: number | null;
  pctWord: "left" | "used";
  limitHit: boolean;
}

const IDLE: AgentResetSlot = {
  kind: "idle",
  pinned: false,
  pinId: null,
  active: false,
  armable: false,
  remaining: 0,
  resetAtSec: null,
  owner: "",
  presetLabel: "",
  accent: "#9DA3C9",
  sourceLabel: "",
  sourceColor: "#9DA3C9",
  pct: null,
  pctWord: "used",
  limitHit: false,
};

// A name as the slot names its owner: upper-case, at most 11 characters,
// else its last word, cut to ten characters and "…" when still too long.
export function ownerLabel(name: string): string {
  const text = name.trim().toUpperCase();
  if (text.length <= 11) return text;
  const words = text.split(/\s+/);
  const last = words[words.length - 1];
  return last.length > 11 ? `${last.slice(0, 10)}…` : last;
}

export function readPins(raw: string | null): Pins {
  const pins: Pins = { session: "auto", weekly: "auto" };
  if (raw === null) return pins;
  try {
    const parsed = JSON.parse(raw) as unknown;
    const stored = objectOrNull(parsed);
    if (stored) {
      for (const { tier } of TIERS) {
        const value = stored[tier];
        if (typeof value === "string" && value !== "") pins[tier] = value;
      }
    }
  } catch {
    // an unreadable record pins nothing
  }
  return pins;
}

const trackerAccent = (tracker: ResetTracker) => agentIdentityOfTracker(tracker.id).accent || tracker.color || "#9DA3C9";

function manualSlot(tracker: ResetTracker, tier: Tier, nowMs: number, pinned: boolean): AgentResetSlot {
  const timer = tracker[tier];
  const remaining = timer ? remainingSeconds(timer, nowMs) : 0;
  const active = remaining > 0;
  const accent = trackerAccent(tracker);
  return {
    ...IDLE,
    kind: "manual",
    pinned,
    pinId: pinned ? tracker.id : null,
    active,
    armable: pinned && !active,
    remaining,
    resetAtSec: timer?.resetAt ?? null,
    owner: ownerLabel(tracker.name),
    presetLabel: intervalText(timer?.intervalSeconds ?? 0).toUpperCase(),
    accent,
    sourceLabel: pinned ? (active ? "MANUAL · PINNED" : "MANUAL · IDLE") : "MANUAL",
    sourceColor: accent,
  };
}

function telemetrySlot(usage: UsageMap, tier: Tier, nowMs: number): AgentResetSlot | null {
  const reset = earliestUsageReset(usage, tier, nowMs);
  const entry = reset ? usage[reset.agent] : undefined;
  const window = entry?.[tier];
  if (!reset || !entry || !window || window.usedPercent === null) return null;
  const accent = agentIdentityOfTracker(reset.agent).accent;
  const used = window.usedPercent;
  const remainingSemantics = entry.semantics === "remaining";
  const pct = remainingSemantics ? Math.max(0, Math.round(100 - used)) : Math.round(used);
  return {
    ...IDLE,
    kind: "telemetry",
    active: true,
    remaining: Math.max(0, Math.round((reset.resetAtMs - nowMs) / 1000)),
    resetAtSec: Math.floor(reset.resetAtMs / 1000),
    owner: reset.agent === "codex" ? "CODEX" : "CLAUDE",
    accent,
    sourceLabel: entry.telemetryStatus === "Local Snapshot" ? "LOCAL" : "CONNECTED",
    sourceColor: accent,
    pct: Number.isFinite(pct) ? pct : null,
    pctWord: remainingSemantics ? "left" : "used",
    limitHit: entry.limitReachedType !== null && entry.limitReachedType !== "",
  };
}

const DEMO_SOURCE_COLOR = "#C4B5FD";

// The demo modes' slot is their quota tile for the tier (Claude's session
// used, Codex's weekly left): synthetic windows, so its source is DEMO.
function demoSlot(tier: Tier, nowMs: number): AgentResetSlot {
  const tile = demoQuotaTiles(nowMs).find((t) => t.tier === tier) ?? demoQuotaTiles(nowMs)[0];
  const length = (tier === "session" ? SESSION_MINUTES : WEEKLY_MINUTES) * 60 * 1000;
  const resetAtMs = Math.ceil((nowMs + 1) / length) * length;
  return {
    ...IDLE,
    kind: "telemetry",
    active: true,
    remaining: Math.max(0, Math.round((resetAtMs - nowMs) / 1000)),
    resetAtSec: Math.floor(resetAtMs / 1000),
    owner: tile.agent,
    accent: agentIdentityOfTracker(tile.agent === "CODEX" ? "codex" : "claude-code").accent,
    sourceLabel: tile.source,
    sourceColor: DEMO_SOURCE_COLOR,
    pct: tile.percent,
    pctWord: tile.semantics === "remaining" ? "left" : "used",
  };
}

// Live mode reads the pins, the trackers and the agents' usage; the demo
// modes play their quota tiles alone.
export function resolveSlot(tier: Tier, mode: string, pins: Pins, trackers: readonly ResetTracker[], usage: UsageMap, nowMs: number): AgentResetSlot {
  if (mode !== "live") return demoSlot(tier, nowMs);
  const pin = pins[tier];
  if (pin !== "auto") {
    const tracker = trackers.find((t) => t.id === pin);
    if (tracker) return manualSlot(tracker, tier, nowMs, true);
  }
  const grounded = telemetrySlot(usage, tier, nowMs);
  if (grounded) return grounded;
  const running = earliestManualReset(trackers, tier, nowMs);
  if (running) return manualSlot(running.tracker, tier, nowMs, false);
  return IDLE;
}
