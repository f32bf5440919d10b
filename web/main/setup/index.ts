export * from "./integration-status";
export * from "./setup-steps";
export * from "./key-helpers";
