// The project scope module's one door: the cockpit project scope and its page
// hook, the display preferences, and what every surface shares beside them
// (spend formats, budget cycle, alert posture, model labels, the demo engine,
// reload triggers and record sync).
export * from "./project-scope/index";
export * from "./shared/index";
export * from "./shared/model-labels/index";
export * from "./shared/demo/index";
export * from "./shared/reload-triggers";
export * from "./shared/record-sync";
export * from "./shared/useDemoCockpitSnapshot";
