import { mountPage } from "../useCockpitMode";
import { useCockpitProjectScope } from "../../cockpit/project-scope/index";

// Stub until the project inventory lands.
export const inventoryMount: typeof mountPage = (rootId, node) => mountPage(rootId, node);
export function useCockpitProjectInventory(): string[] {
  const scope = useCockpitProjectScope();
  return scope.projectName === null ? [] : [scope.projectName];
}
