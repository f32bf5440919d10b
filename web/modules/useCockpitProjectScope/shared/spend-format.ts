// Money, number, duration and date texts shared by every surface. Unknown is
// never zero: a value without evidence reads "--" or "—", never "$0.00".
import { numericOrNull } from "../../../runtime/json";
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";
export type Usd = number;

const usd = madeOnFirstUse(() => new Intl.NumberFormat("en-US", { style: "currency", currency: "USD", minimumFractionDigits: 2, maximumFractionDigits: 2 }));
// Date texts are built on every render, once per spending row: each
// toLocale*String call would build a new formatter, which costs far more
// than formatting with a kept one.
const monthDayText = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" }));
const monthDayPadded = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "2-digit" }));
const hourMinute = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit" }));
// Figures with US digit grouping are written per frame (the burn orbit's
// labels) and per row (the replay timeline's token counts).
const grouped = madeOnFirstUse(() => new Intl.NumberFormat("en-US"));
// Precise money keeps two, four or six fraction digits by size, in the
// page's own locale: one kept format per digit count.
const preciseFormat = (maxDigits: number) =>
  madeOnFirstUse(() => new Intl.NumberFormat(undefined, { minimumFractionDigits: 2, maximumFractionDigits: maxDigits }));
const precise = { 2: preciseFormat(2), 4: preciseFormat(4), 6: preciseFormat(6) };

export function formatUsd(value: unknown, unknownText = "--"): string {
  const amount = numericOrNull(value);
  if (amount === null) return unknownText;
  if (amount > 0 && amount < 0.005) return "<$0.01";
  // Anything that rounds to zero (negative zero included) reads "$0.00".
  return usd().format(Math.abs(amount) < 0.005 ? 0 : amount);
}

export function formatUsdPrecise(value: unknown): string {
  const amount = numericOrNull(value);
  if (amount === null) return "—";
  const magnitude = Math.abs(amount);
  const format = magnitude < 0.01 ? precise[6] : magnitude < 1 ? precise[4] : precise[2];
  return `$${format().format(amount)}`;
}

export function formatCompact(value: unknown, unit?: string): string {
  if (typeof value === "string") return value;
  const n = numericOrNull(value);
  if (n === null) return "--";
  if (unit === "$") {
    if (n >= 1e6) return `$${(n / 1e6).toFixed(1)}M`;
    if (n >= 1e3) return `$${(n / 1e3).toFixed(1)}k`;
    return n < 10 ? `$${n.toFixed(2)}` : `$${n.toFixed(0)}`;
  }
  if (unit === "ms") return `${Math.round(n)}ms`;
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)}B`;
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (n >= 1e3) return `${Math.round(n / 1e3)}k`;
  return n.toLocaleString();
}

// "12,400": US digit grouping whatever the page's locale.
export function groupedNumber(value: number): string {
  return grouped().format(value);
}

// The tighter form used in small cells: one decimal for thousands too, small
// numbers as they are.
export function formatCompactDecimal(value: unknown): string {
  if (typeof value === "string") return value;
  const n = numericOrNull(value);
  if (n === null) return "--";
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)}B`;
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (n >= 1e3) return `${(n / 1e3).toFixed(1)}k`;
  return String(n);
}

const COST_NOTE = "Cost and API-equivalent values are derived from observed usage and current catalog pricing, rounded to the nearest cent.";
const PARTIAL_NOTE = " Some requests in this period have no known cost and are not included, so the true amount may be higher.";

export function costNote(partial: boolean): string {
  return partial ? COST_NOTE + PARTIAL_NOTE : COST_NOTE;
}

export function formatDurationHours(hours: unknown): string {
  const h = numericOrNull(hours);
  if (h === null || h <= 0) return "0m";
  if (h >= 48) {
    const days = h / 24;
    return `${days < 10 ? days.toFixed(1) : Math.round(days)}d`;
  }
  const minutes = Math.max(Math.round(h * 60), 1);
  const whole = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (whole >= 1 && whole < 10 && rest > 0) return `${whole}h ${rest}m`;
  if (whole >= 1) return `${whole}h`;
  return `${minutes}m`;
}

export function formatRunwayHours(hours: unknown): string {
  return numericOrNull(hours) === null ? "—" : `~${formatDurationHours(hours)}`;
}

export type ProjectionBasis = "current_pace" | string;
export type ProjectionConfidence = "high" | "medium" | "low" | string;

function validDate(value: unknown): Date | null {
  const date = value instanceof Date ? value : typeof value === "number" || typeof value === "string" ? new Date(value) : null;
  return date && !Number.isNaN(date.getTime()) ? date : null;
}

// "Jan 5": the month and day in English, from one kept format.
export function monthDayLabel(date: Date): string {
  return monthDayText().format(date);
}

function partOfDay(hour: number): string {
  if (hour < 12) return "morning";
  if (hour < 17) return "afternoon";
  if (hour < 21) return "evening";
  return "late";
}

export function projectedDatePhrase(when: unknown, basis: ProjectionBasis, confidence: ProjectionConfidence): string {
  const date = validDate(when);
  if (!date) return "—";
  if (basis === "current_pace" || confidence === "high") {
    return `${monthDayLabel(date)}, ${hourMinute().format(date)}`;
  }
  if (confidence === "medium") return `${monthDayLabel(date)}, ${partOfDay(date.getHours())}`;
  return `Around ${monthDayLabel(date)}`;
}

export function dayLabel(date: Date): string {
  return monthDayPadded().format(date).replace(",", "");
}

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH_DAY = /^([A-Za-z]{3,})\.?\s+(\d{1,2})$/;

// A row's day: an ISO year-month-day read as a local date, a short month and
// day in the current year, else whatever the date parser makes of it.
export function parseRowDay(label: unknown, now: Date): Date | null {
  if (typeof label !== "string" || label.trim() === "") return validDate(label);
  const text = label.trim();
  const iso = ISO_DAY.exec(text);
  if (iso) return new Date(Number(iso[1]), Number(iso[2]) - 1, Number(iso[3]));
  const md = MONTH_DAY.exec(text);
  if (md) return validDate(`${md[1]} ${md[2]}, ${now.getFullYear()}`);
  return validDate(text);
}
