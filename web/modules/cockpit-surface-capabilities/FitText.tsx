// A value drawn to fit its box: the box's own width decides, so the box must
// get its width from the layout (a grid cell, a fixed lane, a flex item with
// min-width 0), never from the text. Refits when the box or the loaded fonts
// change or the page is shown again; a hidden page or a box without layout
// measures nothing and keeps what it shows. Style sheets put FIT_TEXT_CSS
// last, so its white-space (a two-line form breaks only at its own line
// break) wins over theirs.
import type { JSX } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { fitText, monoMeasure, type FitChoice, type MeasureText } from "./value-fit";

let measureContext: CanvasRenderingContext2D | null | undefined;

// Text widths from the element's own font, through one offscreen canvas.
function elementMeasure(el: HTMLElement): MeasureText {
  if (measureContext === undefined) measureContext = document.createElement("canvas").getContext?.("2d") ?? null;
  const ctx = measureContext;
  if (!ctx) return monoMeasure;
  const style = getComputedStyle(el);
  const spacing = Number.parseFloat(style.letterSpacing) || 0;
  const upper = style.textTransform === "uppercase";
  return (text, px) => {
    ctx.font = `${style.fontStyle} ${style.fontWeight} ${px}px ${style.fontFamily}`;
    return Math.max(
      ...text.split("\n").map((line) => {
        const shown = upper ? line.toUpperCase() : line;
        return ctx.measureText(shown).width + spacing * [...shown].length;
      }),
    );
  };
}

export interface FitTextProps {
  // The value and the shorter forms it allows, longest first.
  texts: readonly string[];
  maxPx: number;
  minPx: number;
  class?: string;
  style?: JSX.CSSProperties;
  title?: string;
  [attr: `data-${string}`]: string | undefined;
}

export function FitText({ texts, maxPx, minPx, class: className, style, title, ...data }: FitTextProps) {
  const ref = useRef<HTMLSpanElement | null>(null);
  const key = `${maxPx}|${minPx}|${texts.join("\u0000")}`;
  const [choice, setChoice] = useState<FitChoice & { key: string }>({ text: texts[0] ?? "", px: maxPx, fits: true, key });
  const shown = choice.key === key ? choice : { text: texts[0] ?? "", px: maxPx, fits: true, key };

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const refit = () => {
      // A hidden page measures nothing; it refits when it is shown again.
      if (document.visibilityState === "hidden") return;
      // Less than half a pixel of slack keeps rounding from clipping a glyph.
      const box = el.clientWidth - 0.5;
      if (box <= 0) return;
      const next = fitText(texts, { maxPx, minPx }, box, elementMeasure(el));
      setChoice((prev) => (prev.key === key && prev.text === next.text && prev.px === next.px ? prev : { ...next, key }));
    };
    refit();
    // A refit inside the observer's own delivery would resize what it
    // observes in the same frame (a "ResizeObserver loop" error), so it waits
    // for the next frame; a hidden window has none and does nothing.
    let frame = 0;
    const later = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(refit);
    };
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(later);
    observer?.observe(el);
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    fonts?.addEventListener?.("loadingdone", later);
    document.addEventListener("visibilitychange", later);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      fonts?.removeEventListener?.("loadingdone", later);
      document.removeEventListener("visibilitychange", later);
    };
  }, [key]);

  return (
    <span
      ref={ref}
      class={className ? `vexa-fit ${className}` : "vexa-fit"}
      style={{ ...style, fontSize: `${shown.px}px` }}
      title={title}
      data-fit={shown.text === texts[0] ? "whole" : "short"}
      {...data}
    >
      {shown.text}
    </span>
  );
}

// The box rules FitText needs, for the pages' style sheets.
export const FIT_TEXT_CSS = ".vexa-fit{display:block;min-width:0;max-width:100%;overflow:hidden;white-space:pre;line-height:1.3}";
