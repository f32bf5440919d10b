// For the test builds of page modules (probes, the runtime harness): they
// drive page logic, not glyphs, so the emoji font module the bundle's build
// cuts from the font package stands here as a face with no glyphs.
const EMOJI_FONT_ID = "virtual:vexa-emoji-font";

export const emojiFontStandIn = {
  name: "emoji-font-stand-in",
  resolveId: (id) => (id === EMOJI_FONT_ID ? `\0${EMOJI_FONT_ID}` : null),
  load: (id) => (id === `\0${EMOJI_FONT_ID}` ? 'export const EMOJI_FONT_URL = "data:,";\nexport const EMOJI_UNICODE_RANGE = "U+0";\n' : null),
};
