// Raw model ids turned into the labels people know ("claude-sonnet-4-5" ->
// "Claude Sonnet 4.5"), provider families and the effort vocabulary. Pure.
function capitalise(word: string): string {
  return word === "" ? word : word[0].toUpperCase() + word.slice(1);
}

function variantWords(variant: string): string {
  if (variant.toLowerCase() === "flash-lite") return "Flash-Lite";
  return variant
    .split("-")
    .filter((w) => w !== "")
    .map((w) => capitalise(w.toLowerCase()))
    .join(" ");
}

export function modelLabel(id: unknown): string {
  const raw = typeof id === "string" ? id.trim() : "";
  if (raw === "") return "—";
  const name =
    raw
      .split("/")
      .filter((s) => s !== "")
      .pop() ?? raw;
  const lower = name.toLowerCase();

  const geminiUi = /^gemini-ui-(.+?)(-extended)?$/.exec(lower);
  if (geminiUi) return `Gemini ${variantWords(geminiUi[1])}${geminiUi[2] ? " · Extended" : ""}`;
  if (lower === "claude-3-opus") return "Claude Opus 3";
  if (/^o\d/.test(lower)) return lower;
  const gptThinking = /^gpt-(\d+)-(\d+)-thinking-(standard|extended)$/.exec(lower);
  if (gptThinking) return `GPT-${gptThinking[1]}.${gptThinking[2]} ${capitalise(gptThinking[3])}`;
  const gemini = /^gemini-(\d+)(?:-(\d+))?-([a-z][a-z-]*?)(-preview)?$/.exec(lower);
  if (gemini) {
    const version = gemini[2] === undefined ? gemini[1] : `${gemini[1]}.${gemini[2]}`;
    return `Gemini ${version} ${variantWords(gemini[3])}${gemini[4] ? " Preview" : ""}`;
  }

  let text = name.replace(/-/g, " ");
  text = text.replace(/([A-Za-z])(\d)/g, "$1 $2");
  text = text.replace(/\bgpt\b/gi, "GPT");
  text = text.replace(/\bqwen (\d)/gi, "Qwen$1");
  text = text.replace(/\bgrok (\d+) (\d+)\b/gi, "Grok $1.$2");
  text = text
    .split(" ")
    .map((w) => capitalise(w))
    .join(" ");
  text = text.replace(/(\d)\s+(\d)/g, "$1.$2");
  text = text.replace(/\bGPT (\d)/g, "GPT-$1");
  text = text.replace(/\bFp ?(\d)/g, "FP$1");
  return text.replace(/\s+/g, " ").trim();
}

// A free label is kept as written unless it looks like an id.
export function cleanModelLabel(label: unknown): string {
  const text = typeof label === "string" ? label.replace(/\s+/g, " ").trim() : "";
  if (text === "") return "";
  if (text.includes("/") || /^[A-Za-z0-9.]+(?:[-_][A-Za-z0-9.]+)+$/.test(text)) return modelLabel(text.replace(/_/g, "-"));
  return text;
}

export function providerFamily(provider: unknown): string {
  const text = typeof provider === "string" ? provider.trim().toLowerCase() : "";
  if (text === "" || text === "unknown" || text === "unavailable" || text === "none" || text === "null") return "";
  if (text === "chatgpt" || text === "openai") return "chatgpt";
  if (text === "claude" || text === "anthropic") return "claude";
  if (text === "gemini" || text === "google") return "gemini";
  return text;
}

export const INTERACTION_MODES = ["chat", "work", "code", "cowork", "notebook", "spark", "task"] as const;
export type InteractionMode = (typeof INTERACTION_MODES)[number];

export function interactionMode(value: unknown): InteractionMode | null {
  const text = typeof value === "string" ? value.trim().toLowerCase() : "";
  return (INTERACTION_MODES as readonly string[]).includes(text) ? (text as InteractionMode) : null;
}

export const EFFORT_TOKENS: Readonly<Record<string, { token: string; label: string }>> = Object.freeze({
  instant: { token: "INST", label: "Instant" },
  light: { token: "LIGHT", label: "Light" },
  low: { token: "LOW", label: "Low" },
  medium: { token: "MED", label: "Medium" },
  high: { token: "HIGH", label: "High" },
  xhigh: { token: "XHIGH", label: "Extra High" },
  extra: { token: "EXTRA", label: "Extra" },
  max: { token: "MAX", label: "Max" },
  standard: { token: "STD", label: "Standard" },
  extended: { token: "EXT", label: "Extended" },
});

export function effortToken(effort: unknown): { token: string; label: string } | null {
  const key = typeof effort === "string" ? effort.trim().toLowerCase() : "";
  return Object.prototype.hasOwnProperty.call(EFFORT_TOKENS, key) ? EFFORT_TOKENS[key] : null;
}
