import { describe, expect, it } from "vitest";
import {
  ageText,
  agentText,
  builtHandoff,
  cutSummary,
  detailRows,
  detailsPath,
  eventLabel,
  itemFacts,
  itemHeadline,
  itemSummary,
  itemTitle,
  resumeOffer,
  sessionStatus,
  timelineEntries,
  timelineLabel,
  whenPhrase,
} from "./activity";
import agentTextCases from "./agent-text-cases.json";

const MIN = 60000;
const HOUR = 60 * MIN;
// Local noon, so calendar-day cases do not cross midnight.
const NOW = new Date(2026, 4, 14, 12, 0, 0).getTime();
const iso = (ms: number) => new Date(ms).toISOString();

function item(session: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  return { type: "session", id: "s1", provider: "claude_code", project: { name: "my-site", root: "/home/me/my-site" }, session, ...extra };
}

describe("session status", () => {
  it.each([
    ["turn started 20 min ago, not ended", { last_turn_start_at: iso(NOW - 20 * MIN) }, "working", "Working", null],
    ["turn started 29 min ago", { last_turn_start_at: iso(NOW - 29 * MIN) }, "working", "Working", null],
    ["turn started 30 min ago", { last_turn_start_at: iso(NOW - 30 * MIN) }, "stale_working", "Last seen working", "30 min ago"],
    ["turn started 3 h ago", { last_turn_start_at: iso(NOW - 3 * HOUR) }, "stale_working", "Last seen working", "3 h ago"],
    ["turn started exactly 6 h ago", { last_turn_start_at: iso(NOW - 6 * HOUR) }, "stale_working", "Last seen working", "6 h ago"],
    ["turn started 6 h 1 min ago", { last_turn_start_at: iso(NOW - 6 * HOUR - MIN) }, "unknown", "Status unknown", null],
    [
      "asked for input after the turn started",
      { last_turn_start_at: iso(NOW - 10 * MIN), last_needs_input_at: iso(NOW - 5 * MIN) },
      "needs_you",
      "Waiting for you",
      null,
    ],
    [
      "asked for input, then the session closed",
      { last_turn_start_at: iso(NOW - 10 * MIN), last_needs_input_at: iso(NOW - 5 * MIN), ended_at: iso(NOW - MIN) },
      "closed",
      "Session closed",
      null,
    ],
    [
      "turn ended 23 h ago",
      { last_turn_start_at: iso(NOW - 24 * HOUR), last_turn_end_at: iso(NOW - 23 * HOUR) },
      "paused",
      "Waiting for your next message",
      null,
    ],
    ["turn ended 24 h ago", { last_turn_start_at: iso(NOW - 25 * HOUR), last_turn_end_at: iso(NOW - 24 * HOUR) }, "inactive", "Inactive", null],
    ["nothing readable", { last_turn_start_at: "soon" }, "unknown", "Status unknown", null],
  ])("%s", (_what, session, key, label, detail) => {
    const s = sessionStatus(item(session), NOW);
    expect([s.key, s.label, s.detail]).toEqual([key, label, detail]);
  });

  it.each([
    ["blocked", "Blocked", "needs_you"],
    ["waiting", "Waiting for you", "needs_you"],
    ["done", "Done", "done"],
  ])("takes the agent's %s note when it is newer than the last turn", (status, label, key) => {
    const session = { last_turn_start_at: iso(NOW - 30 * MIN), last_turn_end_at: iso(NOW - 20 * MIN) };
    expect(sessionStatus(item(session, { agent_state: { status, at: iso(NOW - 10 * MIN) } }), NOW)).toMatchObject({ key, label });
    // An older note does not speak for the latest step.
    expect(sessionStatus(item(session, { agent_state: { status, at: iso(NOW - 40 * MIN) } }), NOW).key).toBe("paused");
  });
});

describe("ages and when-phrases", () => {
  it.each([
    [NOW - 59 * 1000, "0 min"],
    [NOW - 59 * MIN, "59 min"],
    [NOW - 60 * MIN, "1 h"],
    [NOW - 1439 * MIN, "23 h"],
    [NOW - 1440 * MIN, "1 days"],
    [NOW - 5 * 1440 * MIN, "5 days"],
    [0, "unavailable"],
  ])("age of %s is %s", (at, text) => expect(ageText(at, NOW)).toBe(text));

  it.each([
    [0, "At an unreported time"],
    [NOW - 90 * 1000, "Just now"],
    [NOW - 3 * HOUR, "Earlier today"],
    [new Date(2026, 4, 13, 23, 0).getTime(), "Yesterday"],
    [new Date(2026, 4, 12, 9, 0).getTime(), "On Tuesday"],
    [new Date(2026, 4, 8, 9, 0).getTime(), "On Friday"],
    [new Date(2026, 4, 7, 9, 0).getTime(), "On May 7"],
  ])("when of %s is %s", (at, text) => expect(whenPhrase(at, NOW)).toBe(text));
});

describe("card texts", () => {
  it("titles, headline verbs and the project fallback", () => {
    const working = item({ last_turn_start_at: iso(NOW - 5 * MIN), last_event_at: iso(NOW - 5 * MIN) });
    expect(itemTitle(working)).toBe("Work in my-site");
    expect(itemTitle({ ...working, title: " Fix login " })).toBe("Fix login");
    expect(itemTitle({ ...working, title: "unknown", project: {} })).toBe("Work in your project");
    expect(itemHeadline(working, sessionStatus(working, NOW), NOW)).toBe("Earlier today your agent is working in my-site.");
    const closed = item({ ended_at: iso(NOW - MIN), last_event_at: iso(NOW - MIN) });
    expect(itemHeadline(closed, sessionStatus(closed, NOW), NOW)).toBe("Just now your agent ended the session in my-site.");
  });

  it("cuts a note line longer than 180 characters to 179 and an ellipsis", () => {
    expect(cutSummary("a".repeat(180))).toBe("a".repeat(180));
    expect(cutSummary("a".repeat(181))).toBe(`${"a".repeat(179)}…`);
    expect(Array.from(cutSummary("é".repeat(200))).length).toBe(180);
  });

  it("keeps only what the agent stated, and notes later activity", () => {
    const s = itemSummary(
      item(
        { last_event_at: iso(NOW - MIN) },
        { agent_state: { at: iso(NOW - 10 * MIN), done: "Login works", left: "n/a", why: " Unavailable ", next: "Ship it", status: "done" } },
      ),
    );
    expect(s.lines).toEqual([
      { label: "Finished", text: "Login works" },
      { label: "Next step", text: "Ship it" },
    ]);
    expect(s.moreActivity).toBe(true);
    expect(itemSummary(item({}, { agent_state: null })).noNote).toBe(true);
    expect(agentText("Not Applicable")).toBeNull();
  });

  it("reads the facts with their sources", () => {
    const facts = itemFacts(
      item({ last_event_at: iso(NOW - 3 * MIN), last_event_kind: "needs_input" }, { process: { state: "open", checked_at: iso(NOW - MIN) } }),
      NOW,
    );
    expect(facts.map((f) => [f.label, f.value, f.source])).toEqual([
      ["Last activity", "3 min ago · asked for you", "hook"],
      ["Agent's note", "none yet", "agent says"],
      ["Agent app", "open (checked 1 min ago)", "check"],
    ]);
    expect(itemFacts(item({}, { process: { state: "not_running" } }), NOW)[2].value).toBe("not running");
    expect(itemFacts(item({}, { process: { state: "unknown" } }), NOW)[2].value).toBe("not verified");
  });

  it("labels events and timeline sources", () => {
    expect([eventLabel("turn_end"), eventLabel("agent_note"), timelineLabel("agent_note"), timelineLabel("commit_observed")]).toEqual([
      "finished a step",
      "activity recorded",
      "checkpoint recorded",
      "commit observed",
    ]);
    const entries = timelineEntries({
      timeline: [
        ...Array.from({ length: 20 }, () => ({ at: iso(NOW), kind: "turn_start", source_class: "hook_observed" })),
        { at: iso(NOW), kind: "agent_note", source_class: "agent_reported", summary_fields: { status: "blocked", task: "Fix login" } },
        { at: "never", kind: "commit_observed", source_class: "local_git_observed", summary_fields: {} },
      ],
    });
    expect(entries).toHaveLength(12);
    expect(entries[10]).toMatchObject({ label: "checkpoint recorded", said: "blocked · Fix login", source: "agent says" });
    expect(entries[11]).toMatchObject({ when: "unreported time", label: "commit observed", said: null, source: "git" });
  });

  it("offers the resume command only when it is available", () => {
    expect(resumeOffer(item({}, { resume: { availability: "available", command: "cd '/p' && claude --resume 's1'", tested_with: null } }))).toEqual({
      command: "cd '/p' && claude --resume 's1'",
      note: "Paste in Terminal · tested with version not reported",
    });
    expect(resumeOffer(item({}, { resume: { availability: "unavailable", command: null } }))).toBeNull();
  });
});

describe("what an agent stated", () => {
  it.each(agentTextCases.cases)("reads $text as stated: $stated", ({ text, stated }) => {
    expect(agentText(text) !== null).toBe(stated);
  });
});

describe("paths", () => {
  it("encodes the details request's path parts", () => {
    expect(detailsPath(item({ session_id: "a b/c" }))).toBe("/sessions/claude_code/a%20b%2Fc");
    expect(detailsPath({ type: "task", id: "project-1" })).toBe("/tasks/project-1");
    expect(detailsPath({ type: "session" })).toBeNull();
  });
});

describe("details rows and the built handoff", () => {
  const full = item(
    { session_id: "s1" },
    {
      title: "Fix login",
      git: { branch: "main", head: "0123456789abcdef", head_subject: "Fix the form" },
      commits_observed: [
        { head: "0123456789abcdef", subject: "Fix the form" },
        { head: "fedcba9876543210", subject: null },
      ],
      model_observed: "unknown",
      agent_state: { done: "Form fixed", left: "N/A", pr: "#12" },
      resume: { availability: "available", command: "x", tested_with: null },
      related: [{ title: "Session abc" }],
    },
  );

  it("lists only meaningful values, with their sources", () => {
    expect(detailRows(full).map((r) => `${r.label}|${r.value}|${r.source}`)).toEqual([
      "Project|~/my-site|hook",
      "Provider|Claude Code|hook",
      "Branch|main|git",
      "HEAD|0123456|git",
      "Subject|Fix the form|git",
      "Commits seen|2 · 0123456 Fix the form; fedcba9|git",
      "Model|Not reported by the hook|hook",
      "Effort|Not reported|hook",
      "Model + effort pair|Not observed together|hook",
      "Finished|Form fixed|agent says",
      "PR|#12|agent says",
      "Session id|s1|hook",
      "Resume|available · version not reported|check",
      "Possibly related tasks|Session abc (possibly the same task, not merged)|hook",
    ]);
  });

  it("builds a Markdown handoff with the full project path", () => {
    const md = builtHandoff(full);
    expect(md.startsWith("# Fix login\n\n- Project (hook): /home/me/my-site\n")).toBe(true);
    expect(md.endsWith("\n\nBefore continuing, verify with git the current branch, HEAD, working tree and commits.\n")).toBe(true);
    expect(builtHandoff(item({})).startsWith("# Agent handoff\n")).toBe(true);
  });
});
