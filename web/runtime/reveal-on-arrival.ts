// Brings something that arrives after a wait (an assistant's answer) into
// view once, when it lands out of sight: its start is scrolled to the top of
// its scroller. An operator who scrolled while waiting has chosen where to
// look, so the page then leaves the scroll where it is.
import { useEffect, useRef, type MutableRef } from "preact/hooks";
import { motionState } from "./motion/index";

// A scroll position within this many pixels of the one at the start of the
// wait counts as not moved (sub-pixel rounding, a late layout shift).
const MOVED_PX = 4;

export interface RevealInputs {
  // Whether the scroller moved since the wait began.
  scrolledSinceWait: boolean;
  // The arrival's box and the visible part of its scroller, in one frame.
  top: number;
  bottom: number;
  viewTop: number;
  viewBottom: number;
}

// Reveal when the arrival's start is out of view, or it runs on past the
// visible bottom from anywhere but the top half (so most of it is hidden).
export function shouldReveal({ scrolledSinceWait, top, bottom, viewTop, viewBottom }: RevealInputs): boolean {
  if (scrolledSinceWait) return false;
  if (top < viewTop || top >= viewBottom) return true;
  return bottom > viewBottom && top > viewTop + (viewBottom - viewTop) / 2;
}

function scrollerOf(el: HTMLElement): HTMLElement {
  for (let e = el.parentElement; e; e = e.parentElement) {
    const y = getComputedStyle(e).overflowY;
    if ((y === "auto" || y === "scroll") && e.scrollHeight > e.clientHeight) return e;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

// `arrival` changes identity when something new arrives (null while none);
// `waiting` is true while it is awaited. `target` is the element whose start
// is shown; `scroller`, when given, is the element that scrolls it (needed
// when the target is drawn only once something has arrived).
export function useRevealOnArrival(
  arrival: unknown,
  waiting: boolean,
  target: MutableRef<HTMLElement | null>,
  scroller?: MutableRef<HTMLElement | null>,
): void {
  const start = useRef<{ scroller: HTMLElement; top: number } | null>(null);
  const seen = useRef(arrival);

  useEffect(() => {
    const host = scroller?.current ?? (target.current ? scrollerOf(target.current) : null);
    if (!waiting || !host) return;
    start.current = { scroller: host, top: host.scrollTop };
  }, [waiting]);

  useEffect(() => {
    const previous = seen.current;
    seen.current = arrival;
    const wait = start.current;
    const el = target.current;
    if (arrival === null || arrival === previous || !wait || !el) return;
    start.current = null;
    const scroller = wait.scroller;
    const rootScroller = scroller === document.scrollingElement || scroller === document.documentElement;
    const view = rootScroller ? { top: 0, bottom: window.innerHeight } : scroller.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    const reveal = shouldReveal({
      scrolledSinceWait: Math.abs(scroller.scrollTop - wait.top) > MOVED_PX,
      top: box.top,
      bottom: box.bottom,
      viewTop: view.top,
      viewBottom: view.bottom,
    });
    if (!reveal) return;
    el.scrollIntoView({ block: "start", behavior: motionState() === "on" ? "smooth" : "auto" });
  }, [arrival]);
}
