// The bundle's fixed module table: which source files make up each shared
// module. Chunk names (and so the "/assets/<name>-<hash>.js" keys) come from
// here and from the entry and view files; tests/bundle-graph.test.ts checks
// the built module names, their static imports and every document's preloads
// against the fixed graph.
//
// Adding a file:
// - Code of a shared module goes under that module's folder (table below),
//   e.g. a new cockpit display-preference hook under web/cockpit/display-prefs/
//   lands in `useCockpitProjectScope`.
// - Code used by one page only sits beside its entry (web/cockpit/cockpit/...,
//   web/ghost/page/... or any folder no group matches); it is inlined into the
//   page's own module. Code of one lazy view sits under web/main/views/<View>/
//   and is inlined into that view's module.
// - Code used by several modules must sit in a group folder. A file that two
//   modules share but no group claims becomes an extra chunk with a generated
//   name, and the bundle no longer has its fixed module set (the graph test
//   fails). The same holds for an npm library used by more than one page:
//   add a test for it to the group it belongs to.
// - Lazy views reach the main window's shared code through "../shared"
//   (web/main/shared.ts, which the entry re-exports, so it is built into the
//   `main` module), never by importing the entry or other web/main/* files.
// - Imports between folders must follow the graph: the shared runtime
//   (web/runtime/ outside live-state/ and project-inventory/, plus preact)
//   imports no other module; `vexa-doctor-snapshot` imports only the project
//   scope; `project-limit-contract` only the assistant scope; and so on, as
//   the graph test lists. A new edge means a changed graph: check the test first.
//   tests/import-layers.test.ts holds the sources to the same folder rules.
// - A module whose every export is a constant can be folded into its importers
//   and vanish from the bundle; shared modules export functions.
export interface ModuleGroup {
  name: string;
  test: RegExp;
}

// Order matters: the first group whose test matches a module id wins.
export const moduleGroups: ModuleGroup[] = [
  { name: "useVexaCockpitState", test: /\/web\/runtime\/live-state\// },
  { name: "useCockpitProjectInventory", test: /\/web\/runtime\/project-inventory\// },
  { name: "useCockpitMode", test: /\/node_modules\/(preact|@preact)\/|\/web\/runtime\// },
  { name: "assistant-prompt-suggestions", test: /\/web\/assistant\/prompt-suggestions\// },
  { name: "assistant-project-scope", test: /\/web\/assistant\/project-scope\// },
  { name: "detached-scrollbar-theme", test: /\/web\/cockpit\/scrollbar-theme\// },
  { name: "useCockpitProjectScope", test: /\/web\/cockpit\/(project-scope|display-prefs|shared)\// },
  { name: "AgentTrackerStrip", test: /\/web\/cockpit\/agent-tracker\/AgentTrackerStrip\.tsx$/ },
  { name: "agent-tracker-strip", test: /\/web\/cockpit\/agent-tracker\// },
  { name: "cockpit-surface-capabilities", test: /\/web\/cockpit\/surface\// },
  { name: "ghost-surface-state", test: /\/web\/ghost\/surface-state\// },
  { name: "vexa-doctor-snapshot", test: /\/web\/ghost\/doctor\// },
  // The rest of web/limits/ (policy, changes, projects, provider-state store,
  // apply path) is the main window's own code: only web/main/ imports it, so
  // it is inlined into `main`, and lazy views take it from "../shared".
  { name: "project-limit-contract", test: /\/web\/limits\/project-contract\// },
];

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

// The main window's lazily loaded views: web/main/views/<name>.tsx, each its
// own module of the same name.
export const lazyViewModules = [
  "BillingSummary",
  "LimitsDashboard",
  "AlertsPage",
  "EvaluateHub",
  "VexaAssistantPage",
  "TokenIntelligence",
  "ProjectNexus",
  "GiveToAgent",
] as const;
