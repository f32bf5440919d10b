// How a value fits its cell: drawn whole at the cell's size, else smaller
// down to a floor, else in the next shorter form the value allows (a model's
// compact and width labels, a pair on two lines), never cut. Pure: the text
// widths come from the caller's measure.
import { modelPresentation, shortModelName } from "../useCockpitProjectScope/index";

export interface FitBounds {
  maxPx: number;
  minPx: number;
}

// Width in CSS pixels of the widest line of a text drawn at a font size.
export type MeasureText = (text: string, px: number) => number;

export interface FitChoice {
  text: string;
  px: number;
  fits: boolean;
}

const STEP_PX = 0.5;

const lines = (text: string) => text.split("\n");

// Glyph advance of the cockpit's monospace face, in em.
export const MONO_ADVANCE_EM = 0.6;

export function monoMeasure(text: string, px: number): number {
  return Math.max(...lines(text).map((l) => [...l].length)) * MONO_ADVANCE_EM * px;
}

// The first allowed text that fits at some size within the bounds, at the
// largest such size. When none fits even at the floor, the last (shortest)
// text at the floor: the view still draws it whole, and the overflow is a
// layout fault the fitting tests report.
export function fitText(texts: readonly string[], bounds: FitBounds, boxPx: number, measure: MeasureText): FitChoice {
  const forms = texts.filter((t, i) => t !== "" && texts.indexOf(t) === i);
  if (forms.length === 0) return { text: "", px: bounds.maxPx, fits: true };
  for (const text of forms) {
    // Widths grow with the size, so start from the size the box allows.
    const atMax = measure(text, bounds.maxPx);
    let px = atMax <= boxPx ? bounds.maxPx : Math.floor((bounds.maxPx * boxPx) / atMax / STEP_PX) * STEP_PX;
    for (; px >= bounds.minPx; px -= STEP_PX) {
      if (measure(text, px) <= boxPx) return { text, px, fits: true };
    }
  }
  return { text: forms[forms.length - 1], px: bounds.minPx, fits: false };
}

// A model value and its shorter forms, longest first.
export function modelValueForms(value: string, sourceLabel = ""): string[] {
  if (value === "" || value === "--") return [value];
  if (/^detecting/i.test(value)) return [value, "Detecting"];
  const p = modelPresentation(value, sourceLabel);
  return [value, p.compactWithTier, p.compactWidthLabel, shortModelName(value), p.tinyCardLabel];
}

// A text that may break onto a second line, at the blank nearest its middle
// (after a " / " when it has one).
export function twoLines(text: string): string {
  const pair = text.indexOf(" / ");
  if (pair > 0) return `${text.slice(0, pair + 2)}\n${text.slice(pair + 3)}`;
  const blanks = [...text.matchAll(/ /g)].map((m) => m.index ?? 0);
  if (blanks.length === 0) return text;
  const middle = text.length / 2;
  const at = blanks.reduce((best, i) => (Math.abs(i - middle) < Math.abs(best - middle) ? i : best));
  return `${text.slice(0, at)}\n${text.slice(at + 1)}`;
}

export interface ValueFormOptions {
  // A model name: its compact and width labels and its short name follow.
  model?: boolean;
  sourceLabel?: string;
  // Whether the slot has room for a second line: each form is then tried
  // whole on one line, then broken in two, before the next shorter form.
  lines?: 1 | 2;
}

// The forms a value may take in a slot, in the order the fitting tries them.
export function valueForms(value: string, options: ValueFormOptions = {}): string[] {
  const forms = options.model ? modelValueForms(value, options.sourceLabel) : [value];
  const all = options.lines === 2 ? forms.flatMap((f) => [f, twoLines(f)]) : forms;
  return all.filter((f, i) => all.indexOf(f) === i);
}
