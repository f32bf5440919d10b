// The text an operator sees for a failed assistant request or runtime test:
// secrets redacted, known provider-access mix-ups explained, and the
// service's runtime diagnostics appended when it sent them.
import type { ProviderAuthStatus } from "./provider-auth";
import { isObject, text, type Json } from "./json";

const TOKEN = "[A-Za-z0-9._~+/=-]+";
// Google OAuth access tokens carry this fixed vendor prefix.
const GOOGLE_TOKEN_PREFIX = "ya29.";

export function redactFailureText(raw: unknown): string {
  return String(raw ?? "")
    .trim()
    .replace(new RegExp(`Bearer ${TOKEN}`, "gi"), "Bearer [redacted]")
    .replace(new RegExp(`ya29\\.${TOKEN}`, "g"), `${GOOGLE_TOKEN_PREFIX}[redacted]`)
    .replace(/<urlopen error\s*/gi, "")
    .replace(/>$/, "")
    .trim();
}

function detailMessage(detail: unknown): string {
  if (isObject(detail)) return text(detail.message) || text(detail.detail) || text(detail.error);
  return detail === null || detail === undefined ? "" : String(detail);
}

function diagnosticsLine(diag: Json): string {
  const selected = text(diag.selected_model) || text(diag.model);
  const runtimeModel = text(diag.runtime_model);
  const project = text(diag.google_cloud_project) || text(diag.project);
  const location = text(diag.google_cloud_location) || text(diag.location);
  const vertex = project !== "" || location !== "" || diag.runtime_path === "vertex_ai_adc" || diag.provider_auth_mode === "vertex_ai_adc";
  const parts = [
    text(diag.runtime_path) && `runtime path ${text(diag.runtime_path)}`,
    text(diag.provider) && `provider ${text(diag.provider)}`,
    selected && `selected model ${selected}`,
    runtimeModel && runtimeModel !== selected ? `runtime model ${runtimeModel}` : "",
    vertex ? `Vertex ${project || "project missing"}/${location || "location missing"}` : "",
  ].filter((p) => p !== "");
  return parts.length ? `Runtime diagnostics: ${redactFailureText(parts.join(" · "))}.` : "";
}

const VERTEX_KEY_TEXT =
  "Google Vertex AI / Cloud ADC is the configured assistant route. No Google vault key is required for Vertex. Refresh backend status or restart the active backend if this request still reports a vault-key requirement.";
const GOOGLE_KEY_INVALID = "Google AI Studio API key is invalid. Check the saved Google vault key or switch the backend to Vertex AI ADC.";
const VERTEX_MODEL_TEXT =
  "This Vertex model is not available for this project/location. Check model access and location, or explicitly choose Google API-key access.";

const containsAny = (haystack: string, needles: readonly string[]) => needles.some((n) => haystack.includes(n));

export function assistantErrorText(detail: unknown, providerId: unknown, auth: ProviderAuthStatus | null, fallback = "Assistant request failed"): string {
  const message = redactFailureText(detailMessage(detail));
  const lower = message.toLowerCase();
  const diag = isObject(detail) && isObject(detail.runtime_diagnostics) ? detail.runtime_diagnostics : null;
  const provider = String(providerId ?? "")
    .trim()
    .toLowerCase();
  const vertex =
    provider === "google" && (auth?.isGoogleVertexActive === true || diag?.provider_auth_mode === "vertex_ai_adc" || diag?.runtime_path === "vertex_ai_adc");
  let out: string;
  if (vertex && containsAny(lower, ["no vault-backed api key", "vault key is configured", "vault-backed provider key", "provider key missing"]))
    out = VERTEX_KEY_TEXT;
  else if (provider === "google" && containsAny(lower, ["api key not valid", "api_key_invalid", "invalid api key"])) out = GOOGLE_KEY_INVALID;
  else if (vertex && containsAny(lower, ["publisher model", "not found", "does not have access", "no access"])) out = VERTEX_MODEL_TEXT;
  else out = message || fallback;
  const line = diag ? diagnosticsLine(diag) : "";
  return line ? `${out}\n${line}` : out;
}
