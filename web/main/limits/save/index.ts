// The limit apply path and its save hook.
export * from "./apply";
export * from "./useLimitSaver";
