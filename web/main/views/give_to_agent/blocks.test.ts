import { describe, expect, it } from "vitest";
import { detectBlockKind, extractBlock, parseDebrief, parseReport, parseSetup } from "./blocks";

const report = (fields: Record<string, unknown>) =>
  `here you go\n\`\`\`\nVEXA_AGENT_REPORT v1\n${JSON.stringify({
    schema: "vexa.agent_report.v1",
    agent: "Claude Code",
    summary: "Fixed login",
    provenance: { task_info: "agent_self_report" },
    ...fields,
  })}\n\`\`\``;
const debrief = (fields: Record<string, unknown>) =>
  `VEXA_AGENT_DEBRIEF v1\n${JSON.stringify({ schema: "vexa.agent_debrief.v1", agent: "Codex", thread: "t1", suggestions: [], ...fields })}`;

describe("block extraction", () => {
  it.each([
    ["   ", "Nothing to import — paste the block your agent gave you."],
    ["x".repeat(20001), "That paste is too large (20001 characters). Paste only the VEXA_AGENT_REPORT v1 block."],
    ["{}", 'No "VEXA_AGENT_REPORT v1" block found. Ask your agent for the block, then paste it here.'],
    ['VEXA_AGENT_REPORT v1 {"a": 1', "The block has no complete JSON object after its first line."],
    ["VEXA_AGENT_REPORT v1 {a: 1}", "The block's JSON could not be read ("],
  ])("refuses %j", (paste, error) => {
    expect(extractBlock(paste, "VEXA_AGENT_REPORT v1").errors[0]).toContain(error);
  });

  it("reads a whole object whose string holds an unbalanced brace, and warns about a second block", () => {
    const paste = 'VEXA_AGENT_REPORT v1\n{"summary": "closing } early \\" {", "n": {"x": 1}}\nVEXA_AGENT_REPORT v1 {}';
    const r = extractBlock(paste, "VEXA_AGENT_REPORT v1");
    expect(r.object).toEqual({ summary: 'closing } early " {', n: { x: 1 } });
    expect(r.warnings).toEqual(["More than one VEXA_AGENT_REPORT v1 block was pasted — only the first was read."]);
  });

  it("detects the earliest tag, a report without one", () => {
    expect(detectBlockKind("VEXA_AGENT_SETUP v1 ... VEXA_AGENT_REPORT v1")).toBe("setup");
    expect(detectBlockKind("junk")).toBe("report");
    expect(detectBlockKind(debrief({}))).toBe("debrief");
  });
});

describe("report validation", () => {
  it.each([
    [{ schema: "v2" }, 'Unknown schema "v2" — expected "vexa.agent_report.v1".'],
    [{ agent: 5 }, '"agent" must be text.'],
    [{ agent: "  " }, '"agent" is required.'],
    [{ summary: undefined }, '"summary" is required.'],
    [{ status: "paused" }, '"status" must be one of: planned, running, waiting_on_user, blocked, review, done, abandoned.'],
    [{ tokens: true }, '"tokens" must be an object like {"value": …, "source": "agent_estimate"}.'],
    [{ cost: { value: -1 } }, '"cost.value" must be a non-negative number or text.'],
    [{ provenance: [] }, '"provenance" must be an object.'],
    [{ provenance: { task_info: "git" } }, `"provenance.task_info" must be "agent_self_report" — an agent's own report can't claim another source.`],
    [{ provenance: { git: "yes" } }, 'provenance."git" must be one of: local_git_observed, not_observed.'],
  ])("errors for %j", (fields, error) => {
    const r = parseReport(report(fields));
    expect(r.ok).toBe(false);
    expect(r.errors).toContain(error);
  });

  it("accepts with warnings: unknown fields, cut text, bare usage numbers, bad times, secrets", () => {
    const r = parseReport(
      report({
        extra: 1,
        other: 2,
        thread: "t".repeat(130),
        tokens: 1200,
        cost: { value: "N/A", source: "guess" },
        reported_at: "yesterday",
        summary: "Used Bearer abcdefghijklmnopqrstuvwxyz to call",
        model: "Unknown",
        status: " Done ",
      }),
    );
    expect(r.ok).toBe(true);
    expect(r.warnings).toEqual([
      "Ignored unknown fields: extra, other.",
      '"thread" was longer than 120 characters and was shortened.',
      '"reported_at" is not a valid ISO time and was dropped.',
      '"tokens" was not in {value, source} form — treated as an agent estimate.',
      '"cost.source" "guess" is not recognised — treated as unknown.',
      "Removed secret-looking text from: summary. Never paste keys or tokens into Vexa.",
    ]);
    expect(r.value).toMatchObject({
      thread: "t".repeat(120),
      tokens: { value: 1200, source: "agent_estimate" },
      cost: { value: "unknown", source: "unknown" },
      reported_at: null,
      summary: "Used [redacted] to call",
      model: "unknown",
      status: "done",
      provenance: { task_info: "agent_self_report", git: "not_observed", github: "not_observed", usage: "unknown" },
    });
  });

  it("warns when no provenance is given", () => {
    const paste = `VEXA_AGENT_REPORT v1 ${JSON.stringify({ schema: "vexa.agent_report.v1", agent: "a", summary: "s" })}`;
    expect(parseReport(paste).warnings).toEqual(["No provenance was given — Git, GitHub and usage are treated as not observed / unknown."]);
  });
});

describe("setup validation", () => {
  const setup = (fields: Record<string, unknown>) => `VEXA_AGENT_SETUP v1 ${JSON.stringify({ schema: "vexa.agent_setup.v1", ...fields })}`;
  it("normalises the answers and warns about what it dropped", () => {
    const r = parseSetup(setup({ report_when: ["commit", "manual_only", "hourly"], include: [], detail: "huge", target_agent: "  Codex  " }));
    expect(r.ok).toBe(true);
    expect(r.warnings).toEqual([
      "Ignored unknown report_when value: hourly.",
      `"manual_only" can't be combined with other triggers — kept manual only.`,
      'Ignored unknown detail "huge".',
    ]);
    expect(r.value).toEqual({ triggers: ["manual_only"], include: [], targetAgent: "Codex", persistence: "session_only", detail: "brief" });
  });
  it("refuses non-lists and empties a scrubbed agent name", () => {
    expect(parseSetup(setup({ include: "task" })).errors).toEqual(['"include" must be a list.']);
    expect(parseSetup(setup({ target_agent: "sk-ant-api03-abcdefghijklmnop" })).value?.targetAgent).toBe("");
    expect(parseSetup(setup({})).value?.triggers).toEqual(["major_task", "session_end"]);
  });
});

describe("debrief validation", () => {
  const limit = (proposal: Record<string, unknown>, why: string | null = "seen in /usage") => ({
    kind: "limit",
    title: "Cap",
    why,
    proposal: { scope: "provider", provider: "openai", unit: "dollars", window: "daily", value: 20, ...proposal },
  });

  it("reads the first five suggestions with their ids and skips the unreadable ones", () => {
    const suggestions = [
      { kind: "next_step", title: "Next", proposal: { next_step: "ship it" } },
      { kind: "dance", title: "x", proposal: {} },
      limit({ value: "unknown" }),
      { kind: "alert", title: "Watch", proposal: { text: "rate limits" } },
      { kind: "workflow", title: "Tip", why: "n/a", proposal: { text: "commit often" } },
      { kind: "alert", title: "Sixth", proposal: { text: "never read" } },
    ];
    const r = parseDebrief(debrief({ suggestions }));
    expect(r.ok).toBe(true);
    expect(r.value?.suggestions.map((s) => s.id)).toEqual(["s1", "s4", "s5"]);
    expect(r.value?.suggestions[2].why).toBeNull();
    expect(r.warnings).toEqual([
      "The debrief had 6 suggestions — only the first 5 were read.",
      'Suggestion 2: unknown kind "dance" — skipped. Vexa understands: reporting, next_step, limit, alert, workflow.',
      "Suggestion 3: the limit value is unknown — skipped (unknown is not zero).",
    ]);
  });

  it.each([
    [limit({ scope: "team" }), 'Suggestion 1: limit "scope" must be one of project, provider, model (got "team") — skipped.'],
    [limit({ provider: "unknown" }), "Suggestion 1: a provider limit must name the provider — skipped."],
    [limit({ unit: "euros" }), 'Suggestion 1: limit "unit" must be one of dollars, rpm, tpm (got "euros") — skipped.'],
    [limit({ window: "weekly" }), "Suggestion 1: a dollar limit needs a window (hourly, daily, monthly) — skipped rather than guessed."],
    [limit({ value: 2e9 }), 'Suggestion 1: the limit value must be a number from 0 to 1,000,000,000 (got "2000000000") — skipped.'],
    [limit({}, null), "Suggestion 1: a limit suggestion must say what it is based on — skipped."],
    [{ kind: "next_step", title: "x", proposal: { next_step: "?" } }, 'Suggestion 1: "next_step" is missing or unknown — skipped.'],
    [{ kind: "alert", title: "x", proposal: {} }, 'Suggestion 1: "text" is missing or unknown — skipped.'],
    [{ kind: "alert", proposal: { text: "y" } }, "Suggestion 1 (alert) has no title — skipped."],
    [{ kind: "alert", title: "x" }, "Suggestion 1 (alert) has no proposal object — skipped."],
    [{ kind: "reporting", title: "x", proposal: { detail: "huge" } }, "Suggestion 1: the reporting suggestion proposes no recognised change — skipped."],
    ["text", "Suggestion 1 is not an object — skipped."],
  ])("skips %j", (s, warning) => {
    const r = parseDebrief(debrief({ suggestions: [s], report: { summary: "did it" } }));
    expect(r.warnings).toContain(warning);
    expect(r.value?.suggestions).toEqual([]);
  });

  it("keeps a valid limit and a reporting change", () => {
    const r = parseDebrief(
      debrief({
        suggestions: [
          limit({ based_on: "CLI /usage" }),
          { kind: "reporting", title: "More", proposal: { report_when: ["commit", "pr"], detail: "standard", target_agent: "Codex" } },
        ],
      }),
    );
    expect(r.value?.suggestions[0].proposal).toEqual({
      scope: "provider",
      provider: "openai",
      unit: "dollars",
      window: "daily",
      value: 20,
      basedOn: "CLI /usage",
    });
    expect(r.value?.suggestions[1].proposal).toEqual({ triggers: ["commit", "pr"], detail: "standard", targetAgent: "Codex" });
  });

  it("reads the report with the debrief's agent and thread, and refuses an empty debrief", () => {
    const r = parseDebrief(debrief({ report: { summary: "did it", model: "x" } }));
    expect(r.value?.report).toMatchObject({ agent: "Codex", thread: "t1", summary: "did it" });
    expect(r.warnings).toContain("Report: No provenance was given — Git, GitHub and usage are treated as not observed / unknown.");
    expect(parseDebrief(debrief({})).errors).toEqual(["This debrief has no readable report and no readable suggestions — there's nothing to review."]);
    expect(parseDebrief(debrief({ report: { status: "x" } })).warnings[0]).toBe(
      'The debrief\'s report was left out: "summary" is required. "status" must be one of: planned, running, waiting_on_user, blocked, review, done, abandoned.',
    );
    expect(parseDebrief(debrief({ agent: "" })).errors).toContain('"agent" is required (text).');
    expect(parseDebrief(debrief({ suggestions: {} })).errors).toContain('"suggestions" must be a list.');
    expect(parseDebrief(debrief({ report: [1] })).warnings).toContain(`The debrief's "report" must be an object — it was left out.`);
  });
});
