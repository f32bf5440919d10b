// Builds one probe module of the tests into a temporary folder with a bare
// index.html that loads it, so a browser test can drive page logic on its own.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { startPages } from "./pages.mjs";
import { emojiFontStandIn } from "./emoji-font-stand-in.mjs";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

// `entry` is relative to web/ ("tests/browser/x-probe.ts"); answers the folder.
export async function buildProbePage(entry, prefix) {
  const dir = mkdtempSync(join(tmpdir(), `vexa-${prefix}-`));
  await build({
    configFile: false,
    logLevel: "silent",
    root: webDir,
    plugins: [emojiFontStandIn],
    build: {
      outDir: dir,
      emptyOutDir: false,
      minify: false,
      target: "es2022",
      lib: { entry: resolve(webDir, entry), formats: ["es"], fileName: () => "probe.js" },
    },
  });
  writeFileSync(join(dir, "index.html"), '<!doctype html><html><body><div id="root"></div><script type="module" src="/probe.js"></script></body></html>');
  return dir;
}

// The probe page built, served and a browser launched for it; close()
// undoes all three.
export async function startProbe(entry, prefix) {
  const dir = await buildProbePage(entry, prefix);
  const pages = await startPages(dir);
  return {
    server: pages.server,
    browser: pages.browser,
    close: async () => {
      await pages.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
