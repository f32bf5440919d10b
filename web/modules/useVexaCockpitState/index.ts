// Live cockpit state of the detached pages: the polling loop, the state
// record and its hook, and the playback scheduler of the cockpit's pulse rail.
export * from "./polling";
export * from "./playback";
export * from "./poll-requests";
export * from "../../runtime/poll-order";
export * from "./cockpit-poller";
export * from "./context-pressure";
export * from "./cockpit-state";
export * from "./useVexaCockpitState";
