// The provider and model catalog.
export * from "./catalog";
export * from "./lookup";
export { compareModels, sortModels, statusRank, tierRank, verificationRank, type SortMode } from "./ordering";
export * from "./queries";
export * from "./presentation";
