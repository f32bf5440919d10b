import { mountPage } from "../runtime/useCockpitMode";
import { assistantScopeKey } from "./project-scope/index";
import { promptSuggestions } from "./prompt-suggestions/index";
import { projectLimitContractKey } from "../limits/project-contract/index";

export const assistantModules = [assistantScopeKey, promptSuggestions, projectLimitContractKey];
mountPage("assistant-root", <div />);
(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
