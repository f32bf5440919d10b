import type { AppMode } from "../../runtime/useCockpitMode";
import { mountPage } from "../../runtime/useCockpitMode";

export interface CockpitProjectScope {
  mode?: string;
  projectName?: string;
  appMode?: AppMode;
}

export const mountScoped = mountPage;
