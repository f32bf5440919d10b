import { describe, expect, it } from "vitest";
import { parseUnicodeRanges, unicodeRangeText, usedPictographs } from "./emoji-font-plugin";

describe("emoji font subset", () => {
  it("finds the pictographs the sources use, once each, in code point order", () => {
    expect(unicodeRangeText(usedPictographs(['icon: "🔥"', "label ⚙ MANAGE, 🔥 again, text only", "🛰"]))).toBe("U+2699,U+1F525,U+1F6F0");
  });

  it("reads the package's ranges", () => {
    expect([...parseUnicodeRanges("U+1f1e6-1f1e8, U+200d,bogus")]).toEqual([0x1f1e6, 0x1f1e7, 0x1f1e8, 0x200d]);
  });
});
