// Runtime doctor snapshot (stub until App Health lands). Depends on the project scope only.
import { defaultCockpitProjectScope, type CockpitProjectScope } from "../useCockpitProjectScope/index";

export interface DoctorSnapshotStub {
  scope: CockpitProjectScope;
  taken_at: string;
}

export function takeDoctorSnapshot(now: Date): DoctorSnapshotStub {
  return { scope: defaultCockpitProjectScope(), taken_at: now.toISOString() };
}

// The Ghost's metric scope and the monitored page's project identity.
export * from "./ghost-scope";

// Hand-off templates and requests, the insertion protocol, chat targets and
// the runtime doctor snapshot.
export * from "./handoff-templates";
export * from "./handoff-request";
export * from "./handoff-flow";
export * from "./chat-targets";
export * from "./doctor-snapshot";
