// The colour emoji of the navigation, the mode switcher and the views, from
// the bundle's own subset of Noto Color Emoji (never a system font). The
// faces join the page's text families for exactly the glyphs the subset
// holds, so every other character keeps its own font.
import { EMOJI_FONT_URL, EMOJI_UNICODE_RANGE } from "virtual:vexa-emoji-font";

const FAMILIES = ["Vexa Emoji", "Outfit", "JetBrains Mono"];

export const EMOJI_FONT_STYLES =
  FAMILIES.map(
    (family) =>
      `@font-face{font-family:"${family}";font-style:normal;font-display:swap;font-weight:100 900;src:url("${EMOJI_FONT_URL}") format("woff2");unicode-range:${EMOJI_UNICODE_RANGE}}`,
  ).join("\n") + '\n.vexa-sidebar button{font-family:"Outfit","Vexa Emoji",system-ui,sans-serif}';
