// Where a new chat opens for the monitored thread's provider (the same
// provider project when the page proved one), the route back to the
// monitored thread, and the paste address Copy+Open hands the extension.
// Pure; only https addresses on the three providers' web apps come out.
import type { JsonObject as Json } from "../../runtime/json";
import { objectOrNull } from "../useCockpitProjectScope/index";

export const CHAT_APPS = {
  chatgpt: { origin: "https://chatgpt.com", hosts: ["chatgpt.com"], legacy: "chat.openai.com" },
  claude: { origin: "https://claude.ai", hosts: ["claude.ai"], legacy: "" },
  gemini: { origin: "https://gemini.google.com", hosts: ["gemini.google.com"], legacy: "" },
} as const;
export type ChatProvider = keyof typeof CHAT_APPS;

const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

function hostIsOrUnder(host: string, domain: string): boolean {
  return host === domain || host.endsWith(`.${domain}`);
}

export function providerOfHost(host: string): ChatProvider | "unknown" {
  const h = host.toLowerCase();
  if (hostIsOrUnder(h, "chatgpt.com") || h === CHAT_APPS.chatgpt.legacy) return "chatgpt";
  if (hostIsOrUnder(h, "claude.ai")) return "claude";
  if (hostIsOrUnder(h, "gemini.google.com")) return "gemini";
  return "unknown";
}

function providerOfWord(word: string): ChatProvider | "unknown" {
  const w = word.toLowerCase();
  if (w.includes("chatgpt") || w.includes("openai")) return "chatgpt";
  if (w.includes("claude") || w.includes("anthropic")) return "claude";
  if (w.includes("gemini") || w.includes("google")) return "gemini";
  return "unknown";
}

// The records a context carries the monitored page in, outermost first.
function sources(context: unknown): Json[] {
  const c = objectOrNull(context);
  const readout = objectOrNull(c?.contextReadout) ?? objectOrNull(c?.readout);
  const page = objectOrNull(c?.page) ?? objectOrNull(readout?.page) ?? objectOrNull(readout?.monitored_page);
  const proof = objectOrNull(objectOrNull(c?.proof)?.page) ?? objectOrNull(c?.proofPage);
  const record = objectOrNull(c?.pageRecord);
  return [c, readout, page, proof, record].filter((x): x is Json => x !== null);
}

export function providerOfContext(context: unknown): ChatProvider | "unknown" {
  for (const s of sources(context)) {
    const p = providerOfWord(text(s.provider));
    if (p !== "unknown") return p;
  }
  for (const s of sources(context)) {
    for (const key of ["url_host", "host"]) {
      const p = providerOfHost(text(s[key]));
      if (p !== "unknown") return p;
    }
  }
  return "unknown";
}

function parseHttps(value: string): URL | null {
  try {
    const u = new URL(value);
    return u.protocol === "https:" ? u : null;
  } catch {
    return null;
  }
}

// A path or a full URL (only on the provider's host) to its path.
function pathOn(value: string, provider: ChatProvider): string | null {
  if (value === "") return null;
  if (value.startsWith("/")) return value;
  const u = parseHttps(value);
  return u && providerOfHost(u.hostname) === provider ? u.pathname : null;
}

function chatgptProjectId(value: string): string | null {
  const path = pathOn(value, "chatgpt");
  if (!path) return null;
  const segments = path.split("/");
  const at = segments.indexOf("g");
  if (at < 0) return null;
  const id = /^[A-Za-z0-9_-]+/.exec(segments[at + 1] ?? "")?.[0] ?? "";
  return id !== "" ? id : null;
}

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i;

function claudeProjectId(value: string): string | null {
  const path = pathOn(value, "claude");
  const m = path ? /\/project\/([0-9a-f-]{36})/i.exec(path) : null;
  return m && UUID.test(m[1]) ? m[1].toLowerCase() : null;
}

export interface OpenTarget {
  provider: string;
  action_label: "OPEN TARGET CHAT";
  supported: boolean;
  open_url: string;
  target: { type: "url"; url: string; project_id: string | null; scope_type: "chatgpt_project" | "claude_project" | null } | null;
  reason: string;
  can_open: boolean;
  can_paste: false;
  auto_send: false;
  clipboard_intent: "preserve_existing_clipboard";
  best_effort_new_chat: boolean;
  same_project_new_chat: boolean;
  same_scope_new_chat: boolean;
  project_detection: "available" | "unavailable";
  scope_detection: "available" | "unavailable";
}

function target(provider: string, url: string, reason: string, project: { id: string; scope: "chatgpt_project" | "claude_project" } | null): OpenTarget {
  const same = project !== null;
  return {
    provider,
    action_label: "OPEN TARGET CHAT",
    supported: url !== "",
    open_url: url,
    target: url !== "" ? { type: "url", url, project_id: project?.id ?? null, scope_type: project?.scope ?? null } : null,
    reason,
    can_open: url !== "",
    can_paste: false,
    auto_send: false,
    clipboard_intent: "preserve_existing_clipboard",
    best_effort_new_chat: url !== "" && !same,
    same_project_new_chat: same,
    same_scope_new_chat: same,
    project_detection: same ? "available" : "unavailable",
    scope_detection: same ? "available" : "unavailable",
  };
}

export function resolveOpenTarget(context: unknown): OpenTarget {
  const provider = providerOfContext(context);
  const all = sources(context);
  if (provider === "chatgpt") {
    for (const s of all) {
      const id = chatgptProjectId(text(s.provider_project_url_path));
      if (id) return target(provider, `${CHAT_APPS.chatgpt.origin}/g/${id}`, "chatgpt same project new chat target", { id, scope: "chatgpt_project" });
    }
    return target(provider, `${CHAT_APPS.chatgpt.origin}/`, "chatgpt new chat target", null);
  }
  if (provider === "claude") {
    for (const key of ["provider_scope_url_path", "provider_project_url_path"]) {
      for (const s of all) {
        const id = claudeProjectId(text(s[key]));
        if (id) return target(provider, `${CHAT_APPS.claude.origin}/project/${id}`, "claude same project new chat target", { id, scope: "claude_project" });
      }
    }
    return target(provider, `${CHAT_APPS.claude.origin}/new`, "claude new chat target", null);
  }
  if (provider === "gemini") return target(provider, `${CHAT_APPS.gemini.origin}/app`, "gemini new chat target", null);
  const word = all.map((s) => text(s.provider)).find((p) => p !== "" && p.toLowerCase() !== "unknown" && p.toLowerCase() !== "unavailable");
  return target(word ?? "unknown", "", word ? `provider unsupported: ${word}` : "provider unknown", null);
}

export interface MonitoredThreadRoute {
  available: boolean;
  open_url: string;
  provider: string;
  source: "explicit_url" | "conversation_id" | "none";
  conversation_id: string;
  reason: string;
}

export function resolveMonitoredThreadRoute(context: unknown): MonitoredThreadRoute {
  const provider = providerOfContext(context);
  const all = sources(context);
  for (const s of all) {
    for (const key of ["url", "href", "full_url", "fullUrl"]) {
      const u = parseHttps(text(s[key]));
      if (u && providerOfHost(u.hostname) !== "unknown")
        return {
          available: true,
          open_url: u.href,
          provider: providerOfHost(u.hostname),
          source: "explicit_url",
          conversation_id: "",
          reason: "explicit monitored-page url on a verified provider host",
        };
    }
  }
  const conversation = all.map((s) => text(s.conversation_id) || text(s.conversationId)).find((c) => c !== "") ?? "";
  if (conversation !== "") {
    if (provider === "chatgpt" && /^[A-Za-z0-9_-]{8,}$/.test(conversation))
      return {
        available: true,
        open_url: `${CHAT_APPS.chatgpt.origin}/c/${conversation}`,
        provider,
        source: "conversation_id",
        conversation_id: conversation,
        reason: "chatgpt conversation id route",
      };
    if (provider === "claude" && UUID.test(conversation) && conversation.length === 36)
      return {
        available: true,
        open_url: `${CHAT_APPS.claude.origin}/chat/${conversation.toLowerCase()}`,
        provider,
        source: "conversation_id",
        conversation_id: conversation,
        reason: "claude conversation id route",
      };
    return {
      available: false,
      open_url: "",
      provider,
      source: "none",
      conversation_id: conversation,
      reason: `no deterministic conversation route for provider: ${provider}`,
    };
  }
  return { available: false, open_url: "", provider, source: "none", conversation_id: "", reason: "no grounded monitored-thread route evidence" };
}

export function pasteTargetUrl(openTarget: OpenTarget | null | undefined, nonce: string): string {
  const u = parseHttps(openTarget?.target?.url ?? openTarget?.open_url ?? "");
  if (!u || providerOfHost(u.hostname) === "unknown") return "";
  u.searchParams.set("vexa_paste", "handoff");
  const n = nonce.toLowerCase();
  u.hash = /^[a-z0-9]{6,32}$/.test(n) ? `vexa-paste-handoff=${n}` : "vexa-paste-handoff";
  return u.href;
}
