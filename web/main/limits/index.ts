// The main window's limit code: the policy contract, its operations, project
// records, the provider state store and the apply path. Lazy views reach it
// through the main module rather than importing these files.
export * from "./policy/index";
export * from "./changes/index";
export * from "./projects/index";
export * from "./store/index";
export * from "./save/index";
export * from "./flight-rules/index";
export * from "./editor/index";
