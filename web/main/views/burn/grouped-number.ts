// Whole figures with US digit grouping ("12,400"). The orbit writes its
// labels on every frame it draws: each toLocaleString call would build a
// number format of its own.
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";

const grouped = madeOnFirstUse(() => new Intl.NumberFormat("en-US"));

export function groupedText(value: number): string {
  return grouped().format(value);
}
