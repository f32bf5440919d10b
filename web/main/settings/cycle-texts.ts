// The budget cycle as the page words it: time zone, window and next reset.
// The service names its window; a rolling window has a start but no reset,
// so it is never described as the calendar month.
import { asObject, type JsonObject as Row } from "../../runtime/json";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";

export interface CycleTexts {
  timeZone: string;
  window: string;
  nextReset: string;
}

export const CALENDAR_MONTH_WINDOW = "Current local calendar month";
export const DATE_NOT_AVAILABLE = "Not available";
export const ROLLING_NEXT_RESET = "No fixed reset (rolling 30 days)";

function readDate(value: unknown): Date | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// Kept: the cycle texts are built on every render of the main window.
const cycleDate = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }));

// en-US short month, day, hour and two-digit minute, the first comma as " ·".
export function cycleDateText(date: Date): string {
  return cycleDate().format(date).replace(",", " ·");
}

function zoneText(cycle: Row, browserZone: string | null): string {
  const zone = typeof cycle.timezone === "string" && cycle.timezone ? cycle.timezone : browserZone || "Local time";
  const abbrev = typeof cycle.timezone_abbrev === "string" ? cycle.timezone_abbrev : "";
  return abbrev && abbrev !== zone ? `${zone} (${abbrev})` : zone;
}

export function browserTimeZone(): string | null {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || null;
  } catch {
    return null;
  }
}

export function budgetCycleTexts(cycleRecord: unknown, now: Date, browserZone: string | null = browserTimeZone()): CycleTexts {
  const cycle = asObject(cycleRecord);
  const timeZone = zoneText(cycle, browserZone);
  if (cycle.window === "rolling_30_days") {
    const start = readDate(cycle.window_start_local) ?? new Date(now.getTime() - 30 * 24 * 3600 * 1000);
    return { timeZone, window: `Rolling 30 days · ${cycleDateText(start)} -> now`, nextReset: ROLLING_NEXT_RESET };
  }
  const hasStart = cycle.window_start_local !== undefined && cycle.window_start_local !== null;
  const hasReset = cycle.next_reset_local !== undefined && cycle.next_reset_local !== null;
  const start = hasStart ? readDate(cycle.window_start_local) : new Date(now.getFullYear(), now.getMonth(), 1);
  const reset = hasReset ? readDate(cycle.next_reset_local) : new Date(now.getFullYear(), now.getMonth() + 1, 1);
  if (!start || !reset) return { timeZone, window: CALENDAR_MONTH_WINDOW, nextReset: DATE_NOT_AVAILABLE };
  return { timeZone, window: `${cycleDateText(start)} -> ${cycleDateText(reset)}`, nextReset: cycleDateText(reset) };
}
