// Agent cards: one per reset tracker, joining its usage telemetry, its
// manual windows and the execution lanes of the same agent. Lanes are
// matched by the agent name the user typed; lanes no card claims are
// reported as unmatched rather than guessed into a card.
import type { ExecutionLane } from "./lanes";
import type { ResetTracker } from "./reset-trackers";
import { tierSlot, type TierSlot } from "./strip-rows";
import type { TelemetryStatus, TrackerAgentId, UsageEntry, UsageMap } from "./usage";

export type AgentIdentityId = "codex" | "claude-code" | "google" | "openai_chat" | "custom" | "unknown";

export interface AgentIdentity {
  id: AgentIdentityId;
  label: string;
  family: "openai" | "anthropic" | "google" | null;
  accent: string;
  glow: string;
  telemetry: boolean;
}

export const AGENT_IDENTITIES: Readonly<Record<AgentIdentityId, AgentIdentity>> = Object.freeze({
  codex: { id: "codex", label: "Codex", family: "openai", accent: "#10B981", glow: "#34D399", telemetry: true },
  "claude-code": { id: "claude-code", label: "Claude Code", family: "anthropic", accent: "#F59E0B", glow: "#FBBF24", telemetry: true },
  google: { id: "google", label: "Google", family: "google", accent: "#4285F4", glow: "#60A5FA", telemetry: true },
  openai_chat: { id: "openai_chat", label: "ChatGPT", family: "openai", accent: "#10A37F", glow: "#34D399", telemetry: false },
  custom: { id: "custom", label: "Custom", family: null, accent: "#818CF8", glow: "#A78BFA", telemetry: false },
  unknown: { id: "unknown", label: "Unknown", family: null, accent: "#8B90B5", glow: "#9DA3C9", telemetry: false },
});

const NAME_IDENTITIES: Readonly<Record<string, AgentIdentityId>> = Object.freeze({
  codex: "codex",
  "claude code": "claude-code",
  "claude-code": "claude-code",
  claude: "claude-code",
  gemini: "google",
  antigravity: "google",
  "google antigravity": "google",
  chatgpt: "openai_chat",
  openai: "openai_chat",
});

export function agentIdentityOfName(name: string | null): AgentIdentity {
  const key = (name ?? "").trim().toLowerCase();
  return AGENT_IDENTITIES[Object.prototype.hasOwnProperty.call(NAME_IDENTITIES, key) ? NAME_IDENTITIES[key] : "unknown"];
}

export function agentIdentityOfTracker(trackerId: string): AgentIdentity {
  if (trackerId === "codex" || trackerId === "claude-code") return AGENT_IDENTITIES[trackerId];
  if (trackerId === "antigravity") return AGENT_IDENTITIES.google;
  return AGENT_IDENTITIES.custom;
}

export type CardSourceTone = "grounded" | "manual" | "rolled" | "tracker";

export interface AgentCard {
  tracker: ResetTracker;
  identity: AgentIdentity;
  usage: UsageEntry | null;
  lanes: ExecutionLane[];
  grounded: boolean;
  session: TierSlot;
  weekly: TierSlot;
  running: boolean;
  primaryLane: ExecutionLane | null;
  nextResetAtMs: number | null;
  source: { label: string; tone: CardSourceTone };
}

export interface AgentCardSummary {
  agents: number;
  groundedAgents: number;
  runningLanes: number;
  blockedLanes: number;
  runningManualWindows: number;
  unmatchedLanes: number;
}

export interface AgentCards {
  cards: AgentCard[];
  unmatched: ExecutionLane[];
  summary: AgentCardSummary;
}

const GROUNDED_STATUSES: readonly TelemetryStatus[] = ["Connected", "Local Snapshot", "Stale", "Demo"];

function slotReset(slot: TierSlot): number | null {
  if (slot.kind === "manual") return slot.resetAtMs;
  if (slot.kind === "grounded" && !slot.resetProjected) return slot.resetAtMs;
  return null;
}

function cardSource(tracker: ResetTracker, entry: UsageEntry | null, grounded: boolean, slots: TierSlot[]): AgentCard["source"] {
  if (grounded && entry) return { label: entry.telemetryStatus, tone: "grounded" };
  if (slots.some((s) => s.kind === "manual")) return { label: "Manual", tone: "manual" };
  if (slots.some((s) => s.kind === "rolled")) return { label: entry?.telemetryStatus ?? "Stale", tone: "rolled" };
  return { label: tracker.sourceStatus, tone: "tracker" };
}

export function buildAgentCards(trackers: readonly ResetTracker[], usage: UsageMap, lanes: readonly ExecutionLane[], nowMs: number): AgentCards {
  const claimed = new Set<string>();
  const cards = trackers.map((tracker): AgentCard => {
    const identity = agentIdentityOfTracker(tracker.id);
    const entry = tracker.id === "codex" || tracker.id === "claude-code" ? (usage[tracker.id as TrackerAgentId] ?? null) : null;
    const own = identity.telemetry
      ? lanes.filter((l) => agentIdentityOfName(l.agent).id === identity.id)
      : lanes.filter(
          (l) => !claimed.has(l.id) && !agentIdentityOfName(l.agent).telemetry && (l.agent ?? "").trim().toLowerCase() === tracker.name.trim().toLowerCase(),
        );
    for (const l of own) claimed.add(l.id);
    const session = tierSlot(tracker, entry, "session", nowMs);
    const weekly = tierSlot(tracker, entry, "weekly", nowMs);
    const grounded = entry !== null && entry.available && GROUNDED_STATUSES.includes(entry.telemetryStatus);
    const runningLane = own.find((l) => l.status === "SENT_RUNNING") ?? null;
    const resets = [slotReset(session), slotReset(weekly)].filter((r): r is number => r !== null);
    return {
      tracker,
      identity,
      usage: entry,
      lanes: own,
      grounded,
      session,
      weekly,
      running: runningLane !== null,
      primaryLane: runningLane ?? own[0] ?? null,
      nextResetAtMs: resets.length > 0 ? Math.min(...resets) : null,
      source: cardSource(tracker, entry, grounded, [session, weekly]),
    };
  });
  const unmatched = lanes.filter((l) => !claimed.has(l.id));
  return {
    cards,
    unmatched,
    summary: {
      agents: cards.length,
      groundedAgents: cards.filter((c) => c.grounded).length,
      runningLanes: lanes.filter((l) => l.status === "SENT_RUNNING").length,
      blockedLanes: lanes.filter((l) => l.status === "BLOCKED").length,
      runningManualWindows: cards.reduce((n, c) => n + [c.session, c.weekly].filter((s) => s.kind === "manual").length, 0),
      unmatchedLanes: unmatched.length,
    },
  };
}
