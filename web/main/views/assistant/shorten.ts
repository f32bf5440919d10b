// Recent prompts shown on one line: long texts keep their first and last
// words with " ... " between, never cutting inside a word near the cut.
export function shortenPrompt(prompt: string): string {
  const text = prompt.replace(/\s+/g, " ").trim();
  if (text.length <= 109) return text;
  let head = text.slice(0, 76).replace(/ +$/, "");
  const headBlank = head.lastIndexOf(" ");
  if (headBlank >= 47) head = head.slice(0, headBlank);
  let tail = text.slice(-28).replace(/^ +/, "");
  const tailBlank = tail.indexOf(" ");
  if (tailBlank >= 1 && tailBlank <= 10) tail = tail.slice(tailBlank + 1);
  return `${head} ... ${tail}`;
}

// Newest first, at most five, a re-sent prompt moved to the front.
export function withRecentPrompt(recent: readonly string[], prompt: string): string[] {
  const collapsed = prompt.replace(/\s+/g, " ").trim();
  if (collapsed === "") return [...recent];
  return [collapsed, ...recent.filter((p) => p.replace(/\s+/g, " ").trim() !== collapsed)].slice(0, 5);
}
