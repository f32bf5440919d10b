// Provider API keys never sit in the provider state, local storage or the
// shell's files: the key goes to the service's vault (the per-mode demo
// store in showcase and sandbox) and the page keeps only a masked form.
export const MASK_PREFIX = "••••";

export function maskApiKey(key: string): string {
  const text = key.trim();
  if (text === "") return "";
  return text.length >= 12 ? `${MASK_PREFIX}${text.slice(-4)}` : MASK_PREFIX;
}

export function isMaskedKey(value: unknown): value is string {
  return typeof value === "string" && value.startsWith(MASK_PREFIX);
}
