import { asObject } from "../../../runtime/json";
// The operator's reporting preferences for "Give to Agent": when an agent
// reports, what it includes, how much detail, and whether anything may
// persist in the agent's environment. Stored on this device only.
export const PREFS_KEY = "vexa.giveToAgent.v1";

export const TRIGGERS = [
  { id: "major_task", label: "After a major task" },
  { id: "commit", label: "After a commit" },
  { id: "pr", label: "After a PR is opened or updated" },
  { id: "session_end", label: "At session completion" },
  { id: "end_of_day", label: "End of day" },
  { id: "manual_only", label: "Manual only (only when I ask)" },
] as const;
export const INCLUDES = [
  { id: "task", label: "Task / goal" },
  { id: "outcome", label: "Outcome" },
  { id: "status", label: "Status / next step" },
  { id: "git", label: "Repo / branch / commit / PR" },
  { id: "model", label: "Model + effort (only if you actually know them)" },
  { id: "usage", label: 'Token / cost notes (only with a real source; otherwise "unknown")' },
] as const;
export const PERSISTENCE = [
  { id: "session_only", label: "Don't persist — this session only" },
  { id: "ask_project", label: "Ask me before proposing a project-local instruction" },
  { id: "ask_global", label: "Ask me before proposing a global instruction" },
] as const;
export const DETAIL = [
  { id: "brief", label: "Brief" },
  { id: "standard", label: "Standard" },
] as const;
export const AGENT_NAMES = ["Claude Code", "Codex", "Cursor", "Antigravity", "Warp Oz", "Hermes", "OpenClaw", "Grok Build"] as const;

export type TriggerId = (typeof TRIGGERS)[number]["id"];
export type IncludeId = (typeof INCLUDES)[number]["id"];
export type PersistenceId = (typeof PERSISTENCE)[number]["id"];
export type DetailId = (typeof DETAIL)[number]["id"];

export interface GiveToAgentPrefs {
  triggers: TriggerId[];
  include: IncludeId[];
  targetAgent: string;
  persistence: PersistenceId;
  detail: DetailId;
}

const TRIGGER_IDS: readonly string[] = TRIGGERS.map((t) => t.id);
const INCLUDE_IDS: readonly string[] = INCLUDES.map((t) => t.id);
const DEFAULT_TRIGGERS: TriggerId[] = ["major_task", "session_end"];

export function defaultPrefs(): GiveToAgentPrefs {
  return { triggers: [...DEFAULT_TRIGGERS], include: INCLUDES.map((i) => i.id), targetAgent: "", persistence: "session_only", detail: "brief" };
}

function knownInOrder<T extends string>(ids: readonly string[], list: unknown): T[] {
  const given = Array.isArray(list) ? list : [];
  return ids.filter((id) => given.includes(id)) as T[];
}

export function normalizeTriggers(list: unknown): TriggerId[] {
  const known = knownInOrder<TriggerId>(TRIGGER_IDS, list);
  if (known.length === 0) return [...DEFAULT_TRIGGERS];
  if (known.includes("manual_only") && known.length > 1) return ["manual_only"];
  return known;
}

export function normalizePrefs(input: unknown): GiveToAgentPrefs {
  const d = defaultPrefs();
  const o = asObject(input);
  const agent = typeof o.targetAgent === "string" ? o.targetAgent.trim().slice(0, 60) : "";
  return {
    triggers: normalizeTriggers(o.triggers),
    include: Array.isArray(o.include) ? knownInOrder<IncludeId>(INCLUDE_IDS, o.include) : d.include,
    targetAgent: agent,
    persistence: PERSISTENCE.some((p) => p.id === o.persistence) ? (o.persistence as PersistenceId) : d.persistence,
    detail: DETAIL.some((p) => p.id === o.detail) ? (o.detail as DetailId) : d.detail,
  };
}

export function toggleTrigger(prefs: GiveToAgentPrefs, id: string): GiveToAgentPrefs {
  if (!TRIGGER_IDS.includes(id)) return prefs;
  let list: string[] = prefs.triggers.includes(id as TriggerId) ? prefs.triggers.filter((t) => t !== id) : [...prefs.triggers, id];
  if (!prefs.triggers.includes(id as TriggerId) && id === "manual_only") list = ["manual_only"];
  else if (list.length > 1 || (list.length === 1 && list[0] !== "manual_only")) list = list.filter((t) => t !== "manual_only");
  return { ...prefs, triggers: TRIGGER_IDS.filter((t) => list.includes(t)) as TriggerId[] };
}

export function toggleInclude(prefs: GiveToAgentPrefs, id: string): GiveToAgentPrefs {
  if (!INCLUDE_IDS.includes(id)) return prefs;
  const list: string[] = prefs.include.includes(id as IncludeId) ? prefs.include.filter((t) => t !== id) : [...prefs.include, id];
  return { ...prefs, include: INCLUDE_IDS.filter((t) => list.includes(t)) as IncludeId[] };
}

export function labelOf(table: readonly { id: string; label: string }[], id: string): string {
  return table.find((r) => r.id === id)?.label ?? id;
}

// The storage the prefs live in (local storage in the page; a fake in tests).
export interface PrefsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function loadPrefs(storage: PrefsStorage | null): GiveToAgentPrefs | null {
  try {
    const text = storage?.getItem(PREFS_KEY);
    if (!text) return null;
    const doc = JSON.parse(text) as { version?: unknown; prefs?: unknown };
    if (!doc || doc.version !== 1) return null;
    return normalizePrefs(doc.prefs);
  } catch {
    return null;
  }
}

export function savePrefs(storage: PrefsStorage | null, prefs: GiveToAgentPrefs, nowMs: number): boolean {
  try {
    if (!storage) return false;
    storage.setItem(PREFS_KEY, JSON.stringify({ version: 1, savedAt: nowMs, prefs: normalizePrefs(prefs) }));
    return true;
  } catch {
    return false;
  }
}

export function clearPrefs(storage: PrefsStorage | null): boolean {
  try {
    if (!storage) return false;
    storage.removeItem(PREFS_KEY);
    return true;
  } catch {
    return false;
  }
}
