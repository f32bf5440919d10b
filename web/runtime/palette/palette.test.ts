// @vitest-environment happy-dom
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { installPalette, PALETTE, paletteRules } from "./palette";

const webDir = resolve(import.meta.dirname, "../..");
const paletteDir = resolve(import.meta.dirname);
const SKIPPED_FOLDERS = new Set(["node_modules", "dist", "tests"]);

const HEX_COLOUR = /#(?:[0-9a-f]{8}|[0-9a-f]{6}|[0-9a-f]{3,4})\b/gi;
// A template literal holding at least one `selector{property:value}` rule is a style sheet.
const TEMPLATE = /`([^`]*)`/g;
const CSS_RULE = /[\w\])*>:-]\s*\{[^{}]*?[a-z-]+\s*:[^{}]*\}/;

// The style sheet text of one source file: the whole of a .css file, the CSS
// template literals of a script module. Colours in script values (canvas
// fills, inline style objects) are not style sheets.
function styleSheetText(path: string, source: string): string[] {
  if (path.endsWith(".css")) return [source];
  return [...source.matchAll(TEMPLATE)].map((m) => m[1]).filter((text) => CSS_RULE.test(text));
}

function hexColours(path: string, source: string): string[] {
  return styleSheetText(path, source).flatMap((text) => text.match(HEX_COLOUR) ?? []);
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return SKIPPED_FOLDERS.has(entry.name) || path === paletteDir ? [] : sourceFiles(path);
    return /\.(css|tsx?)$/.test(entry.name) && !entry.name.includes(".test.") ? [path] : [];
  });
}

const files = sourceFiles(webDir).map((path) => ({ path: relative(webDir, path), source: readFileSync(path, "utf8") }));

describe("the style sheet scan", () => {
  it.each([
    ["a colour in a CSS module", "a/styles.ts", "export const S = `.x{color:#A78BFA;border:1px solid #fff}`;", ["#A78BFA", "#fff"]],
    ["an alpha colour in a gradient", "a/styles.ts", "const S = `.x{background:linear-gradient(#ffffff08 1px,#0008)}`;", ["#ffffff08", "#0008"]],
    ["a .css file", "a/b.css", "body{background:#07040E}", ["#07040E"]],
    ["a canvas fill in script", "a/draw.ts", 'ctx.fillStyle = "#94A3B8";', []],
    ["a template that is no style sheet", "a/text.ts", "const t = `issue #123 is done`;", []],
    ["a palette reference", "a/styles.ts", "const S = `.x{color:var(--violet-400)}`;", []],
  ])("finds %s", (_case, path, source, expected) => {
    expect(hexColours(path, source)).toEqual(expected);
  });
});

describe("the palette", () => {
  it("is the only place a style sheet spells a colour", () => {
    const offenders = files.flatMap(({ path, source }) => hexColours(path, source).map((hex) => `${path}: ${hex}`));
    expect(offenders).toEqual([]);
  });

  it("defines every custom property a style sheet reads that nothing else sets", () => {
    const all = files.map((f) => f.source).join("\n");
    const defined = new Set([...all.matchAll(/(--[\w-]+)\s*:|["'`](--[\w-]+)["'`]/g)].map((m) => m[1] ?? m[2]));
    const missing = files.flatMap(({ path, source }) =>
      styleSheetText(path, source).flatMap((text) =>
        [...text.matchAll(/var\((--[\w-]+)/g)]
          .map((m) => m[1])
          .filter((name) => !(name.slice(2) in PALETTE) && !defined.has(name))
          .map((name) => `${path}: ${name}`),
      ),
    );
    expect(missing).toEqual([]);
  });

  it("holds each colour once, as a full hex value", () => {
    const values = Object.values(PALETTE).map((v) => v.toUpperCase());
    for (const value of values) expect(value).toMatch(/^#[0-9A-F]{6}(?:[0-9A-F]{2})?$/);
    expect(new Set(values).size).toBe(values.length);
  });

  it("goes into the page once, ahead of the sheets already there", () => {
    document.head.innerHTML = "<style id='view'>.x{color:var(--white)}</style>";
    installPalette();
    installPalette();
    const sheets = [...document.head.querySelectorAll("style")];
    expect(sheets.map((s) => s.id)).toEqual(["vexa-palette", "view"]);
    expect(sheets[0].textContent).toBe(paletteRules());
    expect(sheets[0].textContent).toContain("--violet-400:#A78BFA");
  });
});
