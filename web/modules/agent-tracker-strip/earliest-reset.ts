// The next usage reset across agents for one tier, for readouts that say
// when quota comes back first. Only real (not projected) future resets with
// live or last-known evidence count.
import type { Tier } from "./reset-trackers";
import type { TrackerAgentId, UsageMap, WindowConfidence } from "./usage";

export interface UsageReset {
  agent: TrackerAgentId;
  resetAtMs: number;
  confidence: WindowConfidence;
}

// On a tie live evidence beats last-known, then Codex beats other agents.
function better(a: UsageReset, b: UsageReset): boolean {
  if (a.resetAtMs !== b.resetAtMs) return a.resetAtMs < b.resetAtMs;
  if ((a.confidence === "live") !== (b.confidence === "live")) return a.confidence === "live";
  return a.agent === "codex" && b.agent !== "codex";
}

export function earliestUsageReset(usage: UsageMap, tier: Tier, nowMs: number): UsageReset | null {
  let best: UsageReset | null = null;
  for (const entry of Object.values(usage)) {
    if (!entry?.available) continue;
    const w = entry[tier];
    if (!w || w.resetAtMs === null || w.resetProjected || w.resetAtMs <= nowMs) continue;
    if (w.confidence !== "live" && w.confidence !== "last-known") continue;
    const candidate: UsageReset = { agent: entry.provider, resetAtMs: w.resetAtMs, confidence: w.confidence };
    if (best === null || better(candidate, best)) best = candidate;
  }
  return best;
}
