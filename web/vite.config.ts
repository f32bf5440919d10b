import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import { bundleModuleOf, entryDocuments, lazyViewModuleOf } from "./bundle-modules.ts";
import { vexaBuildIdentity } from "./runtime/build-identity/vite-plugin.ts";
import { vexaEmojiFont } from "./fonts/emoji-font-plugin.ts";

const root = import.meta.dirname;
const outDir = process.env.VEXA_DIST_DIR ?? resolve(root, "../dist");

export default defineConfig({
  root,
  base: "/",
  plugins: [preact(), vexaBuildIdentity(root), vexaEmojiFont(root)],
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    rolldownOptions: {
      input: Object.fromEntries(Object.keys(entryDocuments).map((doc) => [doc.replace(/\.html$/, ""), resolve(root, doc)])),
      output: {
        entryFileNames: (chunk) => `assets/${chunk.name === "index" ? "main" : chunk.name}-[hash].js`,
        chunkFileNames: (chunk) => `assets/${lazyViewModuleOf(chunk.facadeModuleId) ?? "[name]"}-[hash].js`,
        assetFileNames: "assets/[name]-[hash][extname]",
        codeSplitting: {
          includeDependenciesRecursively: false,
          groups: [{ name: bundleModuleOf }],
        },
      },
    },
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "tests/browser/**"],
    environment: "node",
  },
});
