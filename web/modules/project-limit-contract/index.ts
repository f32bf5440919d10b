// Project limit contract: building a project's limit scope from a form, and
// the limit packet the assistant sends for its selected project.
// Depends on the assistant scope only.
import { assistantScopeLabel } from "../assistant-project-scope/index";

export { buildProjectBudget, buildRateBucket, buildProjectLimitScope, type ProviderLimitForm } from "./scope-builder";
export { projectLimitPacket, enforcedProjectScope } from "./assistant-packet";

export function projectLimitContractLabel(project: string | null): string {
  return `${assistantScopeLabel(project)} limits`;
}
