// The bundle's font stacks, one rule for every window: each stack names its
// text face, then the bundled colour emoji face, then the generic family. A
// pictograph the text face lacks falls to the bundled face before any system
// font, so a machine without an emoji font never draws empty boxes.
//
// Style sheets use the custom properties (var(--vexa-font-mono), var(--vexa-font-sans),
// var(--vexa-font-emblem)); canvas text, which cannot resolve
// custom properties, uses the literal stacks.
export const EMOJI_FAMILY = "Vexa Emoji";

export const MONO_STACK = `"JetBrains Mono","${EMOJI_FAMILY}",monospace`;
export const SANS_STACK = `"Outfit","${EMOJI_FAMILY}",system-ui,sans-serif`;
// The emblem glyphs: the emoji face first, the text face for anything else.
export const EMBLEM_STACK = `"${EMOJI_FAMILY}","Outfit",sans-serif`;

export function fontTokenRules(emojiUrl: string, unicodeRange: string): string {
  return (
    `@font-face{font-family:"${EMOJI_FAMILY}";font-style:normal;font-display:swap;font-weight:100 900;` +
    `src:url("${emojiUrl}") format("woff2");unicode-range:${unicodeRange}}\n` +
    `:root{--vexa-font-mono:${MONO_STACK};--vexa-font-sans:${SANS_STACK};--vexa-font-emblem:${EMBLEM_STACK}}\n` +
    // Form controls take the browser's own font unless told to inherit, and
    // code and preformatted text the browser's own monospace.
    "button,input,select,textarea{font-family:inherit}\n" +
    "code,pre,kbd,samp{font-family:var(--vexa-font-mono)}"
  );
}
