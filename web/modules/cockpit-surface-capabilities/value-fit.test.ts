import { describe, expect, it } from "vitest";
import { fitText, modelValueForms, monoMeasure, twoLines } from "./value-fit";

// 0.6 em a glyph: a 10-character text is 78 px wide at 13 px.
describe("fitText", () => {
  it.each([
    ["fits whole at the cell's size", ["$12.34"], 80, { text: "$12.34", px: 13, fits: true }],
    ["shrinks a six-digit amount within the bounds", ["$123,456.78"], 70, { text: "$123,456.78", px: 10.5, fits: true }],
    ["takes a shorter form when the floor is still too wide", ["Claude Opus 5.5 Thinking", "Opus 5.5"], 50, { text: "Opus 5.5", px: 10, fits: true }],
    ["keeps a number whole and reports the misfit when nothing fits", ["UNAVAILABLE"], 30, { text: "UNAVAILABLE", px: 9, fits: false }],
    ["measures the widest line of a two-line form", ["20 RPM / 1.2k TPM", "20 RPM /\n1.2k TPM"], 70, { text: "20 RPM /\n1.2k TPM", px: 13, fits: true }],
    ["skips empty and repeated forms", ["", "D3", "D3"], 40, { text: "D3", px: 13, fits: true }],
  ])("%s", (_name, texts, box, expected) => {
    expect(fitText(texts, { maxPx: 13, minPx: 9 }, box, monoMeasure)).toEqual(expected);
  });

  it("never goes below the floor or above the top size", () => {
    for (const box of [1, 40, 61, 500]) {
      const { px } = fitText(["$123,456.78"], { maxPx: 13, minPx: 9 }, box, monoMeasure);
      expect(px).toBeGreaterThanOrEqual(9);
      expect(px).toBeLessThanOrEqual(13);
    }
  });
});

describe("shorter forms", () => {
  it.each([
    ["Gemini 2.5 Flash high", ["Gemini 2.5 Flash high", "Gemini 2.5 Flash HIGH", "2.5 Flash HIGH", "Gemini 2.5 Flash", "2.5 Flash High"]],
    ["GPT-5.4 Extended", ["GPT-5.4 Extended", "GPT-5.4 Ext", "GPT-5.4 Ext", "GPT-5.4", "GPT-5.4 Ext"]],
    ["Detecting...", ["Detecting...", "Detecting"]],
    ["--", ["--"]],
  ])("of the model value %s", (value, forms) => expect(modelValueForms(value)).toEqual(forms));

  it.each([
    ["20 RPM / 1.2k TPM", "20 RPM /\n1.2k TPM"],
    ["Guarded / Warning", "Guarded /\nWarning"],
    ["Budget limit missing", "Budget limit\nmissing"],
    ["UNAVAILABLE", "UNAVAILABLE"],
  ])("on two lines: %s", (text, expected) => expect(twoLines(text)).toBe(expected));
});
