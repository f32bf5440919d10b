// The service's routes as the pages call them. A new route call is one
// function in the file of its area here, returning an ApiAnswer.
export * from "./client";
export * from "./service";
export * from "./credits";
export * from "./stats";
export * from "./history";
export * from "./notifications";
export * from "./settings";
export * from "./sandbox";
export * from "./status";
export * from "./doctor-status";
export * from "./agents";
export * from "./agent-activity";
export * from "./security";
export * from "./vault";
export * from "./assistant";
