// Project limit contract (stub until the project limits land). Depends on the assistant scope only.
import { assistantScopeLabel } from "../../assistant/project-scope/index";

export function projectLimitContractLabel(project: string | null): string {
  return `${assistantScopeLabel(project)} limits`;
}
