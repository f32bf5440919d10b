// The bundle's fixed modules, by one rule: a file under web/modules/<name>/ is
// built into the module <name>; the shared runtime (web/runtime/ and preact)
// is the module `useCockpitMode`; everything else is inlined into the page or
// lazy view that imports it. Chunk names (and so the "/assets/<name>-<hash>.js"
// keys) come from here and from the entry and view files;
// tests/bundle-graph.test.ts checks the built module names, their static
// imports and every document's preloads against the fixed graph, and
// tests/import-layers.test.ts holds the sources to that same graph.
//
// Adding a file:
// - Code of a shared module goes under that module's folder, and other folders
//   reach it only through the folder's index.ts.
// - Code used by one page only sits beside its entry (web/cockpit/cockpit/...,
//   web/ghost/page/...); it is inlined into the page's own module. Code of one
//   view sits in web/main/views/<id>/; a lazy view's is inlined into that
//   view's module (named below), the rest of the main window's own code (its
//   limits code under web/main/limits/ included) into `main`.
// - Code used by several modules must sit in a module folder. A file that two
//   modules share but no module folder holds becomes an extra chunk with a
//   generated name, and the bundle no longer has its fixed module set (the
//   graph test fails). The same holds for an npm library used by more than one
//   page: add it to the module it belongs to.
// - Lazy views reach the main window's shared code through "../shared"
//   (web/main/shared.ts, which the entry re-exports, so it is built into the
//   `main` module), never by importing the entry or other web/main/* files.
// - A new module folder or a new import between modules is a changed graph:
//   write it into the graph test's table first; the import-layer test reads it
//   from there.
// - A module whose every export is a constant can be folded into its importers
//   and vanish from the bundle; shared modules export functions.
export const RUNTIME_MODULE = "useCockpitMode";

export function bundleModuleOf(moduleId: string): string | null {
  const id = moduleId.replaceAll("\\", "/");
  // The emoji font module the build generates is read by the runtime's font tokens.
  if (/\/node_modules\/(preact|@preact)\/|\/web\/runtime\/|^\0?virtual:vexa-emoji-font$/.test(id)) return RUNTIME_MODULE;
  return /\/web\/modules\/([^/]+)\//.exec(id)?.[1] ?? null;
}

// Entry documents and their entry module names (the entry file of each page is
// the module script its document loads; index.html's becomes `main`).
export const entryDocuments: Record<string, string> = {
  "index.html": "main",
  "cockpit.html": "cockpit",
  "cockpit-mini.html": "cockpit-mini",
  "halo.html": "halo",
  "ghost.html": "ghost",
  "assistant.html": "assistant",
};

// The main window's lazily loaded views (web/main/views/<id>/index.tsx, the
// views main/core/views.ts gives a loader) and the module each is built as.
export const lazyViewModules: Readonly<Record<string, string>> = Object.freeze({
  billing: "BillingSummary",
  limits: "LimitsDashboard",
  alerts_center: "AlertsPage",
  analysis: "EvaluateHub",
  assistant: "VexaAssistantPage",
  token_intelligence: "TokenIntelligence",
  projects: "ProjectNexus",
  give_to_agent: "GiveToAgent",
});

// The module name of a chunk whose entry is a lazy view's index file.
export function lazyViewModuleOf(facadeModuleId: string | null): string | null {
  const view = /\/web\/main\/views\/([^/]+)\/index\.tsx$/.exec(facadeModuleId?.replaceAll("\\", "/") ?? "");
  return view ? (lazyViewModules[view[1]] ?? null) : null;
}
