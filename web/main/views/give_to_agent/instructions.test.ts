import { describe, expect, it } from "vitest";
import {
  debriefContextPack,
  debriefPrompt,
  includeText,
  personalisedInstruction,
  projectLocalExample,
  questionnaireInstruction,
  recommendedInstruction,
  stopInstruction,
  whenText,
  type DebriefLane,
} from "./instructions";
import { defaultPrefs, type GiveToAgentPrefs } from "./prefs";

const prefs = (p: Partial<GiveToAgentPrefs>): GiveToAgentPrefs => ({ ...defaultPrefs(), ...p });

describe("instruction texts", () => {
  it.each([
    [prefs({}), "Give me an Vexa report at these moments: after a major task; at session completion."],
    [prefs({ triggers: ["manual_only"] }), "Only give me an Vexa report when I explicitly ask for one."],
  ])("words when to report", (p, text) => {
    expect(whenText(p)).toBe(text);
  });

  it("words what to include, or only the required fields", () => {
    expect(includeText(prefs({ include: ["task", "git"] }))).toBe("Include: Task / goal; Repo / branch / commit / PR.");
    expect(includeText(prefs({ include: [] }))).toBe("Include only the required fields (schema, agent, thread, summary, status, provenance).");
  });

  it.each([
    ["Claude Code", "a short section in this project's CLAUDE.md, if you can edit it"],
    ["codex", "a short section in this project's AGENTS.md, if you can edit it"],
    ["Cursor", "a project rule under .cursor/rules, if your setup supports it"],
    ["", "a short section in this project's own instruction file (such as AGENTS.md), if your tool supports one"],
  ])("names a project-local place for %j", (agent, text) => {
    expect(projectLocalExample(agent)).toBe(text);
  });

  it("builds the recommended instruction from the defaults whatever is saved", () => {
    const text = recommendedInstruction();
    expect(text.startsWith("Please set yourself up to work with Vexa using recommended defaults.\n\nContext: I use Vexa-Monitor")).toBe(true);
    expect(text).toContain("- My preference: don't persist anything. Follow these instructions for this session only.");
    expect(text).toContain('  "goal": "<the task / goal>",');
    expect(text).toContain("Keep the report brief: only the fields you honestly know. Omit the rest.");
    expect(text.endsWith("Reply now with your Step 1 answer and one line confirming you'll follow this.")).toBe(true);
  });

  it("marks the current choices in the questionnaire and names the question tool for Claude Code", () => {
    const text = questionnaireInstruction(prefs({ targetAgent: "claude code", detail: "standard" }));
    expect(text).toContain("   1. After a major task (current Vexa choice)\n   2. After a commit\n");
    expect(text).toContain("   2. Standard (current Vexa choice)");
    expect(text).toContain("(in Claude Code this is AskUserQuestion)");
    expect(questionnaireInstruction(prefs({}))).toContain("If you have a native multiple-choice question tool, use it.\nIf you don't,");
  });

  it("personalises the instruction and leaves out the report lines not chosen", () => {
    const text = personalisedInstruction(prefs({ targetAgent: "Codex", include: ["usage"], persistence: "ask_global", detail: "standard" }));
    expect(text.split("\n")[0]).toBe("Please follow my Vexa reporting preferences (you are Codex).");
    expect(text).toContain("- Detail: Standard.\n- Persistence: Ask me before proposing a global instruction.");
    expect(text).toContain("(for example a short section in this project's AGENTS.md, if you can edit it)");
    expect(text).toContain("- I'm open to a global instruction, but only propose it");
    expect(text).toContain('  "tokens": { "value": "<number or unknown>"');
    expect(text).not.toContain('"goal"');
    expect(text).toContain("Keep the report short; fill every field you honestly know and omit fields you don't.");
    expect(personalisedInstruction(prefs({ persistence: "ask_project" }))).toContain(
      "- Never propose or edit global memory or global custom instructions for this.",
    );
  });

  it("asks the agent to stop and remove only what it added", () => {
    expect(stopInstruction().split("\n")[0]).toBe("Please stop giving me Vexa reports (VEXA_AGENT_REPORT blocks) from now on.");
  });

  const lane: DebriefLane = {
    name: "Login fix",
    agent: "Claude Code",
    goal: "use key sk-ant-api03-abcdefghijklmnop",
    statusLabel: "Running",
    nextAction: null,
    origin: "user",
    reportProvenance: { git: "local_git_observed", github: "not_observed", usage: "agent_estimate", reportedAt: "2026-01-02T10:00:00Z", importedAt: 5 },
  };

  it("shares the lane in the context pack, scrubbed, with unknown for what is missing", () => {
    const pack = debriefContextPack(prefs({}), lane);
    expect(pack).toContain(`- From Vexa · the lane this debrief is for: "Login fix" (a manual Agent Ops lane, last updated from an agent's self-report):`);
    expect(pack).toContain("  - Goal: use key [redacted]");
    expect(pack).toContain("  - Next step: unknown");
    expect(pack).toContain("  - Last report: 2026-01-02T10:00:00Z (the agent's reported_at)");
    expect(pack).toContain("task: self-report · git: agent says it read local git · GitHub: not observed · usage: agent estimate");
    expect(debriefContextPack(prefs({}), { ...lane, reportProvenance: undefined })).toContain("I keep by hand):");
    expect(debriefContextPack(prefs({}), { ...lane, reportProvenance: undefined })).toContain("  - Last report: none on record");
    expect(debriefContextPack(prefs({}), { ...lane, origin: "example" })).toContain("- From Vexa · no lane chosen.");
    expect(debriefContextPack(prefs({}), null)).toContain("- From Vexa · no lane chosen.");
  });

  it("builds the debrief prompt around the context pack", () => {
    const text = debriefPrompt(prefs({}), null);
    expect(text.split("\n")[0]).toBe(
      "Please give me an Vexa Agent Debrief for the work we just did together. Don't change anything — just tell me what you know and suggest.",
    );
    expect(text).toContain("Vexa context pack (from Vexa");
    expect(text).toContain("VEXA_AGENT_DEBRIEF v1");
    expect(text.endsWith("- Use an empty suggestions list if you have nothing useful to suggest.")).toBe(true);
  });
});
