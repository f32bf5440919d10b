// The module the emoji font plugin generates (fonts/emoji-font-plugin.ts).
declare module "virtual:vexa-emoji-font" {
  export const EMOJI_FONT_URL: string;
  export const EMOJI_UNICODE_RANGE: string;
}
