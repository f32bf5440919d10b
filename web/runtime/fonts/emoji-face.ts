// The font tokens with the bundle's own emoji face: its URL and the glyphs it
// holds come from the build (fonts/emoji-font-plugin.ts).
import { EMOJI_FONT_URL, EMOJI_UNICODE_RANGE } from "virtual:vexa-emoji-font";
import { fontTokenRules } from "./font-stacks";

export const FONT_TOKEN_RULES = fontTokenRules(EMOJI_FONT_URL, EMOJI_UNICODE_RANGE);
