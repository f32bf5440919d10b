// The enforced-limit scope the assistant sends for its selected project: the
// same builder the Projects view saves with, over the project's own figures.
import { isObject, type Json } from "../assistant-project-scope/index";
import { buildProjectLimitScope, type ProviderLimitForm } from "./scope-builder";

// None when there is no project or the builder refuses its numbers.
export function projectLimitPacket(project: unknown, existingScope: unknown = {}): Json | null {
  if (!isObject(project)) return null;
  const limit = typeof project.limit === "number" ? project.limit : 0;
  try {
    return buildProjectLimitScope({
      project,
      projectLimit: limit,
      providers: (isObject(project.providers) ? project.providers : {}) as Record<string, ProviderLimitForm>,
      existingScope: isObject(existingScope) ? existingScope : {},
    });
  } catch {
    return null;
  }
}

// The selected project's entry of the enforced-limit policy in the settings.
export function enforcedProjectScope(settings: unknown, projectName: string): Json {
  const policy = isObject(settings) ? settings.enforced_limits_v1 : null;
  const projects = isObject(policy) ? policy.projects : null;
  const entry = isObject(projects) ? projects[projectName] : null;
  return isObject(entry) ? entry : {};
}
