import { describe, expect, it } from "vitest";
import { clampedOrNull, finiteOrNull, keepEqualParts, nonNegativeOrNull, numericOrNull, positiveOrNull } from "./json";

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

describe("keepEqualParts", () => {
  const before = { stamp: "18:28:23", providers: { openai: { cost: 1.5 } }, rows: [{ day: "12-01" }, { day: "12-02" }], flag: null };

  it("answers the old record itself when nothing differs", () => {
    expect(keepEqualParts(before, structuredClone(before))).toBe(before);
  });

  // change, branches that must be the old objects, branches that must be new
  it.each([
    ["a moved stamp", { ...structuredClone(before), stamp: "18:28:28" }, ["providers", "rows"], []],
    ["a changed leaf", { ...structuredClone(before), providers: { openai: { cost: 2 } } }, ["rows"], ["providers"]],
    ["a row more", { ...structuredClone(before), rows: [{ day: "12-01" }, { day: "12-02" }, { day: "12-03" }] }, ["providers"], ["rows"]],
    ["a key more", { ...structuredClone(before), extra: 1 }, ["providers", "rows"], []],
  ])("after %s keeps the unchanged branches and renews the rest", (_, next, kept, fresh) => {
    const out = keepEqualParts(before as unknown, next) as Record<string, unknown>;
    expect(out).not.toBe(before);
    expect(out).toEqual(next);
    for (const key of kept) expect(out[key]).toBe((before as Record<string, unknown>)[key]);
    for (const key of fresh) expect(out[key]).not.toBe((before as Record<string, unknown>)[key]);
  });

  it("keeps the unchanged rows inside a changed list", () => {
    const next = { ...structuredClone(before), rows: [{ day: "12-01" }, { day: "12-09" }] };
    const out = keepEqualParts(before, next);
    expect(out.rows[0]).toBe(before.rows[0]);
    expect(out.rows[1]).toEqual({ day: "12-09" });
  });

  it("takes the new record when a key went away, and whole values of other kinds", () => {
    const { flag: _, ...without } = structuredClone(before);
    expect(keepEqualParts(before, without)).toEqual(without);
    expect(keepEqualParts(before, without)).not.toBe(before);
    const when = new Date(0);
    expect(keepEqualParts({ when: new Date(0) }, { when }).when).toBe(when);
    expect(keepEqualParts([1, 2], { 0: 1, 1: 2 })).toEqual({ 0: 1, 1: 2 });
  });
});
