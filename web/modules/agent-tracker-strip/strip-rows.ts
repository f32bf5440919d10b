// The tracker strip's two rows (Codex and Claude Code): for each of the
// session and weekly windows, what the usage telemetry grounds, else the
// user's manual countdown, else an estimate after a passed reset.
import { countdownText, remainingSeconds, type ResetTracker, type Tier } from "./reset-trackers";
import { SOURCE_CLASS_DESCRIPTIONS, relativeAge, type TrackerAgentId, type UsageEntry, type UsageMap, type UsageWindow } from "./usage";

export type SlotKind = "grounded" | "manual" | "rolled" | "idle";
export type CellState = "grounded" | "stale" | "manual" | "rolled" | "idle";

export interface TierSlot {
  kind: SlotKind;
  window: UsageWindow | null;
  readAtMs: number | null;
  resetAtMs: number | null;
  resetProjected: boolean;
  resetUnknown: boolean;
  live: boolean;
  manualSeconds: number;
  estimate: number | null;
}

export function tierSlot(tracker: ResetTracker | null, entry: UsageEntry | null, tier: Tier, nowMs: number): TierSlot {
  const w = entry?.[tier] ?? null;
  const none: TierSlot = {
    kind: "idle",
    window: w,
    readAtMs: null,
    resetAtMs: null,
    resetProjected: false,
    resetUnknown: false,
    live: false,
    manualSeconds: 0,
    estimate: null,
  };
  if (entry?.available && w && w.usedPercent !== null && (w.confidence === "live" || w.confidence === "last-known")) {
    const future = w.resetAtMs !== null && w.resetAtMs > nowMs;
    if (future || w.resetAtMs === null) {
      return {
        ...none,
        kind: "grounded",
        readAtMs: w.asOfMs ?? w.capturedAtMs ?? entry.capturedAtMs,
        resetAtMs: w.resetAtMs,
        resetProjected: w.resetProjected,
        resetUnknown: w.resetAtMs === null,
        live: w.confidence === "live",
      };
    }
  }
  const tw = tracker?.[tier];
  if (tw && tw.resetAt !== null && remainingSeconds(tw, nowMs) > 0)
    return { ...none, kind: "manual", manualSeconds: remainingSeconds(tw, nowMs), resetAtMs: tw.resetAt * 1000 };
  if (entry && w && w.usedPercent !== null && (w.confidence === "rolled" || (w.resetAtMs !== null && w.resetAtMs <= nowMs))) {
    return { ...none, kind: "rolled", estimate: entry.semantics === "remaining" ? 100 : 0 };
  }
  return none;
}

export interface StripCell {
  chip: "5H" | "7D";
  state: CellState;
  text: string;
  summary: string;
  detail: string | null;
  estimate: boolean;
  // What an expanded Ghost row says about this window's reset.
  reset: string;
}

export interface StripRow {
  id: TrackerAgentId;
  label: string;
  short: string;
  color: string;
  session: StripCell;
  weekly: StripCell;
  sourceLabel: string;
  mechanism: string;
  title: string;
  needsSecondTick: boolean;
}

const ROWS: { id: TrackerAgentId; label: string; short: string; color: string }[] = [
  { id: "codex", label: "CODEX", short: "CODEX", color: "#10B981" },
  { id: "claude-code", label: "CLAUDE CODE", short: "CLAUDE", color: "#D97706" },
];

function percentText(entry: UsageEntry, w: UsageWindow): string {
  const used = Math.round(w.usedPercent ?? 0);
  return entry.semantics === "remaining" ? `${100 - used}% left` : `${used}% used`;
}

function shortTime(atMs: number, nowMs: number): string {
  const d = new Date(atMs);
  const today = new Date(nowMs);
  if (d.toDateString() === today.toDateString()) return d.toLocaleTimeString("en-US", { hour: "2-digit", minute: "2-digit", hour12: false });
  return d.toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

// The reset's time for an expanded row: weekday and time within 6.5 days,
// else month, day and time.
function resetClock(atMs: number, nowMs: number): string {
  const near = atMs - nowMs < 6.5 * 86400000;
  const options: Intl.DateTimeFormatOptions = near
    ? { weekday: "short", hour: "numeric", minute: "2-digit" }
    : { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" };
  return new Date(atMs).toLocaleString("en-US", options).replace(/,/g, "");
}

function stripCell(chip: "5H" | "7D", slot: TierSlot, entry: UsageEntry | null, nowMs: number): StripCell {
  const w = slot.window;
  if (slot.kind === "grounded" && entry && w) {
    const text = percentText(entry, w);
    if (!slot.live) {
      const age = slot.readAtMs !== null ? relativeAge(slot.readAtMs, nowMs) : "stale";
      return {
        chip,
        state: "stale",
        text,
        summary: `${text}?`,
        detail: slot.readAtMs !== null ? `last observed ${shortTime(slot.readAtMs, nowMs)}` : "stale",
        estimate: false,
        reset: `${chip} last ${text} · ${age}`,
      };
    }
    const detail = slot.resetProjected
      ? "not started"
      : slot.resetUnknown
        ? "window end unknown"
        : `↻${countdownText(((slot.resetAtMs ?? nowMs) - nowMs) / 1000)}`;
    const reset = slot.resetProjected || slot.resetAtMs === null ? `${chip} ${detail}` : `${chip} ${detail} · ${resetClock(slot.resetAtMs, nowMs)}`;
    return { chip, state: "grounded", text, summary: text, detail, estimate: false, reset };
  }
  if (slot.kind === "manual") {
    const text = `↻${countdownText(slot.manualSeconds)}`;
    return { chip, state: "manual", text, summary: text, detail: "MANUAL", estimate: false, reset: `${chip} ${text} · MANUAL` };
  }
  if (slot.kind === "rolled" && entry && w) {
    const text = percentText(entry, w);
    return { chip, state: "rolled", text, summary: "—", detail: `est ${slot.estimate}%`, estimate: true, reset: `${chip} reset passed · was ${text}` };
  }
  return { chip, state: "idle", text: "—", summary: "—", detail: null, estimate: false, reset: `${chip} — unavailable` };
}

function iso(ms: number | null): string {
  return ms === null ? "—" : new Date(ms).toISOString();
}

export function trackerStripRows(trackers: readonly ResetTracker[], usage: UsageMap, nowMs: number): StripRow[] {
  return ROWS.map((row) => {
    const tracker = trackers.find((t) => t.id === row.id) ?? null;
    const entry = usage[row.id] ?? null;
    const sessionSlot = tierSlot(tracker, entry, "session", nowMs);
    const weeklySlot = tierSlot(tracker, entry, "weekly", nowMs);
    const session = stripCell("5H", sessionSlot, entry, nowMs);
    const weekly = stripCell("7D", weeklySlot, entry, nowMs);
    const grounded = sessionSlot.kind === "grounded" || weeklySlot.kind === "grounded";
    const manual = sessionSlot.kind === "manual" || weeklySlot.kind === "manual";
    const sourceLabel = grounded ? entry!.telemetryStatus : manual ? "Manual" : (entry?.telemetryStatus ?? "Unavailable");
    const a = entry?.session?.sourceClass ?? entry?.sourceClass ?? null;
    const b = entry?.weekly?.sourceClass ?? entry?.sourceClass ?? null;
    const describe = (c: string | null) => (c === null ? "unknown source" : (SOURCE_CLASS_DESCRIPTIONS[c] ?? c));
    const mechanism = a !== b && a !== null && b !== null ? `5H via ${describe(a)} / 7D via ${describe(b)}` : describe(a ?? b);
    const cellTitle = (c: StripCell) => (c.state === "rolled" ? `${c.text} before its reset · now unknown` : c.detail ? `${c.summary} ${c.detail}` : c.summary);
    const resetIso = (s: TierSlot) => (s.resetProjected || s.resetAtMs === null ? "projected" : iso(s.resetAtMs));
    const title = [
      row.label,
      `5H ${cellTitle(session)}`,
      `7D ${cellTitle(weekly)}`,
      `source: ${sourceLabel} (${mechanism})`,
      entry?.semantics ?? "used",
      `last observed: ${iso(entry?.capturedAtMs ?? null)}`,
      `reset 5H ${resetIso(sessionSlot)} / 7D ${resetIso(weeklySlot)}`,
    ].join(" · ");
    const needsSecondTick = [sessionSlot, weeklySlot].some((s) => s.kind === "manual" || (s.kind === "grounded" && !s.resetUnknown && !s.resetProjected));
    return { ...row, session, weekly, sourceLabel, mechanism, title, needsSecondTick };
  });
}
