import { describe, expect, it } from "vitest";
import { clampedOrNull, finiteOrNull, nonNegativeOrNull, numericOrNull, positiveOrNull } from "./json";

describe("number readers", () => {
  // value, finiteOrNull, numericOrNull
  it.each([
    [12.5, 12.5, 12.5],
    [0, 0, 0],
    [-3, -3, -3],
    [" 12.5 ", null, 12.5],
    ["1e3", null, 1000],
    ["", null, null],
    ["   ", null, null],
    ["12px", null, null],
    [Number.NaN, null, null],
    [Number.POSITIVE_INFINITY, null, null],
    ["Infinity", null, null],
    [null, null, null],
    [undefined, null, null],
    [true, null, null],
    [[4], null, null],
    [{}, null, null],
  ])("reads %j as %j, or %j when numeric text counts", (value, finite, numeric) => {
    expect(finiteOrNull(value)).toBe(finite);
    expect(numericOrNull(value)).toBe(numeric);
  });

  // value, positiveOrNull, nonNegativeOrNull, clampedOrNull(value, 0, 1)
  it.each([
    [0.5, 0.5, 0.5, 0.5],
    [0, null, 0, 0],
    [-2, null, null, 0],
    [7, 7, 7, 1],
    ["7", null, null, null],
    [null, null, null, null],
    [Number.NaN, null, null, null],
  ])("holds %j to a range: positive %j, non-negative %j, unit %j", (value, positive, nonNegative, unit) => {
    expect(positiveOrNull(value)).toBe(positive);
    expect(nonNegativeOrNull(value)).toBe(nonNegative);
    expect(clampedOrNull(value, 0, 1)).toBe(unit);
  });

  it("reads numeric text in a range when given the text's reading", () => {
    expect(positiveOrNull(numericOrNull(" 3 "))).toBe(3);
    expect(clampedOrNull(numericOrNull("-1"), 0, Number.POSITIVE_INFINITY)).toBe(0);
  });
});
