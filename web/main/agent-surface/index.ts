// The shared code of the agent surfaces, reached by lazy views through the
// main window's shared module.
export * from "./controls";
export * from "./lifecycle";
export * from "./paths";
export * from "./request";
