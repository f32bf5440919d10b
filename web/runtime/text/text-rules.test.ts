import { describe, expect, it } from "vitest";
import cases from "./whitespace-cases.json";
import { asciiLowerCase, trimUnicodeWhitespace } from "./text-rules";

describe("Unicode white space at the ends", () => {
  it.each(cases.cases)("trims $input to $trimmed", ({ input, trimmed }) => {
    expect(trimUnicodeWhitespace(input)).toBe(trimmed);
  });
});

describe("ASCII case folding", () => {
  it.each([
    ["CTRL+SHIFT+I", "ctrl+shift+i"],
    ["\u0130stanbul", "\u0130stanbul"],
    ["\u00c4BC", "\u00c4bc"],
    ["\u212a", "\u212a"],
  ])("lower-cases %j as %j", (input, lowered) => {
    expect(asciiLowerCase(input)).toBe(lowered);
  });
});
