// Codex facts for the expanded agent views: plan, whether ordinary usage is
// allowed, reset credits, and the native windows and limit buckets that are
// not the 5-hour or weekly cell. Each window is described with how much we
// actually know about it: live, last observed, or rolled past its reset.
import { resetTimeText } from "./tracker-texts";
import { SESSION_MINUTES, WEEKLY_MINUTES, relativeAge, type UsageEntry, type UsageWindow } from "./usage";

export interface CodexFact {
  key: "plan" | "usage allowed" | "reset credits";
  value: string;
  title?: string;
}

export interface CodexBucketDetail {
  id: string;
  name: string | null;
  reachedType: string | null;
  windows: string[];
}

export interface CodexDetails {
  facts: CodexFact[];
  otherWindows: { slot: "primary" | "secondary"; text: string }[];
  buckets: CodexBucketDetail[];
}

function durationText(minutes: number | null): string {
  if (minutes === null || !(minutes > 0)) return "unknown-length window";
  if (minutes % 1440 === 0) return `${minutes / 1440}d window`;
  if (minutes % 60 === 0 && minutes >= 120) return `${minutes / 60}h window`;
  return `${Math.round(minutes)}m window`;
}

function usedText(w: UsageWindow): string {
  return w.usedPercent === null ? "— used" : `${Math.round(w.usedPercent)}% used`;
}

export function describeUsageWindow(w: UsageWindow, entryCapturedAtMs: number | null, nowMs: number): string {
  const dur = durationText(w.windowMinutes);
  if (w.confidence === "rolled") {
    const passed = w.resetAtMs === null ? "" : ` ${resetTimeText(w.resetAtMs, nowMs)}`;
    return `${dur} · reset passed${passed} · was ${usedText(w)} · now unknown`;
  }
  const reset = w.resetProjected ? "not started" : w.resetAtMs !== null ? `↻${resetTimeText(w.resetAtMs, nowMs)}` : "reset unknown";
  if (w.confidence !== "live") {
    const age = relativeAge(w.asOfMs ?? w.capturedAtMs ?? entryCapturedAtMs, nowMs);
    return `${dur} · last observed ${usedText(w)} (${age}) · ${reset}`;
  }
  return `${dur} · ${usedText(w)} · ${reset}`;
}

function facts(entry: UsageEntry): CodexFact[] {
  const out: CodexFact[] = [];
  if (entry.planType) out.push({ key: "plan", value: entry.planType });
  if (typeof entry.ordinaryUsageAllowed === "boolean") out.push({ key: "usage allowed", value: entry.ordinaryUsageAllowed ? "yes" : "no" });
  const n = entry.resetCreditsAvailable;
  if (typeof n === "number") {
    out.push({
      key: "reset credits",
      value: `${n} available`,
      title: `${n} window reset${n === 1 ? "" : "s"} available — a count of resets, not extra percent capacity`,
    });
  }
  return out;
}

// The session cell takes the first native window of 300 minutes and the
// weekly cell the first of 10080; whatever is left is shown here.
function otherWindows(entry: UsageEntry, nowMs: number): CodexDetails["otherWindows"] {
  const slots = [
    { slot: "primary" as const, w: entry.nativePrimary ?? null },
    { slot: "secondary" as const, w: entry.nativeSecondary ?? null },
  ];
  const used = new Set<number>();
  for (const minutes of [SESSION_MINUTES, WEEKLY_MINUTES]) {
    const at = slots.findIndex((s) => s.w?.windowMinutes === minutes);
    if (at >= 0) used.add(at);
  }
  return slots
    .filter((s, i) => s.w !== null && !used.has(i))
    .map((s) => ({ slot: s.slot, text: describeUsageWindow(s.w as UsageWindow, entry.capturedAtMs, nowMs) }));
}

export function codexDetails(entry: UsageEntry | null, nowMs: number): CodexDetails | null {
  if (!entry || entry.provider !== "codex" || entry.sourceClass === "demo_synthetic" || entry.telemetryStatus === "Demo") return null;
  const buckets: CodexBucketDetail[] = Object.values(entry.rateLimitsByLimitId ?? {})
    .filter((b) => b.limitId !== entry.limitId)
    .map((b) => ({
      id: b.limitId,
      name: b.limitName,
      reachedType: b.limitReachedType,
      windows: [b.primary, b.secondary].filter((w): w is UsageWindow => w !== null).map((w) => describeUsageWindow(w, entry.capturedAtMs, nowMs)),
    }));
  const details: CodexDetails = { facts: facts(entry), otherWindows: otherWindows(entry, nowMs), buckets };
  return details.facts.length + details.otherWindows.length + details.buckets.length === 0 ? null : details;
}
