// Where you left off: what the service observed of coding agents' local
// sessions, read into the texts of an activity card. The session status
// rules, ages and "when" phrases, the agent's note lines, the facts, the
// details rows and the handoff text built from them. Pure: every
// time-dependent text takes `nowMs`.
import { asObject as obj, type JsonObject as Json } from "../limits/policy/json";
import { shortenPath } from "../agent-surface/index";
import { objectOrNull } from "../../runtime/json";
import { madeOnFirstUse } from "../../runtime/made-on-first-use";

export type SessionStatusKey = "needs_you" | "working" | "stale_working" | "unknown" | "done" | "closed" | "paused" | "inactive";
export type StatusTone = "amber" | "teal" | "violet" | "muted";

export interface SessionStatus {
  key: SessionStatusKey;
  label: string;
  detail: string | null;
  tone: StatusTone;
}

const MINUTE_MS = 60000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;
export const SUMMARY_MAX_CHARS = 180;

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

// A date text as epoch milliseconds; one that does not parse counts as 0.
export function timeMs(value: unknown): number {
  if (typeof value !== "string" || value.trim() === "") return 0;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : 0;
}

export function isMeaningful(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const t = value.trim();
  return t !== "" && t.toLowerCase() !== "unknown";
}

const NOT_STATED = new Set(["n/a", "not applicable", "not available", "unavailable"]);

// An agent-state text the agent actually stated.
export function agentText(value: unknown): string | null {
  if (!isMeaningful(value)) return null;
  const t = value.trim();
  return NOT_STATED.has(t.toLowerCase()) ? null : t;
}

export function providerName(provider: unknown): string {
  if (provider === "codex") return "Codex CLI";
  if (provider === "claude_code") return "Claude Code";
  return isMeaningful(provider) ? provider : "Unknown agent";
}

const EVENT_LABELS: Readonly<Record<string, string>> = Object.freeze({
  session_start: "session started",
  turn_start: "started a step",
  turn_end: "finished a step",
  needs_input: "asked for you",
  session_end: "session closed",
  commit_observed: "commit observed",
});

export function eventLabel(kind: unknown): string {
  return typeof kind === "string" && kind in EVENT_LABELS ? EVENT_LABELS[kind] : "activity recorded";
}

export function timelineLabel(kind: unknown): string {
  return typeof kind === "string" && kind in EVENT_LABELS ? EVENT_LABELS[kind] : "checkpoint recorded";
}

export type SourceBadge = "hook" | "git" | "agent says" | "check";

export function sourceOfClass(sourceClass: unknown): SourceBadge {
  if (sourceClass === "agent_reported") return "agent says";
  if (sourceClass === "local_git_observed") return "git";
  return "hook";
}

interface SessionTimes {
  start: number;
  end: number;
  ended: number;
  needs: number;
  lastEvent: number;
  started: number;
}

function sessionTimes(item: Json): SessionTimes {
  const s = obj(item.session);
  return {
    start: timeMs(s.last_turn_start_at),
    end: timeMs(s.last_turn_end_at),
    ended: timeMs(s.ended_at),
    needs: timeMs(s.last_needs_input_at),
    lastEvent: timeMs(s.last_event_at),
    started: timeMs(s.started_at),
  };
}

// Whole minutes, hours or days; "unavailable" for an unreadable time.
export function ageText(atMs: number, nowMs: number): string {
  if (!(atMs > 0)) return "unavailable";
  const minutes = Math.max(0, (nowMs - atMs) / MINUTE_MS);
  if (minutes < 60) return `${Math.floor(minutes)} min`;
  if (minutes < 1440) return `${Math.floor(minutes / 60)} h`;
  return `${Math.floor(minutes / 1440)} days`;
}

export function sessionStatus(item: Json, nowMs: number): SessionStatus {
  const t = sessionTimes(item);
  if (t.needs > 0 && t.needs >= t.start && t.needs > t.end && t.needs > t.ended)
    return { key: "needs_you", label: "Waiting for you", detail: null, tone: "amber" };
  if (t.start > t.end && t.ended < t.start) {
    const since = nowMs - t.start;
    if (since < 30 * MINUTE_MS) return { key: "working", label: "Working", detail: null, tone: "teal" };
    if (since <= 6 * HOUR_MS) return { key: "stale_working", label: "Last seen working", detail: `${ageText(t.start, nowMs)} ago`, tone: "muted" };
    return { key: "unknown", label: "Status unknown", detail: null, tone: "muted" };
  }
  const state = obj(item.agent_state);
  const noteAt = timeMs(state.at);
  const current = noteAt > 0 && noteAt >= Math.max(t.start, t.end);
  const status = typeof state.status === "string" ? state.status.trim().toLowerCase() : "";
  if (current && (status === "waiting" || status === "blocked"))
    return { key: "needs_you", label: status === "blocked" ? "Blocked" : "Waiting for you", detail: null, tone: "amber" };
  if (current && status === "done") return { key: "done", label: "Done", detail: "agent says", tone: "violet" };
  if (t.ended > 0) return { key: "closed", label: "Session closed", detail: null, tone: "muted" };
  if (t.end > 0) {
    if (nowMs - t.end < DAY_MS) return { key: "paused", label: "Waiting for your next message", detail: null, tone: "muted" };
    return { key: "inactive", label: "Inactive", detail: null, tone: "muted" };
  }
  return { key: "unknown", label: "Status unknown", detail: null, tone: "muted" };
}

const weekday = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { weekday: "long" }));
const monthDay = madeOnFirstUse(() => new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" }));

function dayNumber(ms: number): number {
  const d = new Date(ms);
  return Math.round(new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime() / DAY_MS);
}

export function whenPhrase(atMs: number, nowMs: number): string {
  if (!(atMs > 0)) return "At an unreported time";
  if (nowMs - atMs < 2 * MINUTE_MS) return "Just now";
  const days = dayNumber(nowMs) - dayNumber(atMs);
  if (days <= 0) return "Earlier today";
  if (days === 1) return "Yesterday";
  if (days <= 6) return `On ${weekday().format(new Date(atMs))}`;
  return `On ${monthDay().format(new Date(atMs))}`;
}

function projectName(item: Json): string | null {
  const name = obj(item.project).name;
  return isMeaningful(name) ? name.trim() : null;
}

export function itemTitle(item: Json): string {
  if (isMeaningful(item.title)) return item.title.trim();
  return `Work in ${projectName(item) ?? "your project"}`;
}

const VERBS: Readonly<Partial<Record<SessionStatusKey, string>>> = Object.freeze({
  working: "is working",
  stale_working: "was last seen working",
  needs_you: "is waiting for you",
  done: "says this task is done",
  closed: "ended the session",
  paused: "finished its last step",
});

export function itemHeadline(item: Json, status: SessionStatus, nowMs: number): string {
  const t = sessionTimes(item);
  const at = t.lastEvent || timeMs(obj(item.agent_state).at) || t.started;
  const verb = VERBS[status.key] ?? "was last active";
  return `${whenPhrase(at, nowMs)} your agent ${verb} in ${projectName(item) ?? "your project"}.`;
}

export function cutSummary(value: string): string {
  const chars = Array.from(value);
  return chars.length > SUMMARY_MAX_CHARS ? `${chars.slice(0, SUMMARY_MAX_CHARS - 1).join("")}…` : value;
}

export interface SummaryLine {
  label: string;
  text: string;
}

const NOTE_LINES: readonly [string, string][] = [
  ["Finished", "done"],
  ["Still to do", "left"],
  ["Why it stopped", "why"],
  ["Next step", "next"],
];

export interface ItemSummary {
  lines: SummaryLine[];
  // No note at all: the card says the agent left none.
  noNote: boolean;
  moreActivity: boolean;
}

export function itemSummary(item: Json): ItemSummary {
  const s = objectOrNull(item.agent_state);
  if (!s) return { lines: [], noNote: true, moreActivity: false };
  const lines: SummaryLine[] = [];
  for (const [label, key] of NOTE_LINES) {
    const t = agentText(s[key]);
    if (t !== null) lines.push({ label, text: cutSummary(t) });
  }
  const noteAt = timeMs(s.at);
  const lastEvent = sessionTimes(item).lastEvent;
  return { lines, noNote: false, moreActivity: noteAt > 0 && lastEvent - noteAt > 60000 };
}

export interface ItemFact {
  label: string;
  value: string;
  source: SourceBadge;
  title?: string;
}

export function itemFacts(item: Json, nowMs: number): ItemFact[] {
  const session = obj(item.session);
  const lastEvent = timeMs(session.last_event_at);
  const state = objectOrNull(item.agent_state);
  const noteAt = state ? timeMs(state.at) : 0;
  const proc = obj(item.process);
  const app =
    proc.state === "open" ? `open (checked ${ageText(timeMs(proc.checked_at), nowMs)} ago)` : proc.state === "not_running" ? "not running" : "not verified";
  return [
    { label: "Last activity", value: `${ageText(lastEvent, nowMs)} ago · ${eventLabel(session.last_event_kind)}`, source: "hook" },
    { label: "Agent's note", value: noteAt > 0 ? `${ageText(noteAt, nowMs)} ago` : "none yet", source: "agent says" },
    { label: "Agent app", value: app, source: "check", title: "Open means the agent app process is open, not that it is working." },
  ];
}

export interface ResumeOffer {
  command: string;
  note: string;
}

export function resumeOffer(item: Json): ResumeOffer | null {
  const r = obj(item.resume);
  if (r.availability !== "available" || !isMeaningful(r.command)) return null;
  const tested = isMeaningful(r.tested_with) ? r.tested_with.trim() : "version not reported";
  return { command: r.command, note: `Paste in Terminal · tested with ${tested}` };
}

export interface DetailRow {
  label: string;
  value: string;
  source: SourceBadge;
  // The full text, where the shown one is shortened.
  full?: string;
}

export function detailRows(item: Json): DetailRow[] {
  const rows: DetailRow[] = [];
  const add = (label: string, value: unknown, source: SourceBadge, full?: string) => {
    if (isMeaningful(value)) rows.push(full !== undefined ? { label, value: value.trim(), source, full } : { label, value: value.trim(), source });
  };
  const root = obj(item.project).root;
  if (isMeaningful(root)) add("Project", shortenPath(root.trim()), "hook", root.trim());
  add("Provider", providerName(item.provider), "hook");
  const git = obj(item.git);
  add("Branch", git.branch, "git");
  add("HEAD", isMeaningful(git.head) ? git.head.trim().slice(0, 7) : null, "git");
  add("Subject", git.head_subject, "git");
  const commits = Array.isArray(item.commits_observed) ? item.commits_observed.map(obj) : [];
  if (commits.length > 0) {
    const each = commits.map((c) => [text(c.head).slice(0, 7), isMeaningful(c.subject) ? c.subject : ""].filter((x) => x !== "").join(" "));
    add("Commits seen", `${commits.length} · ${each.join("; ")}`, "git");
  }
  add("Model", isMeaningful(item.model_observed) ? item.model_observed : "Not reported by the hook", "hook");
  add("Effort", isMeaningful(item.effort_observed) ? item.effort_observed : "Not reported", "hook");
  add(
    "Model + effort pair",
    item.model_effort_pair === null || item.model_effort_pair === undefined ? "Not observed together" : text(item.model_effort_pair),
    "hook",
  );
  const s = objectOrNull(item.agent_state);
  if (s) {
    const note: [string, string][] = [
      ...NOTE_LINES,
      ["Agent-reported model", "model"],
      ["Agent-reported effort", "effort"],
      ["PR", "pr"],
      ["Checks", "checks"],
    ];
    for (const [label, key] of note) add(label, agentText(s[key]), "agent says");
  }
  add("Session id", obj(item.session).session_id, "hook");
  const resume = obj(item.resume);
  if (isMeaningful(resume.availability))
    add("Resume", `${resume.availability} · ${isMeaningful(resume.tested_with) ? resume.tested_with : "version not reported"}`, "check");
  const related = Array.isArray(item.related) ? item.related.map(obj) : [];
  for (const r of related) if (isMeaningful(r.title)) add("Possibly related tasks", `${r.title.trim()} (possibly the same task, not merged)`, "hook");
  return rows;
}

export function builtHandoff(item: Json): string {
  const title = isMeaningful(item.title) ? item.title.trim() : "Agent handoff";
  const bullets = detailRows(item).map((r) => `- ${r.label} (${r.source}): ${r.full ?? r.value}`);
  return `# ${title}\n\n${bullets.join("\n")}\n\nBefore continuing, verify with git the current branch, HEAD, working tree and commits.\n`;
}

export interface TimelineEntry {
  when: string;
  label: string;
  said: string | null;
  source: SourceBadge;
}

const TIMELINE_MAX = 12;

export function timelineEntries(details: Json | null): TimelineEntry[] {
  const list = details && Array.isArray(details.timeline) ? details.timeline.map(obj) : [];
  // The latest entries, in the order they happened.
  return list.slice(-TIMELINE_MAX).map((t) => {
    const at = timeMs(t.at);
    const summary = obj(t.summary_fields);
    const said =
      t.source_class === "agent_reported" ? [agentText(summary.status), agentText(summary.task)].filter((x): x is string => x !== null).join(" · ") : "";
    return {
      when: at > 0 ? new Date(at).toLocaleString("en-US") : "unreported time",
      label: timelineLabel(t.kind),
      said: said === "" ? null : said,
      source: sourceOfClass(t.source_class),
    };
  });
}

// The details request of an item: its task, else its session.
export function detailsPath(item: Json): string | null {
  const enc = (v: string) => {
    try {
      return encodeURIComponent(v);
    } catch {
      return "";
    }
  };
  if (item.type === "task" && isMeaningful(item.id)) return `/tasks/${enc(item.id)}`;
  const session = obj(item.session).session_id;
  if (!isMeaningful(item.provider) || !isMeaningful(session)) return null;
  return `/sessions/${enc(item.provider)}/${enc(session)}`;
}

export function handoffOf(details: Json | null, item: Json): string {
  return details && isMeaningful(details.handoff_markdown) ? details.handoff_markdown : builtHandoff(item);
}
