import { assistantScopeKey } from "../../assistant/project-scope/index";

export const projectLimitContractKey = `${assistantScopeKey}:limits`;
