// Time stamps the service moves on every read that the main window does not
// show as they are. Holding the stamp the page already has lets an answer
// that changes nothing on screen leave its record, and every part drawn from
// it, as it was (keepEqualParts then keeps the old record).
import { isObject } from "../../runtime/json";
import type { LiveRecords, Row } from "./live-data";

const MINUTE_MS = 60_000;

function minuteOf(value: unknown): number | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const ms = new Date(value).getTime();
  return Number.isNaN(ms) ? null : Math.floor(ms / MINUTE_MS);
}

// The rolling budget window starts 30 days before each read, so its start
// moves with every poll, while the page shows it to the minute
// (cycle-texts.ts): a start that moved within the minute shown is held.
export function keepShownCycleStart(held: Row, next: Row): Row {
  const was = held.vexa_budget_cycle;
  const now = next.vexa_budget_cycle;
  if (!isObject(was) || !isObject(now) || was.window_start_local === now.window_start_local) return next;
  const minute = minuteOf(now.window_start_local);
  if (minute === null || minute !== minuteOf(was.window_start_local)) return next;
  return { ...next, vexa_budget_cycle: { ...now, window_start_local: was.window_start_local } };
}

// The collectors' status says when it was made (`generated_at`, at every
// depth), which no part of the main window reads: a status that differs
// only there is held whole.
function sameApartFromMade(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((item, i) => sameApartFromMade(item, b[i]));
  if (!isObject(a) || !isObject(b) || Array.isArray(a) || Array.isArray(b)) return false;
  const keys = Object.keys(b);
  if (keys.length !== Object.keys(a).length) return false;
  return keys.every((key) => key in a && (key === "generated_at" || sameApartFromMade(a[key], b[key])));
}

export function holdUnshownStamps(held: LiveRecords, next: LiveRecords): LiveRecords {
  const stats = keepShownCycleStart(held.stats, next.stats);
  const backgroundStatus = sameApartFromMade(held.backgroundStatus, next.backgroundStatus) ? held.backgroundStatus : next.backgroundStatus;
  return stats === next.stats && backgroundStatus === next.backgroundStatus ? next : { ...next, stats, backgroundStatus };
}
