// Demo scenarios, telemetry contracts and the demo data engine shared by
// every page in showcase and sandbox.
export * from "./demo-random";
export * from "./demo-scenarios";
export * from "./demo-seeds";
export * from "./demo-contracts";
export * from "./demo-burn";
export * from "./demo-payload";
export * from "./demo-engine";
