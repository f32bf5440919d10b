// The bundle's fixed module table: which source files make up each shared
// module. Chunk names (and so the "/assets/<name>-<hash>.js" keys) come from
// here; the bundle-graph test checks the built module names and static
// imports against the fixed graph. Put a new source file under the module it
// belongs to; a file listed nowhere is inlined into the module that imports it.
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
  { name: "project-limit-contract", test: /\/web\/limits\/project-contract\// },
];

// Entry documents and their entry module names.
export const entryDocuments: Record<string, string> = {
  "index.html": "main",
  "cockpit.html": "cockpit",
  "cockpit-mini.html": "cockpit-mini",
  "halo.html": "halo",
  "ghost.html": "ghost",
  "assistant.html": "assistant",
};
