// The in-app budget alert strip above the view. A limit strip stays at the
// top of the window while the page scrolls; stuck there it folds to its
// badge, title and buttons, so it hides one line of the view instead of five,
// and keeps the room it had in the flow, so nothing under it jumps. Whatever
// the page scrolls into view (a jump to a section, a found word) lands below
// it, through the page's scroll padding: while stuck, the folded strip's own
// height; while not, the style sheet's room for the strip a jump will stick
// and fold (a measure left from an earlier stick would be stale by then).
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { InAppAlert } from "../alerts/alert-derivation";

export interface AlertStripProps {
  banner: InAppAlert;
  onOpenControl(): void;
  onDismiss(): void;
}

// Room kept between the folded strip and what is scrolled in under it.
const LANDING_GAP = 8;

export function AlertStrip({ banner, onOpenControl, onDismiss }: AlertStripProps) {
  const sticks = banner.level === "limit";
  const mark = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLElement>(null);
  const unfolded = useRef(0);
  const [stuck, setStuck] = useState(false);

  // The mark sits just above the strip: once it has left the top of the
  // window the strip is stuck. It does not move with the strip's own height,
  // so folding cannot unstick it.
  useEffect(() => {
    const el = mark.current;
    if (!sticks || !el || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(([entry]) => {
      const now = !entry.isIntersecting && entry.boundingClientRect.top < 0;
      setStuck((was) => {
        if (!was && now && strip.current) unfolded.current = strip.current.offsetHeight;
        return now;
      });
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      setStuck(false);
    };
  }, [sticks]);

  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    const root = document.documentElement;
    if (!stuck) {
      el.style.marginBottom = "";
      return;
    }
    const folded = el.offsetHeight;
    const base = Number.parseFloat(getComputedStyle(el).marginBottom) || 0;
    el.style.marginBottom = `${base + Math.max(0, unfolded.current - folded)}px`;
    root.style.scrollPaddingTop = `${folded + LANDING_GAP}px`;
    return () => {
      el.style.marginBottom = "";
      root.style.removeProperty("scroll-padding-top");
    };
  }, [stuck, banner.key]);

  return (
    <>
      {sticks ? <div ref={mark} class="alert-strip-mark" aria-hidden="true" /> : null}
      <section ref={strip} class={`system-alert-strip ${banner.level}${stuck ? " stuck" : ""}`} role="status" data-alert-key={banner.key}>
        <div class="alert-head">
          <span>{banner.badge || "LOCAL ALERT"}</span>
          <span style={{ color: banner.deliveryTone }}>{banner.deliveryLabel}</span>
        </div>
        <strong>{banner.title}</strong>
        <span class="alert-detail">{banner.detail}</span>
        <small class="alert-detail">{banner.deliveryDetail}</small>
        {banner.activityLabel ? (
          <small class="alert-detail" style={{ color: banner.activityTone }}>
            {banner.activityLabel}
          </small>
        ) : null}
        <div class="alert-actions">
          <button type="button" onClick={onOpenControl}>
            CONTROL CENTER
          </button>
          {banner.dismissible ? (
            <button type="button" onClick={onDismiss}>
              DISMISS
            </button>
          ) : null}
        </div>
      </section>
    </>
  );
}
