// Operations built on the limit policy contract: increases, conflict
// resolution, rebasing, the settings fields and the older limit fields.
export * from "./increases";
export * from "./rebase";
export * from "./settings-fields";
export * from "./editor";
export * from "./legacy";
export * from "./editor-states";
