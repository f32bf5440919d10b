// The debrief kept in session storage across a visit to Limits: the
// debrief written back as a block, the suggestion ids, whether its report
// was saved, and what each card showed. It is read once when the view opens
// and removed, and used only when it still parses to the same suggestions.
import { scrubSecrets } from "./scrub";
import { BLOCK_TAGS, parseDebrief, type AgentDebrief, type Suggestion } from "./blocks";
import { objectOrNull } from "../../../runtime/json";

export const DEBRIEF_RETURN_KEY = "vexa.giveToAgent.debriefReturn.v1";

export interface CardState {
  status: "done" | "dismissed";
  text: string;
  persisted: boolean | null;
}

export interface DebriefReturn {
  debrief: AgentDebrief;
  block: string;
  reportDone: boolean;
  cards: Record<string, CardState>;
}

function proposalOut(s: Suggestion): Record<string, unknown> {
  if (s.kind === "reporting") {
    const p = s.proposal;
    const out: Record<string, unknown> = {};
    if (p.triggers) out.report_when = p.triggers;
    if (p.include) out.include = p.include;
    if (p.detail) out.detail = p.detail;
    if (p.persistence) out.persistence = p.persistence;
    if (p.targetAgent) out.target_agent = p.targetAgent;
    return out;
  }
  if (s.kind === "limit") {
    const { basedOn, window, ...rest } = s.proposal;
    const out: Record<string, unknown> = { ...rest };
    if (window) out.window = window;
    if (basedOn) out.based_on = basedOn;
    return out;
  }
  return { ...s.proposal };
}

export function debriefBlock(d: AgentDebrief): string {
  const doc: Record<string, unknown> = { schema: "vexa.agent_debrief.v1", agent: d.agent };
  if (d.thread) doc.thread = d.thread;
  if (d.report) {
    const { ...report } = d.report as unknown as Record<string, unknown>;
    for (const [k, v] of Object.entries(report)) if (v === null) delete report[k];
    doc.report = report;
  }
  doc.suggestions = d.suggestions.map((s) => {
    const one: Record<string, unknown> = { kind: s.kind, title: s.title };
    if (s.why) one.why = s.why;
    one.proposal = proposalOut(s);
    return one;
  });
  return `${BLOCK_TAGS.debrief}\n${JSON.stringify(doc, null, 2)}`;
}

export function writeDebriefReturn(storage: Storage | null, d: AgentDebrief, reportDone: boolean, cards: Record<string, CardState>): boolean {
  try {
    if (!storage) return false;
    const kept: Record<string, CardState> = {};
    for (const [id, c] of Object.entries(cards)) kept[id] = { status: c.status, text: scrubSecrets(c.text).text.slice(0, 400), persisted: c.persisted };
    storage.setItem(DEBRIEF_RETURN_KEY, JSON.stringify({ v: 1, block: debriefBlock(d), ids: d.suggestions.map((s) => s.id), reportDone, cards: kept }));
    return true;
  } catch {
    return false;
  }
}

export function takeDebriefReturn(storage: Storage | null): DebriefReturn | null {
  let text: string | null = null;
  try {
    text = storage?.getItem(DEBRIEF_RETURN_KEY) ?? null;
    storage?.removeItem(DEBRIEF_RETURN_KEY);
  } catch {
    return null;
  }
  if (!text) return null;
  try {
    const doc = JSON.parse(text) as { v?: unknown; block?: unknown; ids?: unknown; reportDone?: unknown; cards?: unknown };
    if (doc.v !== 1 || typeof doc.block !== "string" || !Array.isArray(doc.ids)) return null;
    const parsed = parseDebrief(doc.block);
    if (!parsed.ok || !parsed.value) return null;
    const ids = doc.ids as unknown[];
    if (parsed.value.suggestions.length !== ids.length || !ids.every((id) => typeof id === "string" && /^s[1-5]$/.test(id))) return null;
    const suggestions = parsed.value.suggestions.map((s, i) => ({ ...s, id: ids[i] as string }));
    const cards: Record<string, CardState> = {};
    const storedCards = objectOrNull(doc.cards);
    if (storedCards) {
      for (const [id, c] of Object.entries(storedCards)) {
        const card = c as Partial<CardState>;
        if (!ids.includes(id) || (card.status !== "done" && card.status !== "dismissed")) continue;
        cards[id] = {
          status: card.status,
          text: typeof card.text === "string" ? card.text.slice(0, 400) : "",
          persisted: card.persisted === true ? true : card.persisted === false ? false : null,
        };
      }
    }
    return { debrief: { ...parsed.value, suggestions }, block: doc.block, reportDone: doc.reportDone === true, cards };
  } catch {
    return null;
  }
}
