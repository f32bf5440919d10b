import { describe, expect, it } from "vitest";
import { EMBLEM_STACK, EMOJI_FAMILY, MONO_STACK, SANS_STACK, fontTokenRules } from "./font-stacks";

const families = (stack: string) => stack.split(",").map((f) => f.trim().replace(/^"|"$/g, ""));

describe("the bundle's font stacks", () => {
  it.each([
    ["mono", MONO_STACK, "JetBrains Mono", "monospace"],
    ["sans", SANS_STACK, "Outfit", "sans-serif"],
  ])("%s: the text face, then the emoji face ahead of every generic family", (_name, stack, text, generic) => {
    const list = families(stack);
    expect(list[0]).toBe(text);
    expect(list[1]).toBe(EMOJI_FAMILY);
    expect(list.at(-1)).toBe(generic);
  });

  it("draws emblems with the emoji face first", () => {
    expect(families(EMBLEM_STACK)[0]).toBe(EMOJI_FAMILY);
  });

  it("declares the emoji face for its glyphs only and the three stack tokens", () => {
    const rules = fontTokenRules("/assets/emoji.woff2", "U+1F525,U+26A1");
    expect(rules).toContain(`font-family:"${EMOJI_FAMILY}"`);
    expect(rules).toContain('src:url("/assets/emoji.woff2") format("woff2");unicode-range:U+1F525,U+26A1');
    expect(rules).toContain(`--vexa-font-mono:${MONO_STACK};--vexa-font-sans:${SANS_STACK};--vexa-font-emblem:${EMBLEM_STACK}`);
  });
});
