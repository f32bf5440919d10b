// One suggestion of a debrief: what the agent proposes, and the one action
// the operator may take on it (or dismiss it).
import { AgentButton, NoticeLine } from "../../shared";
import type { Suggestion } from "./blocks";
import type { CardState } from "./debrief-return";
import type { GiveToAgentPrefs } from "./prefs";
import { actionLabel, limitPresentation, reportingDiff, suggestionNeedsLane } from "./suggestions";

export interface CardView extends Partial<CardState> {
  pendingText?: string;
}

const BADGES: Record<Suggestion["kind"], { text: string; color?: string }> = {
  reporting: { text: "REPORTING" },
  next_step: { text: "NEXT STEP" },
  limit: { text: "LIMIT", color: "#FCD34D" },
  alert: { text: "ALERT · ADVISORY", color: "#FCA5A5" },
  workflow: { text: "WORKFLOW TIP", color: "#93C5FD" },
};

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div class="g2a-kv">
      <span class="g2a-k">{label}</span> <span>{value}</span>
    </div>
  );
}

export function SuggestionCard({
  suggestion,
  card,
  prefs,
  profiles,
  laneName,
  onAct,
  onDismiss,
  onUndo,
}: {
  suggestion: Suggestion;
  card: CardView;
  prefs: GiveToAgentPrefs;
  profiles: Record<string, unknown> | null;
  laneName: string | null;
  onAct: () => void;
  onDismiss: () => void;
  onUndo: () => void;
}) {
  const s = suggestion;
  if (card.status === "dismissed")
    return (
      <div class="g2a-card" data-testid={`suggestion-${s.id}`}>
        {`Dismissed · ${s.title}`} <AgentButton onClick={onUndo}>UNDO</AgentButton>
      </div>
    );
  const badge = BADGES[s.kind];
  let body = null;
  if (s.kind === "reporting") {
    const { changes } = reportingDiff(prefs, s.proposal);
    body =
      changes.length === 0 ? (
        <div>Already matches your preferences.</div>
      ) : (
        changes.map((c) => (
          <div key={c.label} class="g2a-kv">
            <span class="g2a-k">{c.label}</span> <s>{c.before}</s> → {c.after}
          </div>
        ))
      );
  } else if (s.kind === "next_step") {
    body = (
      <>
        <Row label="Next step" value={s.proposal.next_step} />
        {s.proposal.blocked_reason && <Row label="Blocked" value={s.proposal.blocked_reason} />}
      </>
    );
  } else if (s.kind === "limit") {
    const v = limitPresentation(s.proposal, profiles);
    body = (
      <>
        <Row label="For" value={v.target} />
        <Row label="Proposed" value={v.proposed} />
        <Row label="Current" value={v.current} />
        <Row label="Based on" value={s.proposal.basedOn ?? "Not stated — see the reason above"} />
        <Row label="Where" value={v.where} />
        <div class="g2a-note">
          “Current” is Vexa's last saved limit for this mode on this device. Opening Limits changes nothing — set the value there yourself only if you agree.
        </div>
      </>
    );
  } else {
    body = <Row label={s.kind === "alert" ? "Watch for" : "Tip"} value={s.proposal.text} />;
  }
  const needsLane = suggestionNeedsLane(s) && laneName === null;
  return (
    <div class="g2a-card" data-testid={`suggestion-${s.id}`} data-status={card.status ?? "pending"}>
      <span class="g2a-badge" style={badge.color ? { color: badge.color } : undefined}>
        {badge.text}
      </span>{" "}
      <span class="g2a-note">AGENT SUGGESTION · SELF-REPORT</span>
      <div class="g2a-title">{s.title}</div>
      <div class="g2a-note">{s.why ?? "No reason given."}</div>
      {body}
      {card.status === "done" ? (
        <NoticeLine tone={card.persisted === false ? "warn" : "ok"} testId={`suggestion-${s.id}-result`}>
          {card.text}
        </NoticeLine>
      ) : (
        <div style={{ marginTop: 6 }}>
          {card.pendingText && <NoticeLine tone="warn">{card.pendingText}</NoticeLine>}
          <AgentButton tone="solid" testId={`suggestion-${s.id}-act`} disabled={needsLane} onClick={onAct}>
            {actionLabel(s.kind, laneName)}
          </AgentButton>
          <AgentButton onClick={onDismiss}>DISMISS</AgentButton>
          {needsLane && <span class="g2a-note">Choose a lane above first.</span>}
        </div>
      )}
    </div>
  );
}
