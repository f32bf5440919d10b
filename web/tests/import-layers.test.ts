// The pages' source import graph against the folder rules: which folders may
// import which, lazy views reaching the main window's code only through its
// shared module, no entry file imported by anything, and no cycle of static
// imports between folders. The bundle graph test checks the built modules;
// this one checks the sources, so a wrong import fails before a build.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const webDir = resolve(import.meta.dirname, "..");

// Folders by the first pattern their path (relative to web/) matches.
const FOLDERS: ReadonlyArray<readonly [name: string, test: RegExp]> = [
  ["runtime/live-state", /^runtime\/live-state\//],
  ["runtime/project-inventory", /^runtime\/project-inventory\//],
  ["runtime", /^runtime\//],
  ["limits/project-contract", /^limits\/project-contract\//],
  ["limits", /^limits\//],
  ["assistant/project-scope", /^assistant\/project-scope\//],
  ["assistant/prompt-suggestions", /^assistant\/prompt-suggestions\//],
  ["assistant", /^assistant\//],
  ["cockpit/shared", /^cockpit\/(project-scope|display-prefs|shared)\//],
  ["cockpit/scrollbar-theme", /^cockpit\/scrollbar-theme\//],
  ["cockpit/agent-tracker", /^cockpit\/agent-tracker\//],
  ["cockpit/surface", /^cockpit\/surface\//],
  ["cockpit", /^cockpit\//],
  ["ghost/surface-state", /^ghost\/surface-state\//],
  ["ghost/doctor", /^ghost\/doctor\//],
  ["ghost", /^ghost\//],
  ["main/views", /^main\/views\//],
  ["main", /^main\//],
  // The build's own configuration and plugins.
  ["build", /^([^/]+|fonts\/[^/]+)$/],
];

// What each folder may import besides itself. The shared runtime imports no
// other folder; shared modules import only what sits below them.
const ALLOWED: Record<string, readonly string[]> = {
  runtime: [],
  "runtime/live-state": ["runtime", "cockpit/shared"],
  "runtime/project-inventory": ["runtime", "cockpit/shared"],
  "cockpit/shared": ["runtime"],
  "cockpit/scrollbar-theme": [],
  "cockpit/agent-tracker": ["runtime"],
  "cockpit/surface": ["runtime", "cockpit/shared"],
  "ghost/doctor": ["cockpit/shared"],
  "ghost/surface-state": ["runtime", "cockpit/shared", "ghost/doctor"],
  "assistant/project-scope": ["runtime"],
  "assistant/prompt-suggestions": [],
  "limits/project-contract": ["assistant/project-scope"],
  limits: ["runtime"],
  cockpit: [
    "runtime",
    "runtime/live-state",
    "runtime/project-inventory",
    "cockpit/shared",
    "cockpit/scrollbar-theme",
    "cockpit/agent-tracker",
    "cockpit/surface",
    "ghost/surface-state",
  ],
  ghost: ["runtime", "runtime/live-state", "cockpit/shared", "cockpit/scrollbar-theme", "cockpit/agent-tracker", "ghost/surface-state", "ghost/doctor"],
  assistant: ["runtime", "assistant/project-scope", "assistant/prompt-suggestions", "limits/project-contract"],
  main: [
    "runtime",
    "limits",
    "assistant/project-scope",
    "cockpit/shared",
    "cockpit/agent-tracker",
    "cockpit/surface",
    "ghost/surface-state",
    "ghost/doctor",
    "main/views",
  ],
  "main/views": ["main", "cockpit/shared", "cockpit/agent-tracker", "assistant/project-scope", "assistant/prompt-suggestions", "limits/project-contract"],
  build: ["runtime"],
};

const ENTRY_FILES = ["main/main.tsx", "cockpit/cockpit.tsx", "cockpit/cockpit-mini.tsx", "cockpit/halo.tsx", "ghost/ghost.tsx", "assistant/assistant.tsx"];
const VIEWS_SHARED_MODULE = "main/shared.ts";

interface Import {
  from: string;
  to: string;
  dynamic: boolean;
}

function sourceFiles(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (name === "node_modules" || name === "dist" || relative(webDir, path) === "tests") continue;
    if (statSync(path).isDirectory()) sourceFiles(path, out);
    else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) out.push(relative(webDir, path));
  }
  return out;
}

function resolveSpecifier(from: string, spec: string): string | null {
  const base = resolve(webDir, dirname(from), spec);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")])
    if (existsSync(candidate) && statSync(candidate).isFile()) return relative(webDir, candidate);
  return null;
}

function importsOf(file: string): Import[] {
  const text = readFileSync(join(webDir, file), "utf8");
  const out: Import[] = [];
  const add = (spec: string, dynamic: boolean) => {
    // An asset imported for its built address ("x.css?url") is no module.
    if (!spec.startsWith(".") || spec.endsWith("?url")) return;
    const to = resolveSpecifier(file, spec);
    expect(to, `${file} imports ${spec}, which is no file`).not.toBeNull();
    out.push({ from: file, to: to!, dynamic });
  };
  for (const m of text.matchAll(/^\s*(?:import|export)\b[^"';]*?\bfrom\s*["']([^"']+)["']/gm)) add(m[1], false);
  for (const m of text.matchAll(/^\s*import\s*["']([^"']+)["']/gm)) add(m[1], false);
  for (const m of text.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)) add(m[1], true);
  return out;
}

function folderOf(file: string): string {
  const found = FOLDERS.find(([, test]) => test.test(file));
  if (!found) throw new Error(`${file} belongs to no folder of the rules`);
  return found[0];
}

const imports = sourceFiles(webDir).flatMap(importsOf);
const crossing = imports.filter((i) => folderOf(i.from) !== folderOf(i.to));

describe("page import graph", () => {
  it("reads the sources", () => {
    expect(imports.length).toBeGreaterThan(100);
  });

  it("imports across folders only as the rules allow", () => {
    const refused = crossing.filter((i) => !(ALLOWED[folderOf(i.from)] ?? []).includes(folderOf(i.to))).map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("lets lazy views reach the main window's code only through its shared module", () => {
    const refused = imports
      .filter((i) => folderOf(i.from) === "main/views" && folderOf(i.to) === "main" && i.to !== VIEWS_SHARED_MODULE)
      .map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("imports no entry file", () => {
    expect(imports.filter((i) => ENTRY_FILES.includes(i.to)).map((i) => `${i.from} -> ${i.to}`)).toEqual([]);
  });

  it("has no cycle of static imports between folders", () => {
    const edges = new Map<string, Set<string>>();
    for (const i of crossing) {
      if (i.dynamic) continue;
      const from = folderOf(i.from);
      if (!edges.has(from)) edges.set(from, new Set());
      edges.get(from)!.add(folderOf(i.to));
    }
    const cycles: string[] = [];
    const state = new Map<string, "open" | "done">();
    const visit = (node: string, path: string[]) => {
      if (state.get(node) === "done") return;
      if (state.get(node) === "open") {
        cycles.push([...path.slice(path.indexOf(node)), node].join(" -> "));
        return;
      }
      state.set(node, "open");
      for (const next of edges.get(node) ?? []) visit(next, [...path, node]);
      state.set(node, "done");
    };
    for (const node of edges.keys()) visit(node, []);
    expect(cycles).toEqual([]);
  });
});
