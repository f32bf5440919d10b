export const promptSuggestions: string[] = [];
