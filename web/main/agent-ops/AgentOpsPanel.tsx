// The Dashboard's Agent Ops block: where you left off (what the service
// observed of agent sessions), then one card per tracker joining its usage
// windows, the manual reset windows and the matching execution lanes, and
// the lanes no tracker claims. Observed, grounded and typed information
// stay apart; nothing here is blended.
import { useEffect, useState } from "preact/hooks";
import {
  addCustomTracker,
  addLane,
  buildAgentCards,
  countdownText,
  customTracker,
  demoUsage,
  removeExampleLanes,
  restoreDismissedDefaults,
  useExecutionLanes,
  useResetTrackers,
  type UsageMap,
} from "../../modules/agent-tracker-strip/index";
import { setPacedInterval, usePageVisible, useRedrawClock } from "../../runtime/index";
import { AgentButton, ChoiceField, CopyButton, NoticeLine } from "../agent-surface/index";
import { SLOW_TICK_MS, needsSecondTick, nextResetSeconds } from "./card-texts";
import { AGENT_CHOICES } from "./lane-form";
import { LaneRow } from "./LaneRow";
import { AGENT_OPS_STYLES } from "./styles";
import { TrackerCard } from "./TrackerCard";
import { useActivityOverview } from "./useActivityOverview";
import { WhereYouLeftOff } from "./WhereYouLeftOff";
import { memo } from "preact/compat";

export interface AgentOpsPanelProps {
  liveTelemetryEnabled: boolean;
  onNav: (view: string) => void;
  // The main window's polled agent usage, read in Live.
  usage?: UsageMap;
}

// Redraws the panel on a clock tick, only while the page shows (showing it
// again redraws at once). Every draw reads the time itself, so a draw for
// another reason (a window started, a lane saved) is never a tick behind.
function useClockTicks(visible: boolean, everyMs: number) {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!visible) return undefined;
    const redraw = () => setTick((n) => n + 1);
    redraw();
    // On the paced grid where the views paint on the CPU: a tick's redraw
    // then joins the repaint the paced motion makes anyway.
    return setPacedInterval(redraw, everyMs);
  }, [visible, everyMs]);
}

function LaneNotices({ pending, drafts, dismiss }: { pending: boolean; drafts: { id: string; text: string }[]; dismiss: (id: string) => void }) {
  return (
    <>
      {pending ? (
        <NoticeLine tone="warn" testId="lanes-pending">
          {"NOT SAVED · Vexa couldn't save your latest lane changes to local storage. They are kept only in this window until it reloads or closes."}
        </NoticeLine>
      ) : null}
      {drafts.map((d) => (
        <div key={d.id} class="ao-draft" data-testid="lanes-draft">
          <NoticeLine tone="warn">
            {
              "UNSAVED DRAFT · Another Vexa window saved lane changes while this window had unsaved edits. The saved lanes are shown; your unsaved snapshot was not applied."
            }
          </NoticeLine>
          <details>
            <summary>VIEW UNSAVED SNAPSHOT</summary>
            <pre>{d.text}</pre>
          </details>
          <CopyButton label="COPY" copiedLabel="Copied" blockedLabel="Copy unavailable — select the text above" text={() => d.text} testId="draft-copy" />
          <AgentButton onClick={() => dismiss(d.id)} testId="draft-discard">
            DISCARD DRAFT
          </AgentButton>
        </div>
      ))}
    </>
  );
}

// The where-you-left-off block with its own 5 s poll: each poll moves its
// "Updated" stamp, and redraws this block alone, not the trackers and lanes.
function PolledWhereYouLeftOff({ live, nowMs, onNav }: { live: boolean; nowMs: number; onNav: (view: string) => void }) {
  const overview = useActivityOverview(live);
  return <WhereYouLeftOff live={live} overview={overview} nowMs={Math.max(nowMs, Date.now())} onNav={onNav} />;
}

// A one-line field of the header's add forms: Enter adds, Escape cancels.
function InlineField(p: { testId: string; placeholder: string; value: string; onInput: (v: string) => void; onEnter: () => void; onEscape: () => void }) {
  return (
    <input
      data-testid={p.testId}
      placeholder={p.placeholder}
      value={p.value}
      onInput={(e) => p.onInput((e.currentTarget as HTMLInputElement).value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") p.onEnter();
        if (e.key === "Escape") p.onEscape();
      }}
    />
  );
}

// Memoised: the root's redraws for answers it does not read pass it by; its
// clocks and its own state draw it.
export const AgentOpsPanel = memo(function AgentOpsPanel({ liveTelemetryEnabled, onNav, usage }: AgentOpsPanelProps) {
  const visible = usePageVisible();
  // Its countdowns and ages read the time: drawn on the window's redraw clock
  // as well as its own, while the root's other redraws pass it by.
  useRedrawClock();
  const now = Date.now();
  const trackers = useResetTrackers();
  const [lanes, updateLanes, laneExtras] = useExecutionLanes();
  const [adding, setAdding] = useState<null | "lane" | "tracker">(null);
  const [laneName, setLaneName] = useState("");
  const [laneAgent, setLaneAgent] = useState("");
  const [trackerName, setTrackerName] = useState("");
  const [justAdded, setJustAdded] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [confirmExamples, setConfirmExamples] = useState(false);

  const shownUsage = liveTelemetryEnabled ? (usage ?? {}) : demoUsage(now);
  const built = buildAgentCards(trackers.store.trackers, shownUsage, lanes.lanes, now);
  const next = nextResetSeconds(built.cards, now);
  // Every second only while a countdown shows seconds.
  useClockTicks(visible, needsSecondTick(built.cards, now) ? 1000 : SLOW_TICK_MS);
  const examples = lanes.lanes.filter((l) => l.origin === "example").length;
  const dismissed = trackers.store.dismissedDefaults ?? [];
  const restorable = restoreDismissedDefaults(trackers.store)
    .trackers.filter((t) => dismissed.includes(t.id))
    .map((t) => t.name);

  const closeAdding = () => {
    setAdding(null);
    setLaneName("");
    setLaneAgent("");
    setTrackerName("");
  };

  const addNewLane = async () => {
    if (laneName.trim() === "") return;
    const added: { id: string | null } = { id: null };
    await updateLanes((store) => {
      const r = addLane(store, { name: laneName, agent: laneAgent.trim() === "" ? null : laneAgent }, Date.now());
      added.id = r.lane?.id ?? null;
      return r.store;
    });
    closeAdding();
    if (added.id) {
      setJustAdded(added.id);
      setEditing(added.id);
    }
  };

  const addNewTracker = () => {
    trackers.update((s) => addCustomTracker(s, customTracker({ name: trackerName }, Date.now())));
    closeAdding();
  };

  const laneProps = { nowMs: now, update: updateLanes };
  const s = built.summary;

  return (
    <section class="agent-ops glass-panel" data-testid="agent-ops">
      <style>{AGENT_OPS_STYLES}</style>
      <PolledWhereYouLeftOff live={liveTelemetryEnabled} nowMs={now} onNav={onNav} />
      <header class="ao-head">
        <h3>AGENT OPS</h3>
        <span class="ao-counter" data-testid="count-agents">
          <b>{s.agents}</b>agents
        </span>
        <span class="ao-counter" data-testid="count-grounded">
          <b style={s.groundedAgents > 0 ? { color: "#34D399" } : undefined}>{s.groundedAgents}</b>grounded
        </span>
        <span class="ao-counter" data-testid="count-running">
          <b>{s.runningLanes}</b>running
        </span>
        {s.blockedLanes > 0 ? (
          <span class="ao-counter" data-testid="count-blocked">
            <b>{s.blockedLanes}</b>blocked
          </span>
        ) : null}
        <span class="ao-counter" data-testid="next-reset">
          <b>{next === null ? "—" : countdownText(next)}</b>next reset
        </span>
      </header>
      <div class="ao-tools">
        {adding === "lane" ? (
          <>
            <InlineField
              testId="new-lane-name"
              placeholder="lane name…"
              value={laneName}
              onInput={setLaneName}
              onEnter={() => void addNewLane()}
              onEscape={closeAdding}
            />
            <ChoiceField value={laneAgent} choices={AGENT_CHOICES} onChange={setLaneAgent} placeholder="Agent (optional)" testId="new-lane-agent" />
            <AgentButton tone="solid" disabled={laneName.trim() === ""} onClick={() => void addNewLane()} testId="new-lane-add">
              ADD
            </AgentButton>
            <AgentButton onClick={closeAdding}>CANCEL</AgentButton>
          </>
        ) : adding === "tracker" ? (
          <>
            <InlineField
              testId="new-tracker-name"
              placeholder="e.g. Cursor…"
              value={trackerName}
              onInput={setTrackerName}
              onEnter={addNewTracker}
              onEscape={closeAdding}
            />
            <AgentButton tone="solid" onClick={addNewTracker} testId="new-tracker-add">
              ADD
            </AgentButton>
            <AgentButton onClick={closeAdding}>CANCEL</AgentButton>
          </>
        ) : (
          <>
            <AgentButton onClick={() => setAdding("lane")} testId="add-lane">
              + LANE
            </AgentButton>
            {examples > 0 ? (
              <AgentButton onClick={() => setConfirmExamples(true)} testId="remove-examples">{`REMOVE EXAMPLES · ${examples}`}</AgentButton>
            ) : null}
            {restorable.length > 0 ? (
              <AgentButton
                title={restorable.join(", ")}
                onClick={() => trackers.update((st) => restoreDismissedDefaults(st))}
                testId="restore-trackers"
              >{`RESTORE TRACKERS · ${restorable.length}`}</AgentButton>
            ) : null}
            <AgentButton onClick={() => setAdding("tracker")} testId="add-tracker">
              + TRACKER
            </AgentButton>
          </>
        )}
      </div>
      {confirmExamples && examples > 0 ? (
        <div class="ao-confirm">
          {`Remove ${examples} example lane${examples === 1 ? "" : "s"}?`}
          <AgentButton onClick={() => setConfirmExamples(false)}>CANCEL</AgentButton>
          <AgentButton
            tone="danger"
            onClick={() => {
              setConfirmExamples(false);
              void updateLanes((st) => removeExampleLanes(st));
            }}
            testId="remove-examples-confirm"
          >
            REMOVE
          </AgentButton>
        </div>
      ) : null}
      <LaneNotices pending={laneExtras.pending} drafts={laneExtras.drafts} dismiss={laneExtras.dismissDraft} />
      <p class="ao-explain">
        {
          "One coordinated room per agent — grounded usage / reset telemetry, your manual reset windows, and the matching execution lane, fused. Source truth stays honest: Codex reads remaining, Claude reads used (Local Snapshot), manual stays Manual, and nothing here is blended or fabricated. Open "
        }
        <b>DETAILS</b>
        {" on a card for deep operational fields and manual controls. Manual lanes are notes you type: add, edit, or remove any of them with "}
        <b>+ LANE</b>
        {" — they are never read as usage, quota, or cost."}
      </p>
      <div class="ao-cards">
        {built.cards.map((card) => (
          <TrackerCard
            key={card.tracker.id}
            card={card}
            nowMs={now}
            reveal={justAdded !== null && card.lanes.some((l) => l.id === justAdded)}
            editingLane={editing}
            onEditLane={setEditing}
            updateLanes={updateLanes}
            updateTrackers={trackers.update}
          />
        ))}
      </div>
      {built.unmatched.length > 0 ? (
        <div class="ao-section" data-testid="unassigned-lanes">
          <h5>Unassigned · manual lanes</h5>
          <small class="ao-muted">no grounded provider — operator-managed</small>
          {built.unmatched.map((lane) => (
            <LaneRow key={lane.id} lane={lane} editing={editing === lane.id} onEdit={(o) => setEditing(o ? lane.id : null)} {...laneProps} />
          ))}
        </div>
      ) : null}
    </section>
  );
});
