// Project limit contract: building a project's limit scope from a form.
// Depends on the assistant scope only.
import { assistantScopeLabel } from "../../assistant/project-scope/index";

export { buildProjectBudget, buildRateBucket, buildProjectLimitScope, type ProviderLimitForm } from "./scope-builder";

export function projectLimitContractLabel(project: string | null): string {
  return `${assistantScopeLabel(project)} limits`;
}
