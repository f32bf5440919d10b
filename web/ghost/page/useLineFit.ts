// Measures the lines as they wrap on their own and holds long values to
// fewer rows when the lines would run past the window's bottom edge (see
// line-fit.ts). It measures again when the values change, when the lines'
// room changes (a toast, the quick actions, a resize) and when the fonts
// have loaded.
import { useLayoutEffect, useState } from "preact/hooks";
import { rowCap, type RowCap, type ValueRows } from "./line-fit";

function naturalRows(list: HTMLElement): ValueRows[] {
  return [...list.querySelectorAll<HTMLElement>("[data-line]")].flatMap((line) => {
    const value = line.querySelector<HTMLElement>("[data-line-value]");
    if (!value) return [];
    const rowHeight = Number.parseFloat(getComputedStyle(value).lineHeight);
    if (!(rowHeight > 0)) return [];
    return [{ kind: line.dataset.line ?? "", rows: Math.round(value.getBoundingClientRect().height / rowHeight), rowHeight }];
  });
}

function overflowOf(list: HTMLElement): number {
  const last = list.lastElementChild;
  return last ? last.getBoundingClientRect().bottom - document.documentElement.clientHeight : 0;
}

const UNMEASURED: RowCap & { key: string } = { key: "", cap: null, held: [] };

export function useLineFit(list: { current: HTMLElement | null }, valuesKey: string): RowCap {
  const [room, setRoom] = useState(0);
  const key = `${valuesKey}\u0000${room}`;
  const [fit, setFit] = useState(UNMEASURED);

  // A new key draws the lines uncapped first; this measures that layout.
  useLayoutEffect(() => {
    const el = list.current;
    if (!el || fit.key === key) return;
    setFit({ key, ...rowCap(naturalRows(el), overflowOf(el)) });
  }, [key]);

  useLayoutEffect(() => {
    const box = list.current?.parentElement;
    if (!box) return undefined;
    // Measuring inside the observer's own delivery would resize what it
    // observes in the same frame, so it waits for the next one.
    let frame = 0;
    const later = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => setRoom((n) => n + 1));
    };
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(later);
    observer?.observe(box);
    document.fonts?.addEventListener?.("loadingdone", later);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      document.fonts?.removeEventListener?.("loadingdone", later);
    };
  }, []);

  return fit.key === key ? fit : UNMEASURED;
}
