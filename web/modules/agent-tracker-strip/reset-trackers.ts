// Manual reset trackers: the user's own session and weekly countdowns per
// agent, kept in local storage and shared between pages. Operations return
// a new store; an unchanged store is returned as is.
import { type JsonObject as Json, objectOrNull, positiveOrNull } from "../../runtime/json";
export const RESET_TRACKERS_KEY = "vexa_agent_reset_trackers_v1";
export const TRACKERS_CHANGED_EVENT = "vexa:agent-trackers-changed";

export const SESSION_INTERVAL_S = 18000;
export const WEEKLY_INTERVAL_S = 604800;
const MIN_INTERVAL_S = 60;
const MAX_INTERVAL_S = 2592000;
const CUSTOM_COLOR = "#818CF8";

export type TrackerSourceStatus = "Manual" | "Unknown" | "Not connected";

export interface TrackerWindow {
  intervalSeconds: number;
  resetAt: number | null;
  updatedAt: number | null;
}

export interface ResetTracker {
  id: string;
  name: string;
  color: string;
  custom: boolean;
  sourceStatus: TrackerSourceStatus;
  session: TrackerWindow;
  weekly: TrackerWindow;
}

export interface ResetTrackerStore {
  version: 2;
  trackers: ResetTracker[];
  dismissedDefaults?: string[];
}

const DEFAULTS: { id: string; name: string; color: string; removable: boolean }[] = [
  { id: "codex", name: "Codex", color: "#10B981", removable: false },
  { id: "claude-code", name: "Claude Code", color: "#D97706", removable: false },
  { id: "antigravity", name: "Google Antigravity", color: "#4285F4", removable: true },
];

function clampInterval(value: unknown, fallback: number): number {
  const n = positiveOrNull(value);
  return n === null ? fallback : Math.min(MAX_INTERVAL_S, Math.max(MIN_INTERVAL_S, Math.round(n)));
}

function windowOf(raw: unknown, interval: number, fixed: boolean): TrackerWindow {
  const w = objectOrNull(raw) ?? {};
  return {
    intervalSeconds: fixed ? interval : clampInterval(w.intervalSeconds, interval),
    resetAt: positiveOrNull(w.resetAt),
    updatedAt: positiveOrNull(w.updatedAt),
  };
}

function sourceStatus(value: unknown): TrackerSourceStatus {
  return value === "Unknown" || value === "Not connected" ? value : "Manual";
}

function defaultTracker(d: (typeof DEFAULTS)[number], stored: Json | null): ResetTracker {
  const flat = stored && !objectOrNull(stored.session) && "intervalSeconds" in stored ? stored : null;
  return {
    id: d.id,
    name: d.name,
    color: d.color,
    custom: false,
    sourceStatus: sourceStatus(stored?.sourceStatus),
    session: windowOf(flat ?? stored?.session, SESSION_INTERVAL_S, true),
    weekly: windowOf(flat ? null : stored?.weekly, WEEKLY_INTERVAL_S, true),
  };
}

export function defaultTrackerStore(): ResetTrackerStore {
  return { version: 2, trackers: DEFAULTS.map((d) => defaultTracker(d, null)) };
}

export function normalizeTrackerStore(input: unknown): ResetTrackerStore {
  const src = objectOrNull(input);
  if (!src || !Array.isArray(src.trackers)) return defaultTrackerStore();
  const stored = (src.trackers as unknown[]).map(objectOrNull).filter((t): t is Json => t !== null && typeof t.id === "string");
  const dismissed = Array.isArray(src.dismissedDefaults)
    ? (src.dismissedDefaults as unknown[]).filter((id): id is string => DEFAULTS.some((d) => d.removable && d.id === id))
    : [];
  const trackers: ResetTracker[] = DEFAULTS.filter((d) => !dismissed.includes(d.id)).map((d) => defaultTracker(d, stored.find((t) => t.id === d.id) ?? null));
  for (const t of stored) {
    if (DEFAULTS.some((d) => d.id === t.id)) continue;
    const name = typeof t.name === "string" && t.name.trim() !== "" ? t.name.trim().slice(0, 48) : "Custom Tracker";
    const flat = !objectOrNull(t.session) && "intervalSeconds" in t ? t : null;
    trackers.push({
      id: t.id as string,
      name,
      color: typeof t.color === "string" && t.color !== "" ? t.color : CUSTOM_COLOR,
      custom: true,
      sourceStatus: sourceStatus(t.sourceStatus),
      session: windowOf(flat ?? t.session, SESSION_INTERVAL_S, false),
      weekly: windowOf(flat ? null : t.weekly, WEEKLY_INTERVAL_S, false),
    });
  }
  return dismissed.length > 0 ? { version: 2, trackers, dismissedDefaults: dismissed } : { version: 2, trackers };
}

export type Tier = "session" | "weekly";

function updateWindow(store: ResetTrackerStore, id: string, tier: Tier, change: (w: TrackerWindow) => TrackerWindow): ResetTrackerStore {
  let changed = false;
  const trackers = store.trackers.map((t) => {
    if (t.id !== id) return t;
    const next = change(t[tier]);
    if (next.resetAt === t[tier].resetAt && next.updatedAt === t[tier].updatedAt && next.intervalSeconds === t[tier].intervalSeconds) return t;
    changed = true;
    return { ...t, [tier]: next };
  });
  return changed ? { ...store, trackers } : store;
}

export function startTrackerWindow(store: ResetTrackerStore, id: string, tier: Tier, nowMs: number): ResetTrackerStore {
  const now = Math.floor(nowMs / 1000);
  return updateWindow(store, id, tier, (w) => ({ ...w, resetAt: now + w.intervalSeconds, updatedAt: nowMs }));
}

export function setTrackerRemaining(store: ResetTrackerStore, id: string, tier: Tier, seconds: number, nowMs: number): ResetTrackerStore {
  const now = Math.floor(nowMs / 1000);
  const rest = Math.max(MIN_INTERVAL_S, Math.round(Number.isFinite(seconds) ? seconds : 0));
  return updateWindow(store, id, tier, (w) => ({ ...w, resetAt: now + rest, updatedAt: nowMs }));
}

export function clearTrackerWindow(store: ResetTrackerStore, id: string, tier: Tier, nowMs: number): ResetTrackerStore {
  return updateWindow(store, id, tier, (w) => (w.resetAt === null ? w : { ...w, resetAt: null, updatedAt: nowMs }));
}

export function removeTracker(store: ResetTrackerStore, id: string): ResetTrackerStore {
  const d = DEFAULTS.find((x) => x.id === id);
  if (d && !d.removable) return store;
  if (!store.trackers.some((t) => t.id === id)) return store;
  const trackers = store.trackers.filter((t) => t.id !== id);
  const dismissed = d ? [...new Set([...(store.dismissedDefaults ?? []), id])] : store.dismissedDefaults;
  return dismissed && dismissed.length > 0 ? { version: 2, trackers, dismissedDefaults: dismissed } : { version: 2, trackers };
}

export function restoreDismissedDefaults(store: ResetTrackerStore): ResetTrackerStore {
  if (!store.dismissedDefaults || store.dismissedDefaults.length === 0) return store;
  return normalizeTrackerStore({ trackers: store.trackers });
}

export function remainingSeconds(w: TrackerWindow, nowMs: number): number {
  return w.resetAt === null ? 0 : Math.max(0, w.resetAt - Math.floor(nowMs / 1000));
}

export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s === 0) return "Ready";
  const d = Math.floor(s / 86400);
  const h = Math.floor((s % 86400) / 3600);
  const m = Math.floor((s % 3600) / 60);
  const pad = (n: number) => String(n).padStart(2, "0");
  if (d > 0) return `${d}d ${pad(h)}h`;
  if (h > 0) return `${h}h ${pad(m)}m`;
  if (m > 0) return `${m}m ${pad(s % 60)}s`;
  return `${s}s`;
}

export function setTrackerResetAt(store: ResetTrackerStore, id: string, tier: Tier, resetAtMs: number, nowMs: number): ResetTrackerStore {
  const resetAt = Number.isFinite(resetAtMs) && resetAtMs > 0 ? Math.round(resetAtMs / 1000) : null;
  return updateWindow(store, id, tier, (w) => (w.resetAt === resetAt ? w : { ...w, resetAt, updatedAt: nowMs }));
}

export function isTrackerWindowRunning(w: TrackerWindow, nowMs: number): boolean {
  return remainingSeconds(w, nowMs) > 0;
}

export function elapsedFraction(w: TrackerWindow, nowMs: number): number {
  const fraction = 1 - remainingSeconds(w, nowMs) / w.intervalSeconds;
  return Math.min(1, Math.max(0, fraction));
}

export function isRemovableTracker(id: string): boolean {
  const d = DEFAULTS.find((x) => x.id === id);
  return d === undefined || d.removable;
}

export interface CustomTrackerInput {
  name?: unknown;
  sessionSeconds?: unknown;
  weeklySeconds?: unknown;
}

function randomBase36(random: () => number, length: number): string {
  let out = "";
  for (let i = 0; i < length; i += 1)
    out += Math.floor(random() * 36)
      .toString(36)
      .slice(-1);
  return out;
}

// A new custom tracker: a blank name falls back to "Custom Tracker", a long
// one is cut to 48 characters, and the intervals are held to 1 minute..30 days.
export function customTracker(input: CustomTrackerInput, nowMs: number, random: () => number = Math.random): ResetTracker {
  const name = typeof input.name === "string" && input.name.trim() !== "" ? input.name.trim().slice(0, 48) : "Custom Tracker";
  return {
    id: `custom-${nowMs}-${randomBase36(random, 4)}`,
    name,
    color: CUSTOM_COLOR,
    custom: true,
    sourceStatus: "Manual",
    session: { intervalSeconds: clampInterval(input.sessionSeconds, SESSION_INTERVAL_S), resetAt: null, updatedAt: null },
    weekly: { intervalSeconds: clampInterval(input.weeklySeconds, WEEKLY_INTERVAL_S), resetAt: null, updatedAt: null },
  };
}

export function addCustomTracker(store: ResetTrackerStore, tracker: ResetTracker): ResetTrackerStore {
  if (store.trackers.some((t) => t.id === tracker.id)) return store;
  return { ...store, trackers: [...store.trackers, tracker] };
}

export interface ManualReset {
  tracker: ResetTracker;
  resetAtMs: number;
}

// The running manual window that resets first; on a tie the one set most
// recently wins, then the smaller id.
export function earliestManualReset(trackers: readonly ResetTracker[], tier: Tier, nowMs: number): ManualReset | null {
  let best: ResetTracker | null = null;
  for (const t of trackers) {
    const w = t[tier];
    if (!isTrackerWindowRunning(w, nowMs)) continue;
    if (best === null) {
      best = t;
      continue;
    }
    const b = best[tier];
    const earlier = (w.resetAt ?? 0) - (b.resetAt ?? 0);
    const later = (w.updatedAt ?? 0) - (b.updatedAt ?? 0);
    if (earlier < 0 || (earlier === 0 && (later > 0 || (later === 0 && t.id < best.id)))) best = t;
  }
  return best === null ? null : { tracker: best, resetAtMs: (best[tier].resetAt ?? 0) * 1000 };
}
