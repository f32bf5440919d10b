// Assistant project scope (stub until the assistant context lands).
import { useState } from "preact/hooks";

export const assistantScopeKey = "vexa_assistant_project_scope_v1";

export function useAssistantProjectScope(): string | null {
  const [project] = useState<string | null>(null);
  return project;
}

export function assistantScopeLabel(project: string | null): string {
  return project === null ? "All projects" : project;
}
