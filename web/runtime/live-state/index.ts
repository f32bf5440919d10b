import { mountPage } from "../useCockpitMode";
import { useCockpitProjectScope, type CockpitProjectScope } from "../../cockpit/project-scope/index";

// Stub until the live cockpit state lands.
export const liveStateMount: typeof mountPage = (rootId, node) => mountPage(rootId, node);
export function useVexaCockpitState(): { scope: CockpitProjectScope } {
  return { scope: useCockpitProjectScope() };
}
