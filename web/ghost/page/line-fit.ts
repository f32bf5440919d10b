// How many rows a wrapped line value may keep so that every line ends inside
// the window. The window's size is fixed, and five lines leave room for about
// one extra row. Long values (a page title, a reason, the expanded CONTEXT
// line) are first held to two rows, then to one, and the rest of each goes
// behind an ellipsis. Nothing is held when the lines already fit, or when
// even one row each would not make room (a toast or the quick actions push
// the lines down for as long as they show).
export interface ValueRows {
  kind: string;
  rows: number;
  rowHeight: number;
}

export interface RowCap {
  cap: number | null;
  // The values the cap shortens.
  held: string[];
}

const NO_CAP: RowCap = { cap: null, held: [] };

export function rowCap(values: readonly ValueRows[], overflowPx: number): RowCap {
  // Half a pixel of rounding is not an overflow.
  if (overflowPx <= 0.5) return NO_CAP;
  for (const cap of [2, 1]) {
    const saved = values.reduce((sum, v) => sum + Math.max(0, v.rows - cap) * v.rowHeight, 0);
    if (saved >= overflowPx - 0.5) return { cap, held: values.filter((v) => v.rows > cap).map((v) => v.kind) };
  }
  return NO_CAP;
}
