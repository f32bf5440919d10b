// The custom range picker's arithmetic: month calendars from Sunday, the
// 12-position hour dial with its AM/PM halves, and the applied range.

// The weeks of a month, Sunday first; null pads the days outside it.
export function monthWeeks(year: number, month: number): (number | null)[][] {
  const first = new Date(year, month, 1).getDay();
  const days = new Date(year, month + 1, 0).getDate();
  const cells: (number | null)[] = [...Array(first).fill(null), ...Array.from({ length: days }, (_, i) => i + 1)];
  while (cells.length % 7) cells.push(null);
  return Array.from({ length: cells.length / 7 }, (_, w) => cells.slice(w * 7, w * 7 + 7));
}

// A click on dial position p (1..12) in the morning or afternoon half.
export function hourFromDial(position: number, pm: boolean): number {
  if (position === 12) return pm ? 12 : 0;
  return pm ? position + 12 : position;
}

// Where the dial's hand points for an hour (12 for 0 and 12).
export const dialPosition = (hour: number): number => hour % 12 || 12;

export const clampHour = (hour: number): number => Math.min(23, Math.max(0, Math.round(Number.isFinite(hour) ? hour : 0)));

// The AM/PM toggle moves the hour by 12.
export const toggleHalf = (hour: number): number => (hour < 12 ? hour + 12 : hour - 12);

export interface RangeDraft {
  startDate: string; // YYYY-MM-DD
  startHour: number;
  endDate: string;
  endHour: number;
}

// From the start date at hh:00:00.000 to the end date at hh:59:59.999, local
// time; a reversed range is swapped.
export function appliedRange(d: RangeDraft): { start: number; end: number } {
  const at = (date: string, hour: number, end: boolean) => {
    const [y, m, day] = date.split("-").map(Number);
    return end ? new Date(y, m - 1, day, hour, 59, 59, 999).getTime() : new Date(y, m - 1, day, hour, 0, 0, 0).getTime();
  };
  const start = at(d.startDate, d.startHour, false);
  const end = at(d.endDate, d.endHour, true);
  if (start <= end) return { start, end };
  return { start: at(d.endDate, d.endHour, false), end: at(d.startDate, d.startHour, true) };
}
