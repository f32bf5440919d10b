// The tracker strip component: a module of its own, apart from the strip's
// rows and lanes (agent-tracker-strip), which pages without the strip use too.
export * from "./AgentTrackerStrip";
