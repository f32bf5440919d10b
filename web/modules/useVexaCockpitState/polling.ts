// The live cockpit state's poll: the runtime's visible-only loop, every 3 s.
export { startVisiblePolling, type VisibilityTarget, type VisiblePollingOptions } from "../../runtime/visible-polling";

export const LIVE_POLL_MS = 3000;
