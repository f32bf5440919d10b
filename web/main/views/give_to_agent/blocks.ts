// The fenced blocks an agent pastes back — a report, a setup, a debrief —
// found in the paste, read as JSON and checked field by field. Every check
// gives a fixed message; errors make a block unusable, warnings do not.
// Accepted text is trimmed, scrubbed of secret-looking text and cut.
import { isObject, type JsonObject as Obj, isFiniteNumber } from "../../../runtime/json";
import { scrubSecrets } from "./scrub";
import {
  DETAIL,
  INCLUDES,
  PERSISTENCE,
  TRIGGERS,
  defaultPrefs,
  normalizePrefs,
  type DetailId,
  type GiveToAgentPrefs,
  type IncludeId,
  type PersistenceId,
  type TriggerId,
} from "./prefs";

export type BlockKind = "report" | "setup" | "debrief";
export const BLOCK_TAGS: Readonly<Record<BlockKind, string>> = {
  report: "VEXA_AGENT_REPORT v1",
  setup: "VEXA_AGENT_SETUP v1",
  debrief: "VEXA_AGENT_DEBRIEF v1",
};
export const BLOCK_SCHEMAS: Readonly<Record<BlockKind, string>> = {
  report: "vexa.agent_report.v1",
  setup: "vexa.agent_setup.v1",
  debrief: "vexa.agent_debrief.v1",
};

export interface Parsed<T> {
  ok: boolean;
  value: T | null;
  warnings: string[];
  errors: string[];
}

export const REPORT_STATUSES = ["planned", "running", "waiting_on_user", "blocked", "review", "done", "abandoned"] as const;
export type ReportStatus = (typeof REPORT_STATUSES)[number];
export type UsageSource = "agent_estimate" | "provider_reported" | "unknown";
export interface UsageValue {
  value: number | string;
  source: UsageSource;
}
export interface ReportProvenanceClaim {
  task_info: "agent_self_report";
  git: "local_git_observed" | "not_observed";
  github: "github_api_observed" | "not_observed";
  usage: "provider_cli_observed" | "agent_estimate" | "unknown";
}

const REPORT_TEXT_KEYS = {
  agent: 120,
  thread: 120,
  summary: 280,
  goal: 280,
  intended_outcome: 280,
  outcome: 280,
  last_action: 280,
  next_step: 280,
  blocked_reason: 280,
  repo: 120,
  worktree: 240,
  branch: 120,
  commit: 120,
  pr: 200,
  checkpoint: 280,
  model: 120,
  effort: 120,
  reported_at: 40,
} as const;
export type ReportTextKey = keyof typeof REPORT_TEXT_KEYS;

export type AgentReport = {
  agent: string;
  summary: string;
  status: ReportStatus | null;
  tokens: UsageValue | null;
  cost: UsageValue | null;
  provenance: ReportProvenanceClaim;
} & {
  [K in Exclude<ReportTextKey, "agent" | "summary">]: string | null;
};

const REPORT_KEYS = new Set<string>(["schema", ...Object.keys(REPORT_TEXT_KEYS), "status", "tokens", "cost", "provenance"]);
const UNKNOWN_LIKE = new Set(["unknown", "n/a", "na", "none", "null", "not known", "?"]);
const UNREADABLE = "Vexa couldn't read this block safely. Ask your agent to output it again in the documented format.";
const MAX_PASTE = 20000;
const MAX_SUGGESTIONS = 5;

export function isUnknownLike(value: unknown): boolean {
  return typeof value === "string" && UNKNOWN_LIKE.has(value.trim().toLowerCase());
}

const q = (s: string) => `"${s}"`;

// The kind whose tag appears first; a paste with no tag is read as a report.
export function detectBlockKind(paste: string): BlockKind {
  let best: BlockKind = "report";
  let at = Number.POSITIVE_INFINITY;
  for (const kind of ["report", "setup", "debrief"] as const) {
    const i = paste.indexOf(BLOCK_TAGS[kind]);
    if (i >= 0 && i < at) {
      at = i;
      best = kind;
    }
  }
  return best;
}

// The JSON object following the first tag, matched brace for brace outside strings.
export function extractBlock(paste: unknown, tag: string): { object: Obj | null; warnings: string[]; errors: string[] } {
  const fail = (e: string) => ({ object: null, warnings: [] as string[], errors: [e] });
  if (typeof paste !== "string" || paste.trim() === "") return fail("Nothing to import — paste the block your agent gave you.");
  if (paste.length > MAX_PASTE) return fail(`That paste is too large (${paste.length} characters). Paste only the ${tag} block.`);
  const first = paste.indexOf(tag);
  if (first < 0) return fail(`No ${q(tag)} block found. Ask your agent for the block, then paste it here.`);
  const warnings: string[] = [];
  if (paste.indexOf(tag, first + tag.length) >= 0) warnings.push(`More than one ${tag} block was pasted — only the first was read.`);
  const start = paste.indexOf("{", first + tag.length);
  let end = -1;
  if (start >= 0) {
    let depth = 0;
    let inString = false;
    for (let i = start; i < paste.length; i += 1) {
      const c = paste[i];
      if (inString) {
        if (c === "\\") i += 1;
        else if (c === '"') inString = false;
      } else if (c === '"') inString = true;
      else if (c === "{") depth += 1;
      else if (c === "}") {
        depth -= 1;
        if (depth === 0) {
          end = i;
          break;
        }
      }
    }
  }
  if (end < 0) return { object: null, warnings, errors: ["The block has no complete JSON object after its first line."] };
  let value: unknown;
  try {
    value = JSON.parse(paste.slice(start, end + 1));
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    return { object: null, warnings, errors: [`The block's JSON could not be read (${message.slice(0, 120)}).`] };
  }
  if (!isObject(value)) return { object: null, warnings, errors: ["The block's JSON must be an object."] };
  return { object: value, warnings, errors: [] };
}

function schemaError(value: unknown, schema: string): string {
  return `Unknown schema ${(JSON.stringify(value ?? null) ?? "null").slice(0, 60)} — expected ${q(schema)}.`;
}

function unknownFieldsWarning(keys: string[]): string {
  return `Ignored unknown field${keys.length > 1 ? "s" : ""}: ${keys.slice(0, 8).join(", ")}.`;
}

function scrubbedWarning(keys: string[]): string {
  return `Removed secret-looking text from: ${[...new Set(keys)].join(", ")}. Never paste keys or tokens into Vexa.`;
}

// Trim, scrub, cut. Null for blank.
function cleanText(value: string, max: number, onScrub: () => void, onCut?: () => void): string | null {
  const s = scrubSecrets(value.trim());
  if (s.changed) onScrub();
  let t = s.text;
  if (t.length > max) {
    t = t.slice(0, max);
    onCut?.();
  }
  t = t.trim();
  return t === "" ? null : t;
}

function usageValue(key: "tokens" | "cost", raw: unknown, warnings: string[], errors: string[], scrubbed: string[]): UsageValue | null {
  if (raw === null || raw === undefined) return null;
  let o: Obj;
  if (typeof raw === "number" || typeof raw === "string") {
    warnings.push(`${q(key)} was not in {value, source} form — treated as an agent estimate.`);
    o = { value: raw, source: "agent_estimate" };
  } else if (isObject(raw)) o = raw;
  else {
    errors.push(`${q(key)} must be an object like {"value": …, "source": "agent_estimate"}.`);
    return null;
  }
  let value: number | string;
  const v = o.value;
  if (isFiniteNumber(v) && v >= 0) value = v;
  else if (typeof v === "string") {
    const s = scrubSecrets(v.trim().slice(0, 40));
    if (s.changed) scrubbed.push(key);
    const t = s.text.trim();
    value = t === "" || isUnknownLike(t) ? "unknown" : t;
  } else if (v === null || v === undefined) value = "unknown";
  else {
    errors.push(`${q(`${key}.value`)} must be a non-negative number or text.`);
    return null;
  }
  let source: UsageSource = "unknown";
  const s = o.source;
  if (s === "agent_estimate" || s === "provider_reported" || s === "unknown") source = s;
  else if (s !== undefined && s !== null)
    warnings.push(`${q(`${key}.source`)} ${q(String(typeof s === "string" ? s : JSON.stringify(s)).slice(0, 30))} is not recognised — treated as unknown.`);
  return { value, source };
}

function validateReport(o: Obj, requireSchema: boolean): Parsed<AgentReport> {
  const warnings: string[] = [];
  const errors: string[] = [];
  if ((requireSchema || o.schema !== undefined) && o.schema !== BLOCK_SCHEMAS.report)
    return { ok: false, value: null, warnings, errors: [schemaError(o.schema, BLOCK_SCHEMAS.report)] };
  const unknown = Object.keys(o).filter((k) => !REPORT_KEYS.has(k));
  if (unknown.length > 0) warnings.push(unknownFieldsWarning(unknown));
  const scrubbed: string[] = [];
  const texts: Partial<Record<ReportTextKey, string | null>> = {};
  for (const [key, max] of Object.entries(REPORT_TEXT_KEYS) as [ReportTextKey, number][]) {
    const raw = o[key];
    if (raw === undefined || raw === null) continue;
    if (typeof raw !== "string") {
      errors.push(`${q(key)} must be text.`);
      continue;
    }
    if (raw.trim() === "") continue;
    texts[key] = cleanText(
      raw,
      max,
      () => scrubbed.push(key),
      () => warnings.push(`${q(key)} was longer than ${max} characters and was shortened.`),
    );
  }
  if (!texts.agent) errors.push(`${q("agent")} is required.`);
  if (!texts.summary) errors.push(`${q("summary")} is required.`);
  for (const key of ["model", "effort"] as const) if (texts[key] && isUnknownLike(texts[key])) texts[key] = "unknown";
  let status: ReportStatus | null = null;
  if (o.status !== undefined && o.status !== null) {
    const s = typeof o.status === "string" ? o.status.trim().toLowerCase() : "";
    if ((REPORT_STATUSES as readonly string[]).includes(s)) status = s as ReportStatus;
    else errors.push(`${q("status")} must be one of: ${REPORT_STATUSES.join(", ")}.`);
  }
  if (texts.reported_at && Number.isNaN(Date.parse(texts.reported_at))) {
    warnings.push(`"reported_at" is not a valid ISO time and was dropped.`);
    delete texts.reported_at;
  }
  const tokens = usageValue("tokens", o.tokens, warnings, errors, scrubbed);
  const cost = usageValue("cost", o.cost, warnings, errors, scrubbed);
  const provenance: ReportProvenanceClaim = { task_info: "agent_self_report", git: "not_observed", github: "not_observed", usage: "unknown" };
  if (!("provenance" in o)) warnings.push("No provenance was given — Git, GitHub and usage are treated as not observed / unknown.");
  else if (!isObject(o.provenance)) errors.push(`"provenance" must be an object.`);
  else {
    const p = o.provenance;
    if (p.task_info !== undefined && p.task_info !== "agent_self_report")
      errors.push(`"provenance.task_info" must be "agent_self_report" — an agent's own report can't claim another source.`);
    const allowed = {
      git: ["local_git_observed", "not_observed"],
      github: ["github_api_observed", "not_observed"],
      usage: ["provider_cli_observed", "agent_estimate", "unknown"],
    } as const;
    for (const key of ["git", "github", "usage"] as const) {
      const v = p[key];
      if (v === undefined) continue;
      if ((allowed[key] as readonly unknown[]).includes(v)) (provenance as unknown as Obj)[key] = v;
      else errors.push(`provenance.${q(key)} must be one of: ${allowed[key].join(", ")}.`);
    }
  }
  if (scrubbed.length > 0) warnings.push(scrubbedWarning(scrubbed));
  if (errors.length > 0) return { ok: false, value: null, warnings, errors };
  const value = { status, tokens, cost, provenance } as AgentReport;
  for (const key of Object.keys(REPORT_TEXT_KEYS) as ReportTextKey[]) (value as unknown as Obj)[key] = texts[key] ?? null;
  return { ok: true, value, warnings, errors };
}

function guarded<T>(fn: () => Parsed<T>): Parsed<T> {
  try {
    return fn();
  } catch {
    return { ok: false, value: null, warnings: [], errors: [UNREADABLE] };
  }
}

export function parseReport(paste: unknown): Parsed<AgentReport> {
  return guarded(() => {
    const x = extractBlock(paste, BLOCK_TAGS.report);
    if (!x.object) return { ok: false, value: null, warnings: x.warnings, errors: x.errors };
    const r = validateReport(x.object, true);
    return { ...r, warnings: [...x.warnings, ...r.warnings] };
  });
}

interface IdListResult<T> {
  ids: T[] | undefined;
  unknown: string[];
  notList: boolean;
}
function idList<T extends string>(raw: unknown, table: readonly { id: string }[]): IdListResult<T> {
  if (raw === undefined || raw === null) return { ids: undefined, unknown: [], notList: false };
  if (!Array.isArray(raw)) return { ids: undefined, unknown: [], notList: true };
  const known = table.map((t) => t.id);
  const unknown = raw.filter((v) => !known.includes(v as string)).map((v) => String(typeof v === "string" ? v : JSON.stringify(v)).slice(0, 30));
  return { ids: known.filter((id) => raw.includes(id)) as T[], unknown, notList: false };
}
const plural = (n: number) => (n > 1 ? "s" : "");

export function parseSetup(paste: unknown): Parsed<GiveToAgentPrefs> {
  return guarded(() => {
    const x = extractBlock(paste, BLOCK_TAGS.setup);
    if (!x.object) return { ok: false, value: null, warnings: x.warnings, errors: x.errors };
    const o = x.object;
    const warnings = [...x.warnings];
    const errors: string[] = [];
    if (o.schema !== BLOCK_SCHEMAS.setup) return { ok: false, value: null, warnings, errors: [schemaError(o.schema, BLOCK_SCHEMAS.setup)] };
    const when = idList<TriggerId>(o.report_when, TRIGGERS);
    const include = idList<IncludeId>(o.include, INCLUDES);
    for (const [key, r] of [
      ["report_when", when],
      ["include", include],
    ] as const) {
      if (r.notList) errors.push(`${q(key)} must be a list.`);
      if (r.unknown.length > 0) warnings.push(`Ignored unknown ${key} value${plural(r.unknown.length)}: ${r.unknown.slice(0, 6).join(", ")}.`);
    }
    if (when.ids?.includes("manual_only") && when.ids.length > 1) warnings.push(`"manual_only" can't be combined with other triggers — kept manual only.`);
    const d = defaultPrefs();
    let detail: DetailId = d.detail;
    let persistence: PersistenceId = d.persistence;
    for (const [key, table] of [
      ["detail", DETAIL],
      ["persistence", PERSISTENCE],
    ] as const) {
      const v = o[key];
      if (v === undefined || v === null) continue;
      if (table.some((t) => t.id === v)) {
        if (key === "detail") detail = v as DetailId;
        else persistence = v as PersistenceId;
      } else warnings.push(`Ignored unknown ${key} ${q(String(typeof v === "string" ? v : JSON.stringify(v)).slice(0, 30))}.`);
    }
    let targetAgent = "";
    if (typeof o.target_agent === "string") {
      const s = scrubSecrets(o.target_agent.trim().slice(0, 60));
      targetAgent = s.changed ? "" : s.text.trim();
    }
    if (errors.length > 0) return { ok: false, value: null, warnings, errors };
    const prefs = normalizePrefs({
      triggers: when.ids,
      include: include.ids ?? d.include,
      targetAgent,
      detail,
      persistence,
    });
    return { ok: true, value: prefs, warnings, errors };
  });
}

export type SuggestionKind = "reporting" | "next_step" | "limit" | "alert" | "workflow";
export const SUGGESTION_KINDS: readonly SuggestionKind[] = ["reporting", "next_step", "limit", "alert", "workflow"];

export interface ReportingProposal {
  triggers?: TriggerId[];
  include?: IncludeId[];
  detail?: DetailId;
  persistence?: PersistenceId;
  targetAgent?: string;
}
export interface NextStepProposal {
  next_step: string;
  blocked_reason: string | null;
}
export interface LimitProposal {
  scope: "project" | "provider" | "model";
  project?: string;
  provider?: string;
  model?: string;
  unit: "dollars" | "rpm" | "tpm";
  window: "hourly" | "daily" | "monthly" | null;
  value: number;
  basedOn: string | null;
}
export interface TextProposal {
  text: string;
}
export type Suggestion =
  | { id: string; kind: "reporting"; title: string; why: string | null; proposal: ReportingProposal }
  | { id: string; kind: "next_step"; title: string; why: string | null; proposal: NextStepProposal }
  | { id: string; kind: "limit"; title: string; why: string | null; proposal: LimitProposal }
  | { id: string; kind: "alert" | "workflow"; title: string; why: string | null; proposal: TextProposal };

export interface AgentDebrief {
  agent: string;
  thread: string | null;
  report: AgentReport | null;
  suggestions: Suggestion[];
}

function validateSuggestion(raw: unknown, index: number, warnings: string[], scrubbed: string[]): Suggestion | null {
  const S = `Suggestion ${index + 1}`;
  if (!isObject(raw)) {
    warnings.push(`${S} is not an object — skipped.`);
    return null;
  }
  const kind = raw.kind as SuggestionKind;
  if (!SUGGESTION_KINDS.includes(kind)) {
    warnings.push(`${S}: unknown kind ${q(String(raw.kind))} — skipped. Vexa understands: ${SUGGESTION_KINDS.join(", ")}.`);
    return null;
  }
  const text = (v: unknown, max: number, field: string): string | null =>
    typeof v === "string" ? cleanText(v, max, () => scrubbed.push(`${S} ${field}`)) : null;
  const title = text(raw.title, 120, "title");
  if (!title) {
    warnings.push(`${S} (${kind}) has no title — skipped.`);
    return null;
  }
  let why = text(raw.why, 280, "why");
  if (why && isUnknownLike(why)) why = null;
  const p = raw.proposal;
  if (!isObject(p)) {
    warnings.push(`${S} (${kind}) has no proposal object — skipped.`);
    return null;
  }
  const id = `s${index + 1}`;
  const known = (v: unknown, max: number, field: string) => {
    const t = text(v, max, field);
    return t && !isUnknownLike(t) ? t : null;
  };
  if (kind === "reporting") {
    const out: ReportingProposal = {};
    const when = idList<TriggerId>(p.report_when, TRIGGERS);
    const include = idList<IncludeId>(p.include, INCLUDES);
    for (const [key, r] of [
      ["report_when", when],
      ["include", include],
    ] as const) {
      if (r.notList) warnings.push(`${S}: ${q(key)} must be a list — ignored.`);
      if (r.unknown.length > 0) warnings.push(`${S}: ignored unknown ${key} value${plural(r.unknown.length)}: ${r.unknown.slice(0, 6).join(", ")}.`);
    }
    if (when.ids && when.ids.length > 0) {
      if (when.ids.includes("manual_only") && when.ids.length > 1) {
        warnings.push(`${S}: "manual_only" can't be combined with other triggers — kept manual only.`);
        out.triggers = ["manual_only"];
      } else out.triggers = when.ids;
    }
    if (include.ids) out.include = include.ids;
    for (const [key, table] of [
      ["detail", DETAIL],
      ["persistence", PERSISTENCE],
    ] as const) {
      const v = p[key];
      if (v === undefined || v === null) continue;
      if (table.some((t) => t.id === v)) (out as Obj)[key] = v;
      else warnings.push(`${S}: ignored unknown ${key} ${q(String(v))}.`);
    }
    if (typeof p.target_agent === "string" && !isUnknownLike(p.target_agent)) {
      const s = scrubSecrets(p.target_agent.trim().slice(0, 60));
      if (!s.changed && s.text.trim() !== "") out.targetAgent = s.text.trim();
    }
    if (Object.keys(out).length === 0) {
      warnings.push(`${S}: the reporting suggestion proposes no recognised change — skipped.`);
      return null;
    }
    return { id, kind, title, why, proposal: out };
  }
  if (kind === "next_step") {
    const next = known(p.next_step, 280, "next_step");
    if (!next) {
      warnings.push(`${S}: "next_step" is missing or unknown — skipped.`);
      return null;
    }
    return { id, kind, title, why, proposal: { next_step: next, blocked_reason: known(p.blocked_reason, 280, "blocked_reason") } };
  }
  if (kind === "limit") {
    const scopes = ["project", "provider", "model"] as const;
    const scope = p.scope as LimitProposal["scope"];
    if (!scopes.includes(scope)) {
      warnings.push(`${S}: limit ${q("scope")} must be one of ${scopes.join(", ")} (got ${q(String(p.scope))}) — skipped.`);
      return null;
    }
    const names: Partial<Record<"project" | "provider" | "model", string>> = {};
    for (const key of scopes) {
      const v = known(p[key], 120, key);
      if (v) names[key] = v;
    }
    if (!names[scope]) {
      warnings.push(`${S}: a ${scope} limit must name the ${scope} — skipped.`);
      return null;
    }
    const units = ["dollars", "rpm", "tpm"] as const;
    const unit = p.unit as LimitProposal["unit"];
    if (!units.includes(unit)) {
      warnings.push(`${S}: limit ${q("unit")} must be one of ${units.join(", ")} (got ${q(String(p.unit))}) — skipped.`);
      return null;
    }
    const windows = ["hourly", "daily", "monthly"] as const;
    const window = unit === "dollars" ? (windows.includes(p.window as never) ? (p.window as LimitProposal["window"]) : null) : null;
    if (unit === "dollars" && !window) {
      warnings.push(`${S}: a dollar limit needs a window (${windows.join(", ")}) — skipped rather than guessed.`);
      return null;
    }
    const v = p.value;
    if (typeof v !== "number" || !Number.isFinite(v) || v < 0 || v > 1_000_000_000) {
      if (v === null || v === undefined || isUnknownLike(v)) warnings.push(`${S}: the limit value is unknown — skipped (unknown is not zero).`);
      else warnings.push(`${S}: the limit value must be a number from 0 to 1,000,000,000 (got ${q(String(v))}) — skipped.`);
      return null;
    }
    const basedOn = known(p.based_on, 280, "based_on");
    if (!basedOn && !why) {
      warnings.push(`${S}: a limit suggestion must say what it is based on — skipped.`);
      return null;
    }
    return { id, kind, title, why, proposal: { scope, ...names, unit, window, value: v, basedOn } };
  }
  const body = known(p.text, 280, "text");
  if (!body) {
    warnings.push(`${S}: "text" is missing or unknown — skipped.`);
    return null;
  }
  return { id, kind, title, why, proposal: { text: body } };
}

const DEBRIEF_KEYS = new Set(["schema", "agent", "thread", "report", "suggestions"]);

export function parseDebrief(paste: unknown): Parsed<AgentDebrief> {
  return guarded(() => {
    const x = extractBlock(paste, BLOCK_TAGS.debrief);
    if (!x.object) return { ok: false, value: null, warnings: x.warnings, errors: x.errors };
    const o = x.object;
    const warnings = [...x.warnings];
    const errors: string[] = [];
    if (o.schema !== BLOCK_SCHEMAS.debrief) return { ok: false, value: null, warnings, errors: [schemaError(o.schema, BLOCK_SCHEMAS.debrief)] };
    const unknown = Object.keys(o).filter((k) => !DEBRIEF_KEYS.has(k));
    if (unknown.length > 0) warnings.push(unknownFieldsWarning(unknown));
    const scrubbed: string[] = [];
    const agent = typeof o.agent === "string" ? cleanText(o.agent, 120, () => scrubbed.push("agent")) : null;
    if (!agent) errors.push(`"agent" is required (text).`);
    let thread: string | null = null;
    if (o.thread !== undefined && o.thread !== null) {
      if (typeof o.thread !== "string") errors.push(`"thread" must be text.`);
      else thread = cleanText(o.thread, 120, () => scrubbed.push("thread"));
    }
    let report: AgentReport | null = null;
    if (o.report !== undefined && o.report !== null) {
      if (!isObject(o.report)) warnings.push(`The debrief's "report" must be an object — it was left out.`);
      else {
        const withDefaults: Obj = { ...o.report };
        if (withDefaults.agent === undefined) withDefaults.agent = o.agent;
        if (withDefaults.thread === undefined && thread) withDefaults.thread = o.thread;
        const r = validateReport(withDefaults, false);
        if (r.ok) report = r.value;
        else warnings.push(`The debrief's report was left out: ${r.errors.join(" ")}`);
        for (const w of r.warnings) warnings.push(`Report: ${w}`);
      }
    }
    const suggestions: Suggestion[] = [];
    if (o.suggestions !== undefined && o.suggestions !== null) {
      if (!Array.isArray(o.suggestions)) errors.push(`"suggestions" must be a list.`);
      else {
        if (o.suggestions.length > MAX_SUGGESTIONS)
          warnings.push(`The debrief had ${o.suggestions.length} suggestions — only the first ${MAX_SUGGESTIONS} were read.`);
        o.suggestions.slice(0, MAX_SUGGESTIONS).forEach((raw, i) => {
          const s = validateSuggestion(raw, i, warnings, scrubbed);
          if (s) suggestions.push(s);
        });
      }
    }
    if (scrubbed.length > 0) warnings.push(scrubbedWarning(scrubbed));
    if (errors.length === 0 && !report && suggestions.length === 0)
      errors.push("This debrief has no readable report and no readable suggestions — there's nothing to review.");
    if (errors.length > 0) return { ok: false, value: null, warnings, errors };
    return { ok: true, value: { agent: agent as string, thread, report, suggestions }, warnings, errors };
  });
}
