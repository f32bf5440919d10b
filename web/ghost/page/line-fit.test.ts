import { describe, expect, it } from "vitest";
import { rowCap, type ValueRows } from "./line-fit";

const row = 15.6;
const lines = (...rows: number[]): ValueRows[] => rows.map((n, i) => ({ kind: `line${i}`, rows: n, rowHeight: row }));

describe("rows a wrapped value may keep", () => {
  it.each([
    ["lines that fit", lines(1, 1, 2, 1, 1), -2, null, []],
    ["half a pixel of rounding", lines(1, 1, 2, 1, 1), 0.4, null, []],
    ["a four-row title a row and a bit too long", lines(1, 4, 1, 1, 1), row + 3, 2, ["line1"]],
    ["a three-row title exactly a row too long", lines(1, 3, 1, 1, 1), row, 2, ["line1"]],
    ["two three-row values three rows too long", lines(3, 3, 1, 1, 1), 3 * row, 1, ["line0", "line1"]],
    ["a two-row model and a three-row reason two rows too long", lines(2, 1, 3, 1, 1), 2 * row, 1, ["line0", "line2"]],
  ])("holds %s", (_, values, overflow, cap, held) => {
    expect(rowCap(values, overflow)).toEqual({ cap, held });
  });

  it("holds nothing when even one row each leaves the lines too long", () => {
    // A toast over the lines' room: holding every value would still not
    // bring the last line back, and would only cut the values.
    expect(rowCap(lines(2, 1, 1, 1, 1), 3 * row)).toEqual({ cap: null, held: [] });
  });
});
