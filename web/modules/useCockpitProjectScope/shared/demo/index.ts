// Demo scenarios, telemetry contracts and the demo data engine shared by
// every page in showcase and sandbox.
export * from "./demo-random";
export * from "./demo-scenarios";
export * from "./demo-seeds";
export * from "./demo-contracts";
export * from "./demo-burn";
export * from "./burn-rows";
export * from "./demo-payload";
export * from "./frontier-sim";
export * from "./frontier-limits";
export * from "./sandbox-state";
export { API_ACTIVITY_KEY, type ApiRuntime, type DemoCallEvent } from "./api-runtime";
export { CALL_COST_RANGES, demoActivity } from "./api-activity";
export { projectSignature } from "./api-projects";
export { pageStorage, type DemoStorage } from "./demo-storage";
export * from "./demo-engine";
