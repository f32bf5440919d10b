// The plain-text instructions the operator pastes into a coding agent. The
// texts are fixed; only the preferences (and, for a debrief, the lane)
// change which lines appear.
import { scrubSecrets } from "./scrub";
import { DETAIL, INCLUDES, PERSISTENCE, TRIGGERS, defaultPrefs, labelOf, type GiveToAgentPrefs } from "./prefs";

export interface DebriefLane {
  name: string;
  agent: string | null;
  goal: string | null;
  statusLabel: string;
  nextAction: string | null;
  origin: "example" | "user";
  reportProvenance?: {
    git: string;
    github: string;
    usage: string;
    reportedAt: string | null;
    importedAt: number | null;
  };
}

const CONTEXT = [
  'Context: I use Vexa-Monitor ("Vexa"), a local app that helps me keep track of my AI coding work.',
  "Vexa does NOT read your session, terminal, files, or account automatically. It only knows what I paste into it.",
  "Do not ask me for API keys, passwords, tokens, or any other secret — Vexa never needs them for this.",
].join("\n");

const TRUTH_RULES = [
  "Truth rules for every Vexa report:",
  `- Never invent a model name, effort level, token count, or cost. If you don't actually know it, write "unknown".`,
  `- Keep these sources separate and label them honestly in "provenance":`,
  `  - task_info: always "agent_self_report" (what you say about the work is your own report).`,
  `  - git: "local_git_observed" only if you actually ran git commands in this session to read repo/branch/commit; otherwise "not_observed".`,
  `  - github: "github_api_observed" only if you read the PR/issue from GitHub (gh CLI or the GitHub API) in this session; otherwise "not_observed".`,
  `  - usage: "provider_cli_observed" only if you read the number from your provider's or CLI's own usage display; "agent_estimate" if you estimated it; otherwise "unknown".`,
  `- Your own estimate of cost or tokens is not metered provider evidence. Say so by using source "agent_estimate".`,
  "- Never include secrets, API keys, access tokens, passwords, or private file contents in a report.",
].join("\n");

export function projectLocalExample(targetAgent: string): string {
  switch (targetAgent.trim().toLowerCase()) {
    case "claude code":
      return "a short section in this project's CLAUDE.md, if you can edit it";
    case "codex":
      return "a short section in this project's AGENTS.md, if you can edit it";
    case "cursor":
      return "a project rule under .cursor/rules, if your setup supports it";
    default:
      return "a short section in this project's own instruction file (such as AGENTS.md), if your tool supports one";
  }
}

function persistenceRules(prefs: GiveToAgentPrefs): string {
  const lines = [
    "Persistence rules:",
    "- Do not assume you can edit global memory, custom instructions, or settings. Check what your own environment actually supports first.",
    "- Do not make any persistent change (memory, instruction files, settings) without asking me first and getting a clear yes.",
  ];
  if (prefs.persistence === "session_only") {
    lines.push("- My preference: don't persist anything. Follow these instructions for this session only.");
  } else {
    lines.push(
      `- If I agree, prefer the smallest reversible project-local change (for example ${projectLocalExample(prefs.targetAgent)}) and show me the exact text and file path before writing it.`,
    );
    if (prefs.persistence === "ask_global")
      lines.push(
        "- I'm open to a global instruction, but only propose it, explain the scope, and wait for my explicit yes. Never edit global memory without that yes.",
      );
    else lines.push("- Never propose or edit global memory or global custom instructions for this.");
  }
  return lines.join("\n");
}

function reportBlock(prefs: GiveToAgentPrefs): string {
  const has = (id: string) => prefs.include.includes(id as never);
  const lines = [
    "```",
    "VEXA_AGENT_REPORT v1",
    "{",
    '  "schema": "vexa.agent_report.v1",',
    '  "agent": "<your agent name, e.g. Claude Code>",',
    '  "thread": "<short name for this session or task thread>",',
    '  "summary": "<one or two sentences: what happened>",',
  ];
  if (has("task")) lines.push('  "goal": "<the task / goal>",', '  "intended_outcome": "<what done looks like>",');
  if (has("outcome")) lines.push('  "outcome": "<what actually resulted>",');
  lines.push('  "status": "planned|running|waiting_on_user|blocked|review|done|abandoned",');
  if (has("status"))
    lines.push('  "last_action": "<last thing you did>",', '  "next_step": "<next required step>",', '  "blocked_reason": "<only if blocked>",');
  if (has("git"))
    lines.push(
      '  "repo": "<repo name>",',
      '  "worktree": "<worktree folder name>",',
      '  "branch": "<branch>",',
      '  "commit": "<short sha>",',
      '  "pr": "<PR number or URL>",',
      '  "checkpoint": "<short checkpoint note>",',
    );
  if (has("model")) lines.push('  "model": "<model, or unknown>",', '  "effort": "<effort, or unknown>",');
  if (has("usage"))
    lines.push(
      '  "tokens": { "value": "<number or unknown>", "source": "agent_estimate|provider_reported|unknown" },',
      '  "cost": { "value": "<USD or unknown>", "source": "agent_estimate|provider_reported|unknown" },',
    );
  lines.push(
    '  "reported_at": "<ISO 8601 time>",',
    '  "provenance": { "task_info": "agent_self_report", "git": "local_git_observed|not_observed", "github": "github_api_observed|not_observed", "usage": "provider_cli_observed|agent_estimate|unknown" }',
    "}",
    "```",
  );
  return lines.join("\n");
}

function reportFormat(prefs: GiveToAgentPrefs): string {
  return [
    "Vexa report format — when a report is due, output exactly one fenced block like this (valid JSON after the first line):",
    reportBlock(prefs),
    prefs.detail === "standard"
      ? "Keep the report short; fill every field you honestly know and omit fields you don't."
      : "Keep the report brief: only the fields you honestly know. Omit the rest.",
    `I'll paste the block into Vexa's "Import agent report" box myself.`,
  ].join("\n");
}

// Every instruction that asks for reports ends with the rules and the format.
function truthAndFormat(prefs: GiveToAgentPrefs): string {
  return `${TRUTH_RULES}\n\n${reportFormat(prefs)}`;
}

function lowerFirst(s: string): string {
  return s.charAt(0).toLowerCase() + s.slice(1);
}

export function whenText(prefs: GiveToAgentPrefs): string {
  if (prefs.triggers.includes("manual_only")) return "Only give me an Vexa report when I explicitly ask for one.";
  return `Give me an Vexa report at these moments: ${prefs.triggers.map((t) => lowerFirst(labelOf(TRIGGERS, t))).join("; ")}.`;
}

export function includeText(prefs: GiveToAgentPrefs): string {
  if (prefs.include.length === 0) return "Include only the required fields (schema, agent, thread, summary, status, provenance).";
  return `Include: ${prefs.include.map((i) => labelOf(INCLUDES, i)).join("; ")}.`;
}

export function recommendedInstruction(): string {
  const prefs = defaultPrefs();
  return [
    "Please set yourself up to work with Vexa using recommended defaults.",
    "",
    CONTEXT,
    "",
    "Step 1 — Check before you act. In 2–4 short lines, tell me honestly what you can actually configure in your own environment: instructions for this session only, a project-local instruction file, global memory or custom instructions. If you are not sure whether you can do something, say so instead of guessing.",
    "Step 2 — For the rest of this session, after each meaningful piece of work (a major task finished, or when the session is wrapping up), give me a lightweight Vexa report in the format below.",
    "Step 3 — Make no persistent change now. If you think a persistent instruction would help, propose the exact, smallest project-local text and wait for my explicit yes.",
    "",
    persistenceRules(prefs),
    "",
    truthAndFormat(prefs),
    "",
    "Reply now with your Step 1 answer and one line confirming you'll follow this.",
  ].join("\n");
}

function options(table: readonly { id: string; label: string }[], chosen: (id: string) => boolean): string {
  return table.map((row, i) => `   ${i + 1}. ${row.label}${chosen(row.id) ? " (current Vexa choice)" : ""}`).join("\n");
}

export function questionnaireInstruction(prefs: GiveToAgentPrefs): string {
  const tool =
    prefs.targetAgent.trim().toLowerCase() === "claude code"
      ? "If you have a native multiple-choice question tool (in Claude Code this is AskUserQuestion), use it."
      : "If you have a native multiple-choice question tool, use it.";
  return [
    "Please help me set up Vexa reporting with a short guided questionnaire.",
    "",
    CONTEXT,
    "",
    "Ask me these 4 questions — no more than 6 questions in total, and nothing about secrets.",
    tool,
    "If you don't, ask in plain text with numbered options (1., 2., 3., …) and let me answer with the numbers. Don't pretend to have a tool you don't have.",
    "",
    `Q1. When should you give me an Vexa report? (choose any; "Manual only" excludes the others)`,
    options(TRIGGERS, (id) => prefs.triggers.includes(id as never)),
    "Q2. What should each report include? (choose any)",
    options(INCLUDES, (id) => prefs.include.includes(id as never)),
    "Q3. How detailed should reports be? (choose one)",
    options(DETAIL, (id) => prefs.detail === id),
    "Q4. Should this setup persist beyond this session? (choose one)",
    options(PERSISTENCE, (id) => prefs.persistence === id),
    "",
    "When I've answered, reply with one fenced block I can paste back into Vexa (valid JSON after the first line):",
    "```",
    "VEXA_AGENT_SETUP v1",
    "{",
    '  "schema": "vexa.agent_setup.v1",',
    '  "target_agent": "<your own agent name, e.g. Claude Code or Codex>",',
    '  "report_when": ["major_task", "commit", "pr", "session_end", "end_of_day", "manual_only"],',
    '  "include": ["task", "outcome", "status", "git", "model", "usage"],',
    '  "detail": "brief|standard",',
    '  "persistence": "session_only|ask_project|ask_global"',
    "}",
    "```",
    "(Keep only the ids I chose in each list.)",
    "",
    "Then, only if I chose option 2 or 3 in Q4: propose the smallest user-controlled persistent instruction change that would make you follow my choices — prefer project-local, show me the exact text and file path — and apply it only after my explicit yes. Never edit global memory without my explicit consent.",
    "",
    "Persistence rules:",
    "- Do not assume you can edit global memory, custom instructions, or settings. Check what your own environment actually supports first.",
    `- Do not make any persistent change without asking me first and getting a clear yes. If I chose "Don't persist", change nothing persistent at all.`,
    `- When a change is approved, prefer the smallest reversible project-local one (for example ${projectLocalExample(prefs.targetAgent)}).`,
    "",
    "From then on in this session, follow my answers and use this report format:",
    "",
    truthAndFormat(prefs),
  ].join("\n");
}

export function personalisedInstruction(prefs: GiveToAgentPrefs): string {
  const agent = prefs.targetAgent.trim() ? ` (you are ${prefs.targetAgent.trim()})` : "";
  return [
    `Please follow my Vexa reporting preferences${agent}.`,
    "",
    CONTEXT,
    "",
    "My preferences:",
    `- ${whenText(prefs)}`,
    `- ${includeText(prefs)}`,
    `- Detail: ${labelOf(DETAIL, prefs.detail)}.`,
    `- Persistence: ${labelOf(PERSISTENCE, prefs.persistence)}.`,
    "",
    "First, in 1–3 short lines, tell me honestly whether you can follow this as asked in your environment (and anything you can't do). Don't guess about capabilities you're unsure of.",
    "",
    persistenceRules(prefs),
    "",
    truthAndFormat(prefs),
  ].join("\n");
}

export function stopInstruction(): string {
  return [
    "Please stop giving me Vexa reports (VEXA_AGENT_REPORT blocks) from now on.",
    "",
    "If you added any persistent instruction for Vexa reporting — for example a section in CLAUDE.md, AGENTS.md, a project rules file, memory, or custom instructions — show me exactly where it is and the exact text, and remove it only after I confirm. Don't change anything else.",
    "Then confirm in one line what you removed, or that nothing was ever persisted.",
  ].join("\n");
}

const GIT_LABEL: Record<string, string> = { local_git_observed: "agent says it read local git", not_observed: "not observed" };
const GITHUB_LABEL: Record<string, string> = { github_api_observed: "agent says it read GitHub", not_observed: "not observed" };
const USAGE_LABEL: Record<string, string> = {
  provider_cli_observed: "agent says it read a provider/CLI display",
  agent_estimate: "agent estimate",
  unknown: "unknown",
};
export function gitSourceLabel(v: string): string {
  return GIT_LABEL[v] ?? "not observed";
}
export function githubSourceLabel(v: string): string {
  return GITHUB_LABEL[v] ?? "not observed";
}
export function usageSourceLabel(v: string): string {
  return USAGE_LABEL[v] ?? "unknown";
}

function packValue(value: string | null, max: number): string {
  if (value === null) return "unknown";
  const s = scrubSecrets(value).text.trim().slice(0, max);
  return s === "" ? "unknown" : s;
}

export function debriefContextPack(prefs: GiveToAgentPrefs, lane: DebriefLane | null): string {
  const lines = [
    "Vexa context pack (from Vexa — what Vexa already has; it is not telemetry about you):",
    `- From Vexa · my reporting preferences: ${whenText(prefs)} ${includeText(prefs)} Detail: ${labelOf(DETAIL, prefs.detail)}. Persistence: ${labelOf(PERSISTENCE, prefs.persistence)}.`,
  ];
  if (!lane || lane.origin === "example") {
    lines.push("- From Vexa · no lane chosen.");
    return lines.join("\n");
  }
  const name = scrubSecrets(lane.name).text.trim().slice(0, 120) || "Untitled lane";
  const p = lane.reportProvenance;
  lines.push(
    `- From Vexa · the lane this debrief is for: "${name}" (a manual Agent Ops lane${p ? ", last updated from an agent's self-report" : " I keep by hand"}):`,
    `  - Agent: ${packValue(lane.agent, 160)}`,
    `  - Goal: ${packValue(lane.goal, 160)}`,
    `  - Status: ${packValue(lane.statusLabel.slice(0, 60), 160)}`,
    `  - Next step: ${packValue(lane.nextAction, 160)}`,
  );
  const last = p?.reportedAt
    ? `${p.reportedAt} (the agent's reported_at)`
    : p?.importedAt
      ? `${new Date(p.importedAt).toISOString()} (when it was imported into Vexa)`
      : "none on record";
  lines.push(`  - Last report: ${last}`);
  if (p)
    lines.push(
      `  - Last report's sources (as that agent claimed them): task: self-report · git: ${gitSourceLabel(p.git)} · GitHub: ${githubSourceLabel(p.github)} · usage: ${usageSourceLabel(p.usage)}`,
    );
  return lines.join("\n");
}

const DEBRIEF_BLOCK = [
  "```",
  "VEXA_AGENT_DEBRIEF v1",
  "{",
  '  "schema": "vexa.agent_debrief.v1",',
  '  "agent": "<your agent name, e.g. Claude Code>",',
  '  "thread": "<short name for this session or task thread>",',
  '  "report": { "summary": "<one or two sentences: what happened>", "status": "planned|running|waiting_on_user|blocked|review|done|abandoned", "next_step": "<next required step>", "model": "<model, or unknown>", "effort": "<effort, or unknown>", "reported_at": "<ISO 8601 time>", "provenance": { "task_info": "agent_self_report", "git": "local_git_observed|not_observed", "github": "github_api_observed|not_observed", "usage": "provider_cli_observed|agent_estimate|unknown" } },',
  '  "suggestions": [',
  '    { "kind": "reporting", "title": "<short title>", "why": "<what you saw that suggests it>", "proposal": { "report_when": ["<trigger id>"], "include": ["<include id>"], "detail": "brief|standard", "persistence": "session_only|ask_project|ask_global" } },',
  '    { "kind": "next_step", "title": "<short title>", "why": "<why>", "proposal": { "next_step": "<the next required step>", "blocked_reason": "<only if blocked>" } },',
  '    { "kind": "limit", "title": "<short title>", "why": "<why>", "proposal": { "scope": "project|provider|model", "project": "<project>", "provider": "<provider>", "model": "<model>", "unit": "dollars|rpm|tpm", "window": "hourly|daily|monthly", "value": <number>, "based_on": "<where the number comes from>" } },',
  '    { "kind": "alert", "title": "<short title>", "why": "<why>", "proposal": { "text": "<what to watch for>" } },',
  '    { "kind": "workflow", "title": "<short title>", "why": "<why>", "proposal": { "text": "<the tip>" } }',
  "  ]",
  "}",
  "```",
].join("\n");

export function debriefPrompt(prefs: GiveToAgentPrefs, lane: DebriefLane | null): string {
  return [
    "Please give me an Vexa Agent Debrief for the work we just did together. Don't change anything — just tell me what you know and suggest.",
    "",
    CONTEXT,
    "",
    debriefContextPack(prefs, lane),
    "",
    "Debrief rules:",
    "- Suggest only from work you actually did or saw in this session. Don't open private files just to answer this.",
    `- If you don't know something, write "unknown" rather than guess. Unknown is not zero.`,
    "- At most 5 suggestions, and only ones that would really help. Fewer is fine; none is fine.",
    `- Never propose a limit value from an invented cost. A limit suggestion must say in "based_on" what the number is based on (for example a figure you read from your provider's or CLI's own usage display). With no real basis, don't suggest a limit.`,
    "- Include no secrets: no API keys, access tokens, passwords, or private file contents.",
    "- Make no persistent change to your own environment (memory, instruction files, settings) for this debrief.",
    "- Vexa applies nothing automatically. I review every suggestion and decide myself.",
    "",
    TRUTH_RULES,
    "",
    "Reply with exactly one fenced block I can paste into Vexa (valid JSON after the first line):",
    DEBRIEF_BLOCK,
    "",
    "About the block:",
    `- "report" is optional and uses the same fields as an Vexa report (add goal, outcome, repo, branch, commit, pr, tokens, cost only if you honestly know them). Leave it out if you have nothing to report.`,
    "- reporting — change my Vexa reporting preferences. Include only the fields you'd change. report_when ids: major_task, commit, pr, session_end, end_of_day, manual_only. include ids: task, outcome, status, git, model, usage.",
    "- next_step — the next required step for this lane (blocked_reason only if it is blocked).",
    "- limit — a spending or rate limit for me to consider in Vexa's Limits page. Name the project, provider or model the scope points at. window is for dollars only. value must be a number, never a guess.",
    "- alert — something I should watch for (advisory only).",
    "- workflow — a tip for how I run this kind of work (Vexa can save it as a lane note).",
    "- Use an empty suggestions list if you have nothing useful to suggest.",
  ].join("\n");
}
