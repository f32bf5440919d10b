// The pages' source import graph against the bundle's module graph: a folder
// imports only what its modules import in the graph the bundle graph test
// pins, a module folder is entered only through its index.ts, lazy views reach
// the main window's code only through its shared module, the folders inside
// web/main/ keep their tiers, no entry file is imported by anything, and no
// static imports run in a cycle between folders. The bundle graph test checks
// the built modules; this one checks the sources, so a wrong import fails
// before a build.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { lazyViewModules } from "../bundle-modules.ts";

const webDir = resolve(import.meta.dirname, "..");

// The fixed module graph as the bundle graph test writes it down: each built
// module and the modules it imports statically. One table serves both tests;
// this one maps source folders onto its modules.
function readBundleGraph(): { staticImports: Record<string, string[]>; lazyViews: string[] } {
  const text = readFileSync(join(webDir, "tests/bundle-graph.test.ts"), "utf8");
  const constants = new Map([...text.matchAll(/^const (\w+) = "([^"]+)";$/gm)].map((m) => [m[1], m[2]]));
  const nameOf = (token: string) => {
    const bare = token.trim().replace(/^\[(\w+)\]$/, "$1");
    if (/^"[^"]+"$/.test(bare)) return bare.slice(1, -1);
    return constants.get(bare) ?? bare;
  };
  const listOf = (items: string) =>
    items
      .split(",")
      .filter((item) => item.trim() !== "")
      .map(nameOf);
  const table = /^const staticImports\b[^=]*= \{\n([\s\S]*?)\n\};$/m.exec(text);
  const lazy = /^const lazyViews = \[([^\]]*)\];$/m.exec(text);
  if (!table || !lazy) throw new Error("tests/bundle-graph.test.ts no longer holds the staticImports and lazyViews tables");
  const staticImports: Record<string, string[]> = {};
  for (const line of table[1].split("\n")) {
    const entry = /^\s*(\[\w+\]|"[^"]+"|\w+):\s*\[(.*)\],?$/.exec(line);
    if (!entry) throw new Error(`unread line of the bundle graph: ${line}`);
    staticImports[nameOf(entry[1])] = listOf(entry[2]);
  }
  return { staticImports, lazyViews: listOf(lazy[1]) };
}

const { staticImports, lazyViews } = readBundleGraph();
const RUNTIME_MODULE = "useCockpitMode";

// Entry files by page folder; each is the module of its own name.
const ENTRY_FILES = ["main/main.tsx", "cockpit/cockpit.tsx", "cockpit/cockpit-mini.tsx", "cockpit/halo.tsx", "ghost/ghost.tsx", "assistant/assistant.tsx"];
const VIEWS_SHARED_MODULE = "main/shared.ts";
const VIEW_TABLE_FILE = "main/core/views.ts";
const entryModuleOf = (file: string) => file.replace(/^.*\//, "").replace(/\.tsx?$/, "");

// A folder of the rules and the built modules its code goes into. Inside
// web/main/ every folder is one of its own, in a tier: the root (the entry and
// app/), the views (views/<id>/), the module lazy views take the main window's
// code from (shared.ts), and below them the rest (core/, limits/ and the
// helper folders).
interface Folder {
  name: string;
  modules: readonly string[];
  mainTier?: MainTier;
}

enum MainTier {
  Rest = 0,
  Shared = 1,
  View = 2,
  Root = 3,
}

function folderOf(file: string): Folder {
  const shared = /^modules\/([^/]+)\//.exec(file);
  if (shared) return { name: `modules/${shared[1]}`, modules: [shared[1]] };
  if (file.startsWith("runtime/")) return { name: "runtime", modules: [RUNTIME_MODULE] };
  const view = /^main\/views\/([^/]+)\//.exec(file);
  if (view) return { name: `main/views/${view[1]}`, modules: [lazyViewModules[view[1]] ?? "main"], mainTier: MainTier.View };
  if (file === VIEWS_SHARED_MODULE) return { name: "main/shared", modules: ["main"], mainTier: MainTier.Shared };
  const inMain = /^main\/(?:([^/]+)\/)?/.exec(file);
  if (inMain) {
    const name = inMain[1] === undefined ? "main" : `main/${inMain[1]}`;
    return { name, modules: ["main"], mainTier: name === "main" || name === "main/app" ? MainTier.Root : MainTier.Rest };
  }
  // The build's own configuration and plugins run under node, on the runtime.
  if (/^([^/]+|fonts\/[^/]+)$/.test(file)) return { name: "build", modules: [] };
  const page = /^(cockpit|ghost|assistant)\//.exec(file);
  if (page) return { name: page[1], modules: ENTRY_FILES.filter((entry) => entry.startsWith(`${page[1]}/`)).map(entryModuleOf) };
  throw new Error(`${file} belongs to no folder of the rules`);
}

// The modules a module reaches through static imports, itself included.
function reachedFrom(module: string, seen = new Set<string>()): Set<string> {
  if (seen.has(module)) return seen;
  seen.add(module);
  for (const next of staticImports[module] ?? []) reachedFrom(next, seen);
  return seen;
}

// Whether code in one folder may import the other: a module of the target is
// among the static imports of a module of the importer; the main window also
// loads its lazy views dynamically, and the build uses the runtime. A type
// import leaves no edge in the bundle, so it may also reach sideways, to any
// module that does not itself reach the importer: never back up.
function allowed(from: Folder, to: Folder, dynamic: boolean, typeOnly: boolean): boolean {
  if (from.name === "build") return to.name === "runtime";
  // Code built into the same module.
  if (to.modules.every((m) => from.modules.includes(m))) return true;
  const reached = new Set(from.modules.flatMap((m) => staticImports[m] ?? []));
  if (dynamic && from.modules.includes("main")) for (const view of lazyViews) reached.add(view);
  if (to.modules.some((m) => reached.has(m))) return true;
  return typeOnly && to.modules.every((m) => !from.modules.some((own) => reachedFrom(m).has(own)));
}

interface Import {
  from: string;
  to: string;
  dynamic: boolean;
  // "import type": gone from the built code, so no edge of the bundle graph.
  typeOnly: boolean;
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
  const add = (spec: string, dynamic: boolean, typeOnly = false) => {
    // An asset imported for its built address ("x.css?url") is no module.
    if (!spec.startsWith(".") || spec.endsWith("?url")) return;
    const to = resolveSpecifier(file, spec);
    expect(to, `${file} imports ${spec}, which is no file`).not.toBeNull();
    out.push({ from: file, to: to!, dynamic, typeOnly });
  };
  for (const m of text.matchAll(/^\s*(?:import|export)\b(\s+type\b)?[^"';]*?\bfrom\s*["']([^"']+)["']/gm)) add(m[2], false, m[1] !== undefined);
  for (const m of text.matchAll(/^\s*import\s*["']([^"']+)["']/gm)) add(m[1], false);
  for (const m of text.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)) add(m[1], true);
  return out;
}

const imports = sourceFiles(webDir).flatMap(importsOf);
const crossing = imports.filter((i) => folderOf(i.from).name !== folderOf(i.to).name);

describe("page import graph", () => {
  it("reads the sources", () => {
    expect(imports.length).toBeGreaterThan(100);
  });

  it("imports across folders only as the rules allow", () => {
    const refused = crossing.filter((i) => !allowed(folderOf(i.from), folderOf(i.to), i.dynamic, i.typeOnly)).map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("has a folder under web/modules/ for every shared module of the bundle graph, and no other", () => {
    const pages = new Set([RUNTIME_MODULE, ...ENTRY_FILES.map(entryModuleOf), ...lazyViews]);
    const folders = readdirSync(join(webDir, "modules")).filter((name) => statSync(join(webDir, "modules", name)).isDirectory());
    expect(folders.sort()).toEqual(
      Object.keys(staticImports)
        .filter((m) => !pages.has(m))
        .sort(),
    );
  });

  it("enters a module folder from outside only through its index.ts", () => {
    const refused = crossing
      .filter((i) => folderOf(i.to).name.startsWith("modules/") && i.to !== `${folderOf(i.to).name}/index.ts`)
      .map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("lets lazy views reach the main window's code only through its shared module", () => {
    const refused = imports
      .filter((i) => lazyViewModules[folderOf(i.from).name.replace("main/views/", "")] !== undefined)
      .filter((i) => i.to.startsWith("main/") && folderOf(i.to).name !== folderOf(i.from).name && i.to !== VIEWS_SHARED_MODULE)
      .map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("keeps each tier of web/main/ above the next: root, views, the shared module, the rest", () => {
    const refused = crossing
      .filter((i) => {
        const from = folderOf(i.from).mainTier;
        const to = folderOf(i.to).mainTier;
        if (from === undefined || to === undefined) return false;
        // The view table is where the lazy views are loaded from.
        if (i.dynamic && i.from === VIEW_TABLE_FILE && to === MainTier.View) return false;
        return to > from || (to === from && (to === MainTier.View || to === MainTier.Shared));
      })
      .map((i) => `${i.from} -> ${i.to}`);
    expect(refused).toEqual([]);
  });

  it("names a built module for every view the view table loads lazily, and loads no other view lazily", () => {
    const loaded = imports.filter((i) => i.dynamic && folderOf(i.to).mainTier === MainTier.View);
    expect(loaded.map((i) => i.from).filter((from) => from !== VIEW_TABLE_FILE)).toEqual([]);
    expect(loaded.map((i) => i.to).sort()).toEqual(
      Object.keys(lazyViewModules)
        .map((id) => `main/views/${id}/index.tsx`)
        .sort(),
    );
    expect(Object.values(lazyViewModules).sort()).toEqual([...lazyViews].sort());
  });

  it("imports no entry file", () => {
    expect(imports.filter((i) => ENTRY_FILES.includes(i.to)).map((i) => `${i.from} -> ${i.to}`)).toEqual([]);
  });

  it("has no cycle of static imports between folders", () => {
    const edges = new Map<string, Set<string>>();
    for (const i of crossing) {
      if (i.dynamic) continue;
      const from = folderOf(i.from).name;
      if (!edges.has(from)) edges.set(from, new Set());
      edges.get(from)!.add(folderOf(i.to).name);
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
