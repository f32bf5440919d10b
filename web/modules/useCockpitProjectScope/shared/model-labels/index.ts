// Model labels and the active-model readout shared by every surface.
export * from "./model-label";
export * from "./model-presentation";
export * from "./active-model";
export * from "./model-readout";
export * from "./model-name";
