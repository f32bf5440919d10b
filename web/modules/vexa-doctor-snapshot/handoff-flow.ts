// Asking the browser extension, through the backend, to insert a hand-off
// request into a chat composer (or to paste the user's clipboard into a new
// chat), the phases that run reports and the texts they are shown with.
// Nothing is ever sent to a chat. Network through the given fetch only.
import { objectOrNull } from "../useCockpitProjectScope/index";

export type AskHandoffPhaseName =
  "copied" | "copied_only" | "requested" | "inserting" | "inserted" | "draft_preserved" | "manual" | "copy_failed" | "open_failed";

export interface AskHandoffPhase {
  phase: AskHandoffPhaseName;
  done: boolean;
  reason: string;
}

const FINAL = new Set<AskHandoffPhaseName>(["inserted", "draft_preserved", "manual", "copy_failed", "open_failed"]);
export const isFinalPhase = (phase: AskHandoffPhaseName) => FINAL.has(phase);
export const phaseOf = (phase: AskHandoffPhaseName, reason = ""): AskHandoffPhase => ({ phase, done: FINAL.has(phase), reason });

export const HANDOFF_TIMING = {
  requestTimeoutMs: 5000,
  openRegistrationTimeoutMs: 1500,
  firstPollMs: 100,
  fastPollMs: 100,
  fastPollWindowMs: 2000,
  slowPollMs: 600,
  noAnswerMs: 20_000,
  notConfirmedMs: 42_000,
  pollEndMs: 60_000,
} as const;

export const UNCONFIRMED_REASONS: Record<string, string> = {
  not_confirmed: "Insert not confirmed",
  no_extension_answer: "No page answer yet",
  receipt_unavailable: "No insertion receipt",
  insert_not_confirmed: "Paste attempted, not verified",
  identity_unavailable: "Clipboard identity unavailable",
};

export const FAILURE_REASONS: Record<string, string> = {
  no_active_page: "No active browser page",
  registration_rejected: "Vexa refused the insert request",
  composer_not_found: "Composer not found",
  conversation_changed: "Conversation changed",
  insert_lost: "Composer was cleared or replaced",
  insert_failed: "The page refused the insert",
  focus_redirected: "Another field had focus",
  clipboard_empty: "Clipboard is empty",
  clipboard_unavailable: "Clipboard not readable",
  live_only: "Insertion runs on the Live page only",
  clipboard_timeout: "Clipboard read timed out",
};

export function failureText(reason: string): string {
  return FAILURE_REASONS[reason] ?? (reason !== "" ? reason.replace(/_/g, " ") : "Insert failed");
}

// The poll answer, mapped with the time since registration.
export function askHandoffPhaseOf({ state, detail, elapsedMs }: { state: string; detail?: string; elapsedMs: number }): AskHandoffPhase {
  const d = detail ?? "";
  if (state === "pasted") return phaseOf("inserted", d === "payload_present" ? "payload_present" : "");
  if (state === "failed") return d === "draft_preserved" ? phaseOf("draft_preserved", d) : phaseOf("manual", d || "failed");
  if (state === "registered" && elapsedMs > HANDOFF_TIMING.noAnswerMs) return phaseOf("manual", "no_extension_answer");
  if ((state === "unknown" || state === "unreachable") && elapsedMs > HANDOFF_TIMING.noAnswerMs) return phaseOf("manual", "not_confirmed");
  if (elapsedMs > HANDOFF_TIMING.notConfirmedMs) return phaseOf("manual", "not_confirmed");
  return phaseOf(state === "claimed" ? "inserting" : "requested");
}

export interface HandoffClock {
  now(): number;
  sleep(ms: number, signal?: AbortSignal): Promise<void>;
}

export const realClock: HandoffClock = {
  now: () => Date.now(),
  sleep: (ms, signal) =>
    new Promise((resolve) => {
      const t = setTimeout(resolve, ms);
      signal?.addEventListener("abort", () => {
        clearTimeout(t);
        resolve();
      });
    }),
};

export interface RunAskHandoffArgs {
  apiBase: string;
  text?: string;
  pageId?: string;
  nonce: string;
  isCurrent: () => boolean;
  signal?: AbortSignal;
  onPhase?: (phase: AskHandoffPhase) => void;
  fetchTimeoutMs?: number;
  // Copy+Open: the paste registration replaces the active one.
  registration?: { target: "paste"; url: string; payload_sha256?: string };
  afterRegistered?: () => Promise<boolean>;
  headers?: Record<string, string>;
  fetchImpl?: typeof fetch;
  clock?: HandoffClock;
}

async function timedFetch(f: typeof fetch, url: string, init: RequestInit, ms: number, outer?: AbortSignal): Promise<Response> {
  const controller = new AbortController();
  const abort = () => controller.abort(new Error("ask-handoff fetch timed out"));
  const timer = setTimeout(abort, ms);
  const relay = () => controller.abort(outer?.reason);
  outer?.addEventListener("abort", relay);
  try {
    return await f(url, { ...init, signal: controller.signal, cache: "no-store" });
  } finally {
    clearTimeout(timer);
    outer?.removeEventListener("abort", relay);
  }
}

// Every phase, the final one included, is announced through onPhase.
export async function runAskHandoff(args: RunAskHandoffArgs): Promise<AskHandoffPhase | null> {
  const f = args.fetchImpl ?? fetch;
  const clock = args.clock ?? realClock;
  const live = () => args.isCurrent() && !args.signal?.aborted;
  const announce = (p: AskHandoffPhase) => args.onPhase?.(p);
  const finish = (p: AskHandoffPhase) => {
    announce(p);
    return p;
  };
  if (!live()) return null;
  const body = args.registration ? { nonce: args.nonce, ...args.registration } : { nonce: args.nonce, target: "active", page_id: args.pageId, text: args.text };
  let refused = false;
  try {
    const res = await timedFetch(
      f,
      `${args.apiBase}/ghost/ask-handoff`,
      { method: "POST", headers: { ...(args.headers ?? {}), "Content-Type": "application/json" }, body: JSON.stringify(body) },
      args.afterRegistered ? HANDOFF_TIMING.openRegistrationTimeoutMs : (args.fetchTimeoutMs ?? HANDOFF_TIMING.requestTimeoutMs),
      args.signal,
    );
    // Only a 4xx is a refusal: a lost or failed answer may hide a stored registration.
    refused = res.status >= 400 && res.status < 500;
  } catch {
    refused = false;
  }
  const registeredAt = clock.now();
  if (!live()) return null;
  if (args.afterRegistered) {
    const opened = await args.afterRegistered();
    if (!live()) return null;
    if (!opened) return finish(phaseOf("open_failed"));
    if (refused) return finish(phaseOf("manual", "receipt_unavailable"));
  } else if (refused) {
    return finish(phaseOf("manual", "registration_rejected"));
  }
  let last = phaseOf("requested");
  announce(last);
  await clock.sleep(HANDOFF_TIMING.firstPollMs, args.signal);
  while (true) {
    if (!live()) return null;
    let state = "unreachable";
    let detail = "";
    try {
      const res = await timedFetch(
        f,
        `${args.apiBase}/ghost/ask-handoff/${args.nonce}`,
        { headers: args.headers ?? {} },
        args.fetchTimeoutMs ?? HANDOFF_TIMING.requestTimeoutMs,
        args.signal,
      );
      const json = objectOrNull(await res.json().catch(() => null));
      if (json) {
        state = typeof json.state === "string" ? json.state : "unknown";
        detail = typeof json.detail === "string" ? json.detail : "";
      }
    } catch {
      state = "unreachable";
    }
    if (!live()) return null;
    const elapsed = clock.now() - registeredAt;
    const next = askHandoffPhaseOf({ state, detail, elapsedMs: elapsed });
    if (next.phase !== last.phase || next.reason !== last.reason) announce(next);
    last = next;
    if (next.done && (next.phase !== "manual" || state === "failed" || elapsed >= HANDOFF_TIMING.pollEndMs)) return next;
    if (elapsed >= HANDOFF_TIMING.pollEndMs) return next;
    await clock.sleep(elapsed < HANDOFF_TIMING.fastPollWindowMs ? HANDOFF_TIMING.fastPollMs : HANDOFF_TIMING.slowPollMs, args.signal);
  }
}

export type FeedbackTone = "accent" | "ok" | "warning" | "critical";

export interface AskHandoffFeedback {
  message: string;
  detail: string;
  tone: FeedbackTone;
  kind: string;
  durationMs: number;
}

const fb = (message: string, detail: string, tone: FeedbackTone, kind: string, durationMs: number): AskHandoffFeedback => ({
  message,
  detail,
  tone,
  kind,
  durationMs,
});

export function askHandoffFeedback(
  phase: AskHandoffPhase,
  options: { profileName?: string; reason?: string; flow?: "ask" | "copy_open"; project?: boolean } = {},
): AskHandoffFeedback {
  const reason = options.reason ?? phase.reason;
  const p = (options.profileName ?? "").trim().toUpperCase();
  const copied = p !== "" ? `COPIED · ${p}` : "COPIED";
  const inserted = reason === "payload_present" ? "IN COMPOSER · VERIFIED" : "INSERTED · VERIFIED";
  const insertedDetail = reason === "payload_present" ? "Already there, not pasted twice · review, then send" : "In the composer · review, then send";
  const unconfirmed = UNCONFIRMED_REASONS[reason];
  if (options.flow === "copy_open") {
    if (phase.phase === "manual" && reason === "clipboard_changed")
      return fb("NOT CONFIRMED", "Clipboard changed · nothing pasted · copy the handoff again", "warning", "copy_open_manual", 6000);
    switch (phase.phase) {
      case "requested":
      case "inserting":
        return fb(
          options.project ? "PROJECT CHAT OPEN" : "NEW CHAT OPEN",
          "Waiting for the page to paste your clipboard · not sent",
          "accent",
          "copy_open_pending",
          42_000,
        );
      case "inserted":
        return fb(inserted, insertedDetail, "ok", "copy_open_inserted", 3600);
      case "draft_preserved":
        return fb("DRAFT PRESERVED", "That chat already had text · clipboard kept, paste it yourself", "warning", "copy_open_manual", 4200);
      case "open_failed":
        return fb("OPEN FAILED · CLIPBOARD KEPT", "", "critical", "copy_open_failed", 2800);
      default:
        return unconfirmed
          ? fb("NOT CONFIRMED", `Chat opened · ${unconfirmed} · check the composer, clipboard kept`, "warning", "copy_open_manual", 6000)
          : fb("NOT CONFIRMED", `Clipboard kept · ${failureText(reason)} · paste manually`, "warning", "copy_open_manual", 4200);
    }
  }
  switch (phase.phase) {
    case "copied":
      return fb(copied, "Requesting insertion · not sent", "accent", "ask_pending", 42_000);
    case "copied_only":
      return fb(copied, "Clipboard only · paste it yourself", "ok", "copy_only", 2600);
    case "requested":
      return fb(copied, "Insert requested · waiting for the page · not sent", "accent", "ask_pending", 42_000);
    case "inserting":
      return fb("INSERTING…", "Page is pasting · not sent", "accent", "ask_pending", 42_000);
    case "inserted":
      return fb(inserted, insertedDetail, "ok", "ask_requested", 3600);
    case "draft_preserved":
      return fb("DRAFT PRESERVED", "Your draft was kept · request copied, paste it yourself", "warning", "ask_manual", 4200);
    case "copy_failed":
      return fb("COPY FAILED", "Nothing was copied or pasted", "critical", "ask_failed", 2600);
    default:
      return unconfirmed
        ? fb("NOT CONFIRMED", `Request copied · ${unconfirmed} · check the chat before pasting`, "warning", "ask_manual", 6000)
        : fb("NOT CONFIRMED", `Request copied · ${failureText(reason)} · paste manually`, "warning", "ask_manual", 4200);
  }
}

export function newHandoffNonce(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
