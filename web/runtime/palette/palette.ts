// The pages' colours, one custom property each, so every style sheet names a
// colour instead of spelling it and a tone changes in one place. A colour of
// the Tailwind scales keeps that scale's name (`violet-400`); the app's own
// tones are named by hue family and HSL lightness (`violet-l20`, a `b` marking
// a near twin that is still a different colour). An alpha variant adds its
// alpha byte (`white-a08`).
//
// Canvas drawing and inline style values in script cannot resolve custom
// properties and keep their literals; so does each page's inline error screen,
// which must draw when the bundle itself failed.
import PALETTE from "./colors.json";

const SHEET_ID = "vexa-palette";

export { PALETTE };

export function paletteRules(palette: Readonly<Record<string, string>> = PALETTE): string {
  return `:root{${Object.entries(palette)
    .map(([name, value]) => `--${name}:${value}`)
    .join(";")}}`;
}

// Puts the palette into the page once, ahead of any view's own sheet, with
// the other page-wide tokens (`extraRules`: the font stacks) in the same sheet.
export function installPalette(doc: Document = document, extraRules = ""): void {
  if (doc.getElementById(SHEET_ID)) return;
  const sheet = doc.createElement("style");
  sheet.id = SHEET_ID;
  sheet.textContent = extraRules ? `${paletteRules()}\n${extraRules}` : paletteRules();
  doc.head.prepend(sheet);
}
