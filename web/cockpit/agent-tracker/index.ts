import { mountPage } from "../../runtime/useCockpitMode";

export const trackerMount = mountPage;
export const agentTrackerKinds = ["codex", "claude"] as const;
