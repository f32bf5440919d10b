// The texts of an agent card: its initials and owner line, the source-state
// label and colour, the 5H / 7D window cells from the card's tier slots,
// the source and freshness lines, the manual window rows, and the lane
// row's "updated" time. Pure: every time-dependent text takes `nowMs`.
import {
  SOURCE_CLASS_DESCRIPTIONS,
  codexDetails,
  countdownText,
  elapsedFraction,
  relativeAge,
  resetTimeText,
  type AgentCard,
  type ResetTracker,
  type Tier,
  type TierSlot,
  type UsageEntry,
} from "../../modules/agent-tracker-strip/index";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";

export function trackerInitials(name: string): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((w) => w !== "");
  if (words.length === 0) return "?";
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join("").toUpperCase();
  return (Array.from(words[0])[0] + Array.from(words[1])[0]).toUpperCase();
}

export function laneCountText(count: number): string {
  return count === 0 ? "no linked lane" : `${count} lane${count === 1 ? "" : "s"}`;
}

// "2 lanes · Claude Code" (+ " · manual" for the operator's own trackers).
export function cardOwnerLine(card: AgentCard): string {
  return `${laneCountText(card.lanes.length)} · ${card.identity.label}${card.tracker.custom ? " · manual" : ""}`;
}

const TELEMETRY_COLORS: Readonly<Record<string, string>> = Object.freeze({
  Connected: "#34D399",
  "Local Snapshot": "#2DD4BF",
  Stale: "#D9A441",
  Demo: "#C4B5FD",
});

export function cardSourceLabel(card: AgentCard): { text: string; color: string } {
  const { label, tone } = card.source;
  const text = label.toUpperCase() === "LOCAL SNAPSHOT" ? "LOCAL" : label.toUpperCase();
  if (tone === "grounded") return { text, color: TELEMETRY_COLORS[label] ?? card.identity.glow };
  if (tone === "manual") return { text, color: "#9DA3C9" };
  if (tone === "rolled") return { text, color: "#D9A441" };
  return { text, color: "#8B90B5" };
}

export interface WindowCell {
  chip: "5H" | "7D";
  state: TierSlot["kind"];
  main: string;
  sub: string;
  title: string | null;
  // 0..1
  bar: number;
}

function percentOf(entry: UsageEntry | null, slot: TierSlot): { pct: number; word: "left" | "used" } {
  const used = slot.window?.usedPercent ?? 0;
  if (entry?.semantics === "remaining") return { pct: Math.max(0, Math.round(100 - used)), word: "left" };
  return { pct: Math.round(used), word: "used" };
}

function clamp01(n: number): number {
  return Math.min(1, Math.max(0, n));
}

export function windowCell(tier: Tier, slot: TierSlot, entry: UsageEntry | null, tracker: ResetTracker, nowMs: number): WindowCell {
  const chip = tier === "session" ? "5H" : "7D";
  const resetText = (at: number | null) => (at === null ? "—" : resetTimeText(at, nowMs));
  const countdown = (at: number | null) => (at === null ? "—" : countdownText((at - nowMs) / 1000));
  if (slot.kind === "grounded") {
    const { pct, word } = percentOf(entry, slot);
    const bar = clamp01((slot.window?.usedPercent ?? 0) / 100);
    if (!slot.live) {
      const read = slot.readAtMs !== null ? resetTimeText(slot.readAtMs, nowMs) : null;
      const title = `Last grounded reading${read !== null ? ` at ${read}` : ""} — not refreshed since. Resets ${resetText(slot.resetAtMs)}.`;
      return { chip, state: "grounded", main: `${pct}% ${word}`, sub: `${countdown(slot.resetAtMs)} · last ${read ?? "reading"}`, title, bar };
    }
    return { chip, state: "grounded", main: `${pct}% ${word}`, sub: `${countdown(slot.resetAtMs)} · ↻${resetText(slot.resetAtMs)}`, title: null, bar };
  }
  if (slot.kind === "manual") {
    return {
      chip,
      state: "manual",
      main: countdownText(slot.manualSeconds),
      sub: `MANUAL · ↻${resetText(slot.resetAtMs)}`,
      title: null,
      bar: elapsedFraction(tracker[tier], nowMs),
    };
  }
  if (slot.kind === "rolled") {
    const { pct, word } = percentOf(entry, slot);
    const readMs = slot.window?.asOfMs ?? slot.window?.capturedAtMs ?? entry?.capturedAtMs ?? null;
    const read = readMs !== null ? resetTimeText(readMs, nowMs) : null;
    const est = slot.estimate !== null ? ` · est ${slot.estimate}%` : "";
    const resetAt = slot.window?.resetAtMs ?? null;
    const title =
      `Last grounded reading ${pct}% ${word}${read !== null ? ` at ${read}` : ""}. The window reset${resetAt !== null ? ` at ${resetTimeText(resetAt, nowMs)}` : ""}` +
      ` after that reading, so it is estimated at ${slot.estimate ?? "—"}% ${word} — usage since the reset is not observed.`;
    return {
      chip,
      state: "rolled",
      main: `${pct}% ${word}`,
      sub: `last ${read !== null ? `@ ${read}` : "reading"}${est}`,
      title,
      bar: clamp01((slot.window?.usedPercent ?? 0) / 100),
    };
  }
  return { chip, state: "idle", main: "idle", sub: "no window", title: null, bar: 0 };
}

// The "Source / freshness" block: one line each.
export function sourceLines(card: AgentCard, nowMs: number): string[] {
  const { tracker, usage } = card;
  if (tracker.custom)
    return [
      `Custom manual tracker — Vexa has no grounded usage or quota source for “${tracker.name}”, so nothing here is detected. Reset windows below are operator-set; execution lanes whose agent is named “${tracker.name}” attach automatically.`,
    ];
  if (!usage || !usage.available)
    return ["No grounded local source parsed — this provider is operator-managed only. Manual windows below are honest, not detected."];
  const status = usage.telemetryStatus;
  const fresh = status === "Connected" || status === "Local Snapshot";
  const sourceLabel = usage.sourceClass ? (SOURCE_CLASS_DESCRIPTIONS[usage.sourceClass] ?? usage.sourceClass) : "unknown source";
  const lines = [`${status} · ${sourceLabel} · ${fresh ? "updated" : "as of"} ${relativeAge(usage.capturedAtMs, nowMs)}`];
  for (const [name, w] of [
    ["5h", usage.session],
    ["7d", usage.weekly],
  ] as const) {
    if (!w || w.usedPercent === null) continue;
    lines.push(`${name}: ${Math.round(w.usedPercent)}% used · ↻${w.resetAtMs !== null ? resetTimeText(w.resetAtMs, nowMs) : "—"} · ${w.confidence ?? "—"}`);
  }
  if (usage.limitReachedType) lines.push(`provider reported a rate limit was hit (${usage.limitReachedType})`);
  const codex = codexDetails(usage, nowMs);
  if (codex) {
    for (const f of codex.facts) lines.push(`${f.key}: ${f.value}`);
    for (const w of codex.otherWindows) lines.push(`${w.slot}: ${w.text}`);
    for (const b of codex.buckets) lines.push(`${b.name ?? b.id}${b.reachedType ? ` (limit hit: ${b.reachedType})` : ""}: ${b.windows.join(" / ") || "—"}`);
  }
  return lines;
}

export function manualWindowState(slot: TierSlot): string {
  if (slot.kind === "manual") return `manual · ${countdownText(slot.manualSeconds)}`;
  if (slot.kind === "grounded") return "grounded telemetry active";
  return "idle";
}

// The custom window fields: empty stays empty; not a number or negative
// reads "0"; else the whole number, capped.
export function durationFieldText(value: string, max: number): string {
  if (value.trim() === "") return "";
  const n = Number(value);
  if (!Number.isFinite(n) || n < 0) return "0";
  return String(Math.min(max, Math.floor(n)));
}

// A datetime-local value ("YYYY-MM-DDTHH:MM") in local time.
export function localMinuteText(ms: number): string {
  const d = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

const shortDay = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" }));

export function laneUpdatedText(atMs: number, nowMs: number): string {
  const s = Math.max(0, (nowMs - atMs) / 1000);
  if (s < 45) return "just now";
  if (s < 3600) return `${Math.max(1, Math.round(s / 60))}m ago`;
  if (s < 86400) return `${Math.round(s / 3600)}h ago`;
  if (s < 14 * 86400) return `${Math.round(s / 86400)}d ago`;
  return shortDay().format(new Date(atMs));
}

// The earliest finite next reset among the cards, as whole seconds from now.
export function nextResetSeconds(cards: readonly AgentCard[], nowMs: number): number | null {
  const at = cards.map((c) => c.nextResetAtMs).filter((x): x is number => x !== null && Number.isFinite(x));
  if (at.length === 0) return null;
  return Math.max(0, Math.round((Math.min(...at) - nowMs) / 1000));
}

// Whether a countdown showing seconds (under an hour) is on a card now or
// will be within one slow clock tick: the panel's clock ticks every second
// then, else every 30 s (its other texts change by the minute at most).
export const SLOW_TICK_MS = 30000;

export function needsSecondTick(cards: readonly AgentCard[], nowMs: number): boolean {
  return cards.some((c) =>
    [c.session, c.weekly].some((slot) => {
      if ((slot.kind !== "grounded" && slot.kind !== "manual") || slot.resetAtMs === null) return false;
      const left = slot.resetAtMs - nowMs;
      return left > 0 && left < 3600000 + SLOW_TICK_MS;
    }),
  );
}
