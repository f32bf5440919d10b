// Chat-page limit countdowns of the demo modes. A limit that stays the same
// keeps the refresh time it was first given, so its countdown runs from call
// to call instead of restarting; an inactive limit forgets it.
import { numericOr } from "../../../../runtime/json";
import { isRecord } from "./demo-storage";

export interface FrontierLimitEntry {
  limit_active: boolean;
  refresh_offset_seconds: number;
  estimated_tokens: number;
}

export interface FrontierLimitReading {
  exhausted_at: number;
  refresh_at: number;
  estimated_tokens: number;
  limit_active: 1 | 0;
  seconds_until_refresh: number;
}

// provider -> the offset a refresh time was given for, and that time (s).
export type FrontierLimitMemory = Map<string, { offset: number; refreshAtS: number }>;

export const FRONTIER_LIMIT_PROVIDERS = ["claude", "chatgpt", "gemini"] as const;

export function frontierLimits(
  nowMs: number,
  entries: Record<string, Partial<FrontierLimitEntry> | undefined>,
  memory: FrontierLimitMemory = new Map(),
): Record<string, FrontierLimitReading> {
  const nowS = Math.floor(nowMs / 1000);
  const names = [
    ...FRONTIER_LIMIT_PROVIDERS,
    ...Object.keys(entries).filter((k) => isRecord(entries[k]) && !(FRONTIER_LIMIT_PROVIDERS as readonly string[]).includes(k)),
  ];
  const out: Record<string, FrontierLimitReading> = {};
  for (const name of names) {
    const entry = entries[name] ?? {};
    const offset = Math.max(0, Math.round(numericOr(entry.refresh_offset_seconds, 0)));
    const active = Boolean(entry.limit_active) && offset > 0;
    if (!active) {
      memory.delete(name);
      out[name] = {
        exhausted_at: 0,
        refresh_at: 0,
        estimated_tokens: Math.round(numericOr(entry.estimated_tokens, 0)),
        limit_active: 0,
        seconds_until_refresh: 0,
      };
      continue;
    }
    const remembered = memory.get(name);
    const refreshAtS = remembered && remembered.offset === offset && remembered.refreshAtS > nowS ? remembered.refreshAtS : nowS + offset;
    memory.set(name, { offset, refreshAtS });
    out[name] = {
      exhausted_at: nowS - 1800,
      refresh_at: refreshAtS,
      estimated_tokens: Math.round(numericOr(entry.estimated_tokens, 0)),
      limit_active: 1,
      seconds_until_refresh: refreshAtS - nowS,
    };
  }
  return out;
}
