// Prompt suggestions (stub until the suggestion catalogue lands). Imports nothing.
export function promptSuggestionsFor(project: string | null): string[] {
  return project === null ? [] : [`What is ${project} spending today?`];
}
