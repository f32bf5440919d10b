// Build-side only (runs in Node inside Vite): computes the build identity of
// the page sources and defines it for the page code. The digest is SHA-256
// over every page source file (sorted by path; each path and its bytes, NUL
// separated), so two trees with the same sources get the same digest whatever
// their commit. Never imported by page code.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import type { Plugin } from "vite";
import { makeBuildIdentity } from "./identity-fields.ts";

const SOURCE_FILE = /\.(ts|tsx|html|css|json|svg|webmanifest|js)$/;
const SKIPPED_DIRS = new Set(["node_modules", "tests", "dist", ".vite"]);

function listSources(root: string, dir = root, out: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name) && !entry.name.startsWith(".")) listSources(root, full, out);
    } else if (SOURCE_FILE.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && entry.name !== "package-lock.json") {
      out.push(relative(root, full).split(sep).join("/"));
    }
  }
  return out;
}

export function digestSources(root: string): string {
  const hash = createHash("sha256");
  for (const path of listSources(root).sort()) {
    hash.update(path);
    hash.update("\0");
    hash.update(readFileSync(join(root, path)));
    hash.update("\0");
  }
  return hash.digest("hex");
}

function git(root: string, args: string[]): string | null {
  try {
    return execFileSync("git", args, { cwd: root, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return null;
  }
}

export function vexaBuildIdentity(root: string): Plugin {
  return {
    name: "vexa-build-identity",
    config() {
      const commit = git(root, ["rev-parse", "HEAD"]) ?? "";
      const dirty = (git(root, ["status", "--porcelain"]) ?? "") !== "";
      const identity = makeBuildIdentity(commit, dirty, digestSources(root));
      const apiBase = process.env.VEXA_BUILD_API_BASE;
      const define: Record<string, string> = { __VEXA_BUILD_IDENTITY__: JSON.stringify(identity) };
      if (apiBase !== undefined) define.__VEXA_BUILD_API_BASE__ = JSON.stringify(apiBase);
      return { define };
    },
  };
}
