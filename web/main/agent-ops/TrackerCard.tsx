// One agent card: the tracker's owner line and source state, the 5H and 7D
// window cells, the primary lane, and DETAILS with the source lines, the
// manual windows, the lanes and the tracker's removal.
import { useEffect, useState } from "preact/hooks";
import { isRemovableTracker, removeTracker, type AgentCard, type ResetTrackerStore } from "../../modules/agent-tracker-strip/index";
import { AgentButton, laneLifecycleLabel } from "../agent-surface/index";
import { cardOwnerLine, cardSourceLabel, sourceLines, trackerInitials, windowCell } from "./card-texts";
import { LaneRow, type UpdateLanes } from "./LaneRow";
import { ManualWindows } from "./ManualWindows";

export interface TrackerCardProps {
  card: AgentCard;
  nowMs: number;
  reveal: boolean;
  editingLane: string | null;
  onEditLane: (id: string | null) => void;
  updateLanes: UpdateLanes;
  updateTrackers: (change: (s: ResetTrackerStore) => ResetTrackerStore) => void;
}

export function TrackerCard({ card, nowMs, reveal, editingLane, onEditLane, updateLanes, updateTrackers }: TrackerCardProps) {
  const [open, setOpen] = useState(reveal);
  const [confirmRemove, setConfirmRemove] = useState(false);
  // A lane just added to this card opens its details, editor inside.
  useEffect(() => {
    if (reveal) setOpen(true);
  }, [reveal]);
  const { tracker } = card;
  const source = cardSourceLabel(card);
  const cells = [windowCell("session", card.session, card.usage, tracker, nowMs), windowCell("weekly", card.weekly, card.usage, tracker, nowMs)];
  const primary = card.primaryLane;
  return (
    <article class="ao-card" data-testid="tracker-card" data-tracker={tracker.id}>
      <header class="ao-card-head">
        <span class="ao-initials" style={{ background: tracker.color }}>
          {trackerInitials(tracker.name)}
        </span>
        <div>
          <strong>{tracker.name}</strong>
          <small class="ao-muted">{cardOwnerLine(card)}</small>
        </div>
        <span class="ao-source" style={{ color: source.color }} data-testid="tracker-source">
          {source.text}
        </span>
      </header>
      <div class="ao-cells">
        {cells.map((c) => (
          <div key={c.chip} class="ao-cell" data-testid={`cell-${c.chip}`} data-state={c.state} title={c.title ?? undefined}>
            <span>{c.chip}</span>
            <strong>{c.main}</strong>
            <small>{c.sub}</small>
            <div class="ao-bar">
              <i style={{ width: `${Math.round(c.bar * 100)}%`, background: source.color }} />
            </div>
          </div>
        ))}
      </div>
      <p class="ao-primary">{primary ? `${laneLifecycleLabel(primary)} · ${primary.name}` : "No execution lane linked"}</p>
      <AgentButton onClick={() => setOpen(!open)} testId="tracker-details">
        DETAILS
      </AgentButton>
      {open ? (
        <div data-testid="tracker-details-body">
          <div class="ao-section">
            <h5>Source / freshness</h5>
            {sourceLines(card, nowMs).map((line, i) => (
              <p key={i} class="ao-line" data-testid="source-line">
                {line}
              </p>
            ))}
          </div>
          <ManualWindows tracker={tracker} slots={{ session: card.session, weekly: card.weekly }} update={updateTrackers} />
          <div class="ao-section">
            <h5>{card.lanes.length === 1 ? "Manual execution lane" : "Manual execution lanes"}</h5>
            {card.lanes.length === 0 ? <p class="ao-muted">No manual lane is associated with this provider. Use + LANE above to add one.</p> : null}
            {card.lanes.map((lane) => (
              <LaneRow
                key={lane.id}
                lane={lane}
                nowMs={nowMs}
                editing={editingLane === lane.id}
                onEdit={(o) => onEditLane(o ? lane.id : null)}
                update={updateLanes}
              />
            ))}
          </div>
          {isRemovableTracker(tracker.id) ? (
            <div class="ao-section">
              <span class="ao-muted">{tracker.custom ? "Custom tracker · operator-created" : "Built-in tracker · manual timers only, no grounded source"}</span>{" "}
              {confirmRemove ? (
                <div class="ao-confirm">
                  {`Remove “${tracker.name}” and its manual windows?${tracker.custom ? "" : " You can restore it later."}`}
                  <AgentButton onClick={() => setConfirmRemove(false)}>CANCEL</AgentButton>
                  <AgentButton tone="danger" onClick={() => updateTrackers((s) => removeTracker(s, tracker.id))} testId="tracker-remove-confirm">
                    REMOVE
                  </AgentButton>
                </div>
              ) : (
                <AgentButton tone="danger" onClick={() => setConfirmRemove(true)} testId="tracker-remove">
                  REMOVE TRACKER
                </AgentButton>
              )}
            </div>
          ) : null}
        </div>
      ) : null}
    </article>
  );
}
