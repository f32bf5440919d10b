// Build-side only (runs in Node inside Vite): the colour emoji glyphs the
// pages use, cut out of the Noto Color Emoji web font of the npm package, so
// they render on a machine without an emoji font while the bundle carries a
// few kilobytes instead of megabytes. The module "virtual:vexa-emoji-font"
// gives the font's URL and the unicode-range of the glyphs it holds. Never
// imported by page code other than through that module.
//
// The cut is made by fontTools (Debian's python3-fonttools with
// python3-brotli for WOFF2): it keeps the COLR/CPAL colour layers, which the
// package's own slices (SVG colour only) and the wasm subsetters on npm drop.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

const VIRTUAL_ID = "virtual:vexa-emoji-font";
const RESOLVED_ID = `\0${VIRTUAL_ID}`;
const SOURCE_FILE = /\.(ts|tsx)$/;
const SKIPPED_DIRS = new Set(["node_modules", "tests", "dist", "fonts", "test-results"]);
const PICTOGRAPH = /\p{Extended_Pictographic}/gu;
// Debian's interpreter, where python3-fonttools is installed (a python3
// earlier on PATH may be another installation without it).
const PYTHON = "/usr/bin/python3";

function sourceFiles(dir: string, out: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name) && !entry.name.startsWith(".")) sourceFiles(full, out);
    } else if (SOURCE_FILE.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) out.push(full);
  }
  return out;
}

// Code points of "U+1f1e6-1f1ff,U+200d" style ranges.
export function parseUnicodeRanges(text: string): Set<number> {
  const out = new Set<number>();
  for (const part of text.split(",")) {
    const m = /^\s*U\+([0-9a-f]+)(?:-([0-9a-f]+))?\s*$/i.exec(part);
    if (!m) continue;
    const from = Number.parseInt(m[1], 16);
    const to = m[2] ? Number.parseInt(m[2], 16) : from;
    for (let c = from; c <= to; c += 1) out.add(c);
  }
  return out;
}

export function usedPictographs(texts: Iterable<string>): number[] {
  const found = new Set<number>();
  for (const text of texts) for (const m of text.matchAll(PICTOGRAPH)) found.add(m[0].codePointAt(0) as number);
  return [...found].sort((a, b) => a - b);
}

export function unicodeRangeText(codePoints: readonly number[]): string {
  return codePoints.map((c) => `U+${c.toString(16).toUpperCase()}`).join(",");
}

export function vexaEmojiFont(root: string): Plugin {
  const require = createRequire(join(root, "package.json"));
  let build = false;
  let cached: Promise<{ font: Buffer; range: string }> | null = null;
  const subset = () => {
    cached ??= (async () => {
      const pkg = dirname(require.resolve("@fontsource/noto-color-emoji/package.json"));
      const covered = new Set<number>();
      for (const range of Object.values(JSON.parse(readFileSync(join(pkg, "unicode.json"), "utf8")) as Record<string, string>)) {
        for (const c of parseUnicodeRanges(range)) covered.add(c);
      }
      const glyphs = usedPictographs(sourceFiles(root).map((f) => readFileSync(f, "utf8"))).filter((c) => covered.has(c));
      const range = unicodeRangeText(glyphs);
      // The cut takes seconds; the same glyphs of the same package give the same font.
      const version = JSON.parse(readFileSync(join(pkg, "package.json"), "utf8")).version as string;
      const cacheDir = join(root, "node_modules", ".cache", "vexa-emoji");
      const cached = join(cacheDir, `${createHash("sha256").update(`${version}\0${range}`).digest("hex").slice(0, 16)}.woff2`);
      if (existsSync(cached)) return { font: readFileSync(cached), range };
      const out = mkdtempSync(join(tmpdir(), "vexa-emoji-"));
      try {
        const file = join(out, "vexa-emoji.woff2");
        execFileSync(PYTHON, [
          "-m",
          "fontTools.subset",
          join(pkg, "files/noto-color-emoji-emoji-400-normal.woff2"),
          `--unicodes=${unicodeRangeText([...glyphs, 0xfe0f])}`,
          "--flavor=woff2",
          "--drop-tables+=SVG",
          `--output-file=${file}`,
        ]);
        const font = readFileSync(file);
        mkdirSync(cacheDir, { recursive: true });
        writeFileSync(`${cached}.part`, font);
        renameSync(`${cached}.part`, cached);
        return { font, range };
      } finally {
        rmSync(out, { recursive: true, force: true });
      }
    })();
    return cached;
  };
  return {
    name: "vexa-emoji-font",
    configResolved(config) {
      build = config.command === "build";
    },
    resolveId(id) {
      return id === VIRTUAL_ID ? RESOLVED_ID : null;
    },
    async load(id) {
      if (id !== RESOLVED_ID) return null;
      const { font, range } = await subset();
      const url = build
        ? `import.meta.ROLLUP_FILE_URL_${this.emitFile({ type: "asset", name: "vexa-emoji.woff2", source: font })}`
        : JSON.stringify(`data:font/woff2;base64,${font.toString("base64")}`);
      return `export const EMOJI_FONT_URL = ${url};\nexport const EMOJI_UNICODE_RANGE = ${JSON.stringify(range)};\n`;
    },
  };
}
