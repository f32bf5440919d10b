// The shared page runtime built on its own as an ES module with its export
// names kept (the bundle's chunks rename them), so a browser test can call
// every bridge wrapper inside a page loaded from the real bundle.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { emojiFontStandIn } from "./emoji-font-stand-in.mjs";

export async function buildRuntimeHarness() {
  const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
  const outDir = mkdtempSync(join(tmpdir(), "vexa-runtime-harness-"));
  await build({
    configFile: false,
    logLevel: "silent",
    root: webDir,
    plugins: [emojiFontStandIn],
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      target: "es2022",
      lib: { entry: resolve(webDir, "runtime/index.ts"), formats: ["es"], fileName: () => "runtime.js" },
    },
  });
  return { dir: outDir, file: join(outDir, "runtime.js") };
}
