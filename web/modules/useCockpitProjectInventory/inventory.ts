// Which project map a page shows: the shell's stored provider state of the
// mode when it holds projects, else what the caller passed in.
import type { JsonObject } from "../../runtime/json";
import { isObject } from "../useCockpitProjectScope/index";

export type ProjectMap = JsonObject;

export function initialProjectMap(value: unknown): ProjectMap {
  return isObject(value) ? value : {};
}

export function inventoryFromProviderState(providerState: unknown, fallback: ProjectMap): ProjectMap {
  const projects = isObject(providerState) ? providerState.projects : undefined;
  return isObject(projects) && Object.keys(projects).length > 0 ? projects : fallback;
}
