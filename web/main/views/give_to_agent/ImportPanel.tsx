// "Import from your agent": a pasted report, setup or debrief is read,
// reviewed and only then saved — a report into an agent-reported lane, a
// setup into the preferences, a debrief's suggestions one click at a time.
import { useState } from "preact/hooks";
import type { ExecutionLane, LaneStore } from "../../../modules/agent-tracker-strip/index";
import { AgentButton, FieldLabel, GlassSection, LaneTextField, NoticeLine, SectionHeader } from "../../shared";
import {
  BLOCK_TAGS,
  detectBlockKind,
  parseDebrief,
  parseReport,
  parseSetup,
  type AgentDebrief,
  type AgentReport,
  type Parsed,
  type Suggestion,
} from "./blocks";
import { writeDebriefReturn, type DebriefReturn } from "./debrief-return";
import { addReportedLane, importIntoLane, matchingLane, SELF_REPORT_MARK } from "./lane-plans";
import { DETAIL, INCLUDES, PERSISTENCE, TRIGGERS, labelOf, type GiveToAgentPrefs } from "./prefs";
import { ReportReview, type ReportConfirm } from "./ReportReview";
import { SuggestionCard, type CardView } from "./SuggestionCard";
import {
  LIMIT_RESULT,
  limitPresentation,
  applyLaneNote,
  applyNextStep,
  laneResult,
  laneSignature,
  reportingDiff,
  reportingResult,
  suggestionNeedsLane,
  type LaneApplyResult,
} from "./suggestions";

type Result =
  { kind: "report"; parsed: Parsed<AgentReport> } | { kind: "setup"; parsed: Parsed<GiveToAgentPrefs> } | { kind: "debrief"; parsed: Parsed<AgentDebrief> };

interface Outcome {
  text: string;
  tone: "ok" | "warn";
  openOps: boolean;
}

const EXAMPLE = `VEXA_AGENT_REPORT v1
{ "schema": "vexa.agent_report.v1", "agent": "Claude Code", "thread": "login fix",
  "summary": "Fixed the login redirect", "status": "review",
  "provenance": { "task_info": "agent_self_report", "git": "local_git_observed" } }`;
const REVIEW_AGAIN =
  "The lane changed during review. Nothing was imported. Review the current execution state and warning before confirming again, or choose a new lane.";
const NOT_STORED = (name: string) =>
  `Vexa couldn't save this to local storage. “${name}” is kept only in this window until it reloads or closes — your pasted report is kept above so you can import it again, or copy it again from your agent.`;

function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export interface ImportPanelProps {
  prefs: GiveToAgentPrefs;
  savePrefsNow: (next: GiveToAgentPrefs) => boolean;
  lanes: readonly ExecutionLane[];
  updateLanes: (change: (lanes: LaneStore) => LaneStore) => Promise<boolean | null>;
  onNav: ((view: string) => void) | null;
  profiles: Record<string, unknown> | null;
  initial: DebriefReturn | null;
}

export function ImportPanel({ prefs, savePrefsNow, lanes, updateLanes, onNav, profiles, initial }: ImportPanelProps) {
  const [text, setText] = useState(initial?.block ?? "");
  const [result, setResult] = useState<Result | null>(
    initial ? { kind: "debrief", parsed: { ok: true, value: initial.debrief, warnings: [], errors: [] } } : null,
  );
  const [reportDone, setReportDone] = useState(initial?.reportDone ?? false);
  const [cards, setCards] = useState<Record<string, CardView>>(initial?.cards ?? {});
  const [note, setNote] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [target, setTarget] = useState<string | null>(null);
  const [debriefLane, setDebriefLane] = useState("auto");

  const review = (paste: string) => {
    const kind = detectBlockKind(paste);
    const parsed = kind === "setup" ? parseSetup(paste) : kind === "debrief" ? parseDebrief(paste) : parseReport(paste);
    setResult({ kind, parsed } as Result);
    setReportDone(false);
    setCards({});
    setOutcome(null);
    setTarget(null);
    setDebriefLane("auto");
  };
  const clear = () => {
    setText("");
    setResult(null);
    setNote(null);
    setOutcome(null);
  };
  const pasteFromClipboard = async () => {
    let pasted: string;
    try {
      pasted = await navigator.clipboard.readText();
    } catch {
      setNote("Vexa couldn't read the clipboard here — click the box and paste with Ctrl+V instead.");
      return;
    }
    if (pasted === "") {
      setNote("The clipboard is empty.");
      return;
    }
    setNote(null);
    setText(pasted);
    review(pasted);
  };

  const confirmReport = async (report: AgentReport, c: ReportConfirm, inDebrief: boolean) => {
    const now = Date.now();
    const seen = { name: "", review: false };
    let stored: boolean | null;
    if (c.laneId) {
      const id = c.laneId;
      stored = await updateLanes((store) => {
        const r = importIntoLane(store, id, report, c, now);
        seen.review = r.outcome === "review";
        seen.name = store.lanes.find((l) => l.id === id)?.name ?? "";
        return r.store;
      });
    } else {
      stored = await updateLanes((store) => {
        const r = addReportedLane(store, report, now);
        seen.name = r.lane?.name ?? "";
        return r.store;
      });
    }
    if (seen.review) {
      setOutcome({ text: REVIEW_AGAIN, tone: "warn", openOps: false });
      return;
    }
    const verb = c.laneId ? "Updated" : "Saved";
    const textOut =
      stored === null
        ? `No change: “${seen.name}” already matches this report.`
        : stored
          ? `${verb} “${seen.name}” in Agent Ops as a MANUAL lane marked ${SELF_REPORT_MARK}.`
          : NOT_STORED(seen.name);
    setOutcome({ text: textOut, tone: stored === false ? "warn" : "ok", openOps: true });
    if (inDebrief) setReportDone(true);
    else if (stored !== false) {
      setResult(null);
      setText("");
    }
  };

  const applySetup = (value: GiveToAgentPrefs) => {
    savePrefsNow(value);
    setText("");
    setResult(null);
    setOutcome({ text: "Applied to your Configure in Vexa preferences. Review the instruction above, then Give to Agent.", tone: "ok", openOps: false });
  };

  const debrief = result?.kind === "debrief" ? result.parsed.value : null;
  const autoLane = debrief ? matchingLane(lanes, { agent: debrief.agent, thread: debrief.thread } as AgentReport) : null;
  const chosenLane = debriefLane === "auto" ? autoLane : (lanes.find((l) => l.id === debriefLane) ?? null);

  const setCard = (id: string, card: CardView) => setCards((all) => ({ ...all, [id]: card }));
  const act = async (s: Suggestion) => {
    if (!debrief) return;
    if (s.kind === "limit") {
      const done: CardView = { status: "done", text: onNav ? LIMIT_RESULT : "", persisted: null };
      if (!onNav) {
        done.text = `Nothing was changed. Open Limits from the sidebar (${limitPresentation(s.proposal, profiles).where}) and set it yourself if you agree.`;
        setCard(s.id, done);
        return;
      }
      const next = { ...cards, [s.id]: done };
      setCards(next);
      const kept: Record<string, { status: "done" | "dismissed"; text: string; persisted: boolean | null }> = {};
      for (const [id, c] of Object.entries(next)) if (c.status) kept[id] = { status: c.status, text: c.text ?? "", persisted: c.persisted ?? null };
      writeDebriefReturn(sessionStore(), debrief, reportDone, kept);
      onNav("limits");
      return;
    }
    if (s.kind === "reporting") {
      const { next, changes } = reportingDiff(prefs, s.proposal);
      const stored = changes.length > 0 ? savePrefsNow(next) : null;
      setCard(s.id, { status: "done", text: reportingResult(stored), persisted: stored });
      return;
    }
    const lane = chosenLane;
    if (!lane) return;
    const signature = laneSignature(lane);
    const now = Date.now();
    const holder: { r: LaneApplyResult | null } = { r: null };
    const stored = await updateLanes((store) => {
      const r =
        s.kind === "next_step"
          ? applyNextStep(store, lane.id, signature, s.proposal, debrief.agent, now)
          : applyLaneNote(store, lane.id, s.kind, s.title, s.proposal.text, now);
      holder.r = r;
      return r.store;
    });
    const r = holder.r as LaneApplyResult | null;
    if (!r) return;
    if (r.outcome === "full") {
      setCard(s.id, {
        status: "done",
        text: `“${lane.name}” notes are full (${r.notesLength} characters). Nothing was added — trim the lane's notes in Agent Ops first.`,
        persisted: false,
      });
    } else if (r.outcome === "changed" || r.outcome === "missing") {
      setCard(s.id, {
        pendingText: `“${lane.name}” changed after you reviewed it. Nothing was changed — review the lane in Agent Ops, then apply again if you still agree.`,
      });
    } else {
      const noChange = r.outcome === "duplicate" || r.outcome === "nochange";
      const kind = s.kind as "next_step" | "alert" | "workflow";
      setCard(s.id, { status: "done", text: laneResult(kind, lane.name, noChange ? null : stored, r.truncated), persisted: noChange ? null : stored });
    }
  };

  const parsed = result?.parsed ?? null;
  const report: AgentReport | null =
    result?.kind === "report" ? (result.parsed.value ?? null) : result?.kind === "debrief" && !reportDone ? (result.parsed.value?.report ?? null) : null;
  const defaultTarget = report ? (matchingLane(lanes, report)?.id ?? "new") : "new";
  const saveTarget = target !== null && (target === "new" || lanes.some((l) => l.id === target)) ? target : defaultTarget;

  return (
    <GlassSection testId="import-panel">
      <SectionHeader title="Import from your agent" note="nothing is saved until you confirm" />
      <p class="g2a-text">
        {`Paste an ${BLOCK_TAGS.report} (becomes an agent-reported lane in Agent Ops), an ${BLOCK_TAGS.debrief} (a report plus suggestions you review one by one) or an ${BLOCK_TAGS.setup} block (becomes your preferences).`}
      </p>
      <LaneTextField
        multiline
        rows={6}
        testId="import-box"
        value={text}
        placeholder={EXAMPLE}
        onInput={(v) => {
          setText(v);
          setResult(null);
          setOutcome(null);
        }}
      />
      <AgentButton testId="import-paste" onClick={() => void pasteFromClipboard()}>
        PASTE FROM CLIPBOARD
      </AgentButton>
      <AgentButton testId="import-review" tone="solid" disabled={text.trim() === ""} onClick={() => review(text)}>
        REVIEW
      </AgentButton>
      {(text !== "" || result) && (
        <AgentButton testId="import-clear" onClick={clear}>
          CLEAR
        </AgentButton>
      )}
      {note && <NoticeLine tone="warn">{note}</NoticeLine>}
      {parsed && parsed.errors.length > 0 && (
        <div data-testid="import-errors">
          <NoticeLine tone="error">Not imported.</NoticeLine>
          <ul>
            {parsed.errors.map((e) => (
              <li key={e}>{e}</li>
            ))}
          </ul>
        </div>
      )}
      {parsed && parsed.warnings.length > 0 && (
        <ul data-testid="import-warnings" class="g2a-warnings">
          {parsed.warnings.map((w) => (
            <li key={w}>{w}</li>
          ))}
        </ul>
      )}
      {report && (
        <ReportReview
          report={report}
          lanes={lanes}
          target={saveTarget}
          onTarget={setTarget}
          onConfirm={(c) => void confirmReport(report, c, result?.kind === "debrief")}
        />
      )}
      {outcome && (
        <div data-testid="import-outcome">
          <NoticeLine tone={outcome.tone}>{outcome.text}</NoticeLine>
          {outcome.openOps && onNav && <AgentButton onClick={() => onNav("dashboard")}>OPEN AGENT OPS →</AgentButton>}
        </div>
      )}
      {result?.kind === "setup" && result.parsed.value && (
        <SetupCard value={result.parsed.value} onApply={() => applySetup(result.parsed.value as GiveToAgentPrefs)} />
      )}
      {debrief && (
        <div data-testid="debrief-review">
          <div class="g2a-badge">AGENT DEBRIEF</div>
          <div class="g2a-note">
            {`from ${debrief.agent}${debrief.thread ? ` · ${debrief.thread}` : ""} · ${debrief.suggestions.length} suggestion${debrief.suggestions.length === 1 ? "" : "s"} · nothing is applied until you click`}
          </div>
          {debrief.suggestions.length === 0 && <div>No suggestions in this debrief — only the report above.</div>}
          {debrief.suggestions.some(suggestionNeedsLane) && (
            <label>
              <FieldLabel text="Lane for next steps & notes" />
              <select data-testid="debrief-lane" value={debriefLane} onChange={(e) => setDebriefLane((e.currentTarget as HTMLSelectElement).value)}>
                <option value="auto">{autoLane ? `Auto: “${autoLane.name}” (matches agent + thread)` : "Auto: no matching lane — choose one"}</option>
                {lanes.map((l) => (
                  <option key={l.id} value={l.id}>
                    {l.name}
                  </option>
                ))}
              </select>
            </label>
          )}
          {debrief.suggestions.map((s) => (
            <SuggestionCard
              key={s.id}
              suggestion={s}
              card={cards[s.id] ?? {}}
              prefs={prefs}
              profiles={profiles}
              laneName={chosenLane?.name ?? null}
              onAct={() => void act(s)}
              onDismiss={() => setCard(s.id, { status: "dismissed", text: "", persisted: null })}
              onUndo={() => setCard(s.id, {})}
            />
          ))}
        </div>
      )}
    </GlassSection>
  );
}

function SetupCard({ value, onApply }: { value: GiveToAgentPrefs; onApply: () => void }) {
  const list = (table: readonly { id: string; label: string }[], ids: readonly string[]) => (ids.length ? ids.map((i) => labelOf(table, i)).join(" · ") : "—");
  return (
    <div class="g2a-card" data-testid="setup-review">
      <p class="g2a-note">Your agent's setup answers. Nothing changes until you apply them.</p>
      <div class="g2a-kv">
        <span class="g2a-k">Report when</span> {list(TRIGGERS, value.triggers)}
      </div>
      <div class="g2a-kv">
        <span class="g2a-k">Include</span> {list(INCLUDES, value.include)}
      </div>
      <div class="g2a-kv">
        <span class="g2a-k">Agent</span> {value.targetAgent || "Any agent"}
      </div>
      <div class="g2a-kv">
        <span class="g2a-k">Detail</span> {labelOf(DETAIL, value.detail)}
      </div>
      <div class="g2a-kv">
        <span class="g2a-k">Persistence</span> {labelOf(PERSISTENCE, value.persistence)}
      </div>
      <AgentButton tone="solid" testId="apply-setup" onClick={onApply}>
        APPLY TO MY PREFERENCES
      </AgentButton>
    </div>
  );
}
