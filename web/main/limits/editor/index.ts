// The limit editors' building blocks shared by the Limits and Projects views
// and the Control Center: the effective-cap line, inputs, sliders, switches,
// the review panel and the project limits editor, with their pure helpers.
export * from "./cap-summary";
export * from "./bucket-view";
export * from "./review-texts";
export * from "./autosave";
export * from "./controls";
export * from "./ReviewPanel";
export * from "./ProjectLimitsEditor";
