// Texts of the manual reset trackers: interval lengths, reset times, and the
// duration a user types for a window (hours and minutes for a session, days,
// hours and minutes for a week).
import { numericOrNull } from "../../runtime/json";
import type { Tier } from "./reset-trackers";

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const DAY_MS = 86400000;

export function intervalText(seconds: number): string {
  const total = Math.max(0, Math.round(seconds / 60));
  const d = Math.floor(total / 1440);
  const h = Math.floor((total % 1440) / 60);
  const m = total % 60;
  if (d > 0) return h > 0 ? `${d}d ${h}h` : `${d}d`;
  if (h > 0) return m > 0 ? `${h}h ${m}m` : `${h}h`;
  return `${m}m`;
}

// Local wall-clock time of a reset: "HH:MM" today, "Tue HH:MM" within the
// next seven days, else "May 12 HH:MM".
export function resetTimeText(atMs: number, nowMs: number): string {
  const at = new Date(atMs);
  const now = new Date(nowMs);
  const pad = (n: number) => String(n).padStart(2, "0");
  const time = `${pad(at.getHours())}:${pad(at.getMinutes())}`;
  if (at.toDateString() === now.toDateString()) return time;
  if (atMs > nowMs && atMs - nowMs < 7 * DAY_MS) return `${WEEKDAYS[at.getDay()]} ${time}`;
  return `${MONTHS[at.getMonth()]} ${at.getDate()} ${time}`;
}

export interface DurationParts {
  days?: unknown;
  hours?: unknown;
  minutes?: unknown;
}

const LIMITS: Record<Tier, { days: number; hours: number; minutes: number }> = {
  session: { days: 0, hours: 4, minutes: 59 },
  weekly: { days: 6, hours: 23, minutes: 59 },
};

export const DURATION_CHOICES: Readonly<{ hours: readonly number[]; days: readonly number[] }> = Object.freeze({
  hours: Object.freeze([1, 2, 3, 4]),
  days: Object.freeze([1, 2, 3, 4, 5, 6]),
});

// A typed part: a whole non-negative number up to its limit; anything
// negative, fractional text or unreadable counts as 0.
function part(value: unknown, max: number): number {
  const n = numericOrNull(value);
  if (n === null || n < 0) return 0;
  return Math.min(max, Math.floor(n));
}

export function durationSeconds(tier: Tier, parts: DurationParts): number {
  const limit = LIMITS[tier];
  return part(parts.days, limit.days) * 86400 + part(parts.hours, limit.hours) * 3600 + part(parts.minutes, limit.minutes) * 60;
}
