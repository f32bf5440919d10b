// A tracker's manual reset windows: one row per tier with START / RESTART,
// CUSTOM and STOP, the custom-length panel and the exact reset time.
import { useState } from "preact/hooks";
import {
  DURATION_CHOICES,
  clearTrackerWindow,
  durationSeconds,
  intervalText,
  setTrackerRemaining,
  setTrackerResetAt,
  startTrackerWindow,
  type ResetTracker,
  type ResetTrackerStore,
  type Tier,
  type TierSlot,
} from "../../modules/agent-tracker-strip/index";
import { AgentButton } from "../agent-surface/index";
import { durationFieldText, localMinuteText, manualWindowState } from "./card-texts";

export const TIER_LABELS: Record<Tier, string> = { session: "Session", weekly: "Weekly" };

type UpdateTrackers = (change: (s: ResetTrackerStore) => ResetTrackerStore) => void;

function DurationInput({
  label,
  value,
  max,
  onChange,
  onEnter,
}: {
  label: string;
  value: string;
  max: number;
  onChange: (v: string) => void;
  onEnter: () => void;
}) {
  return (
    <label>
      {`${label} `}
      <input
        aria-label={label}
        value={value}
        onInput={(e) => onChange(durationFieldText((e.currentTarget as HTMLInputElement).value, max))}
        onKeyDown={(e) => e.key === "Enter" && onEnter()}
      />
    </label>
  );
}

function CustomPanel({ tracker, tier, onDone, update }: { tracker: ResetTracker; tier: Tier; onDone: () => void; update: UpdateTrackers }) {
  const w = tracker[tier];
  const [staged, setStaged] = useState<number | null>(null);
  const [hours, setHours] = useState("");
  const [minutes, setMinutes] = useState("");
  const [exact, setExact] = useState(() => localMinuteText(w.resetAt !== null ? w.resetAt * 1000 : Date.now() + 5 * 3600 * 1000));
  const choices = tier === "session" ? DURATION_CHOICES.hours : DURATION_CHOICES.days;
  const suffix = tier === "session" ? "h" : "d";
  const length =
    tier === "session" ? durationSeconds("session", { hours: staged ?? 0, minutes }) : durationSeconds("weekly", { days: staged ?? 0, hours, minutes });
  const start = () => {
    if (length <= 0) return;
    update((s) => setTrackerRemaining(s, tracker.id, tier, length, Date.now()));
    onDone();
  };
  const set = () => {
    const at = new Date(exact).getTime();
    if (Number.isFinite(at)) update((s) => setTrackerResetAt(s, tracker.id, tier, at, Date.now()));
    onDone();
  };
  return (
    <div class="ao-custom" data-testid={`custom-${tier}`}>
      <div class="ao-muted">{`Custom ${TIER_LABELS[tier].toLowerCase()} window · manual`}</div>
      <div class="ao-window">
        {choices.map((n) => (
          <AgentButton key={n} tone={staged === n ? "solid" : "ghost"} onClick={() => setStaged(staged === n ? null : n)}>{`${n}${suffix}`}</AgentButton>
        ))}
      </div>
      <div class="ao-window">
        {tier === "weekly" ? <DurationInput label="hours" value={hours} max={23} onChange={setHours} onEnter={start} /> : null}
        <DurationInput label="minutes" value={minutes} max={59} onChange={setMinutes} onEnter={start} />
        <AgentButton tone="solid" disabled={length <= 0} onClick={start} testId={`custom-start-${tier}`}>
          {length > 0 ? `START ${intervalText(length)}` : "START"}
        </AgentButton>
      </div>
      <div class="ao-window">
        <input type="datetime-local" aria-label="exact reset time" value={exact} onInput={(e) => setExact((e.currentTarget as HTMLInputElement).value)} />
        <AgentButton onClick={set} testId={`custom-set-${tier}`}>
          SET
        </AgentButton>
      </div>
    </div>
  );
}

export function ManualWindows({ tracker, slots, update }: { tracker: ResetTracker; slots: Record<Tier, TierSlot>; update: UpdateTrackers }) {
  const [custom, setCustom] = useState<Tier | null>(null);
  return (
    <div class="ao-section" data-testid="manual-windows">
      <h5>Manual reset windows</h5>
      {(["session", "weekly"] as const).map((tier) => {
        const manual = slots[tier].kind === "manual";
        return (
          <div key={tier} data-tier={tier}>
            <div class="ao-window">
              <b>{TIER_LABELS[tier]}</b>
              <span class="ao-muted" data-testid={`window-state-${tier}`}>
                {manualWindowState(slots[tier])}
              </span>
              <AgentButton onClick={() => update((s) => startTrackerWindow(s, tracker.id, tier, Date.now()))} testId={`window-start-${tier}`}>
                {manual ? "RESTART" : `START ${intervalText(tracker[tier].intervalSeconds).toUpperCase()}`}
              </AgentButton>
              <AgentButton onClick={() => setCustom(custom === tier ? null : tier)} testId={`window-custom-${tier}`}>
                CUSTOM
              </AgentButton>
              {manual ? (
                <AgentButton tone="danger" onClick={() => update((s) => clearTrackerWindow(s, tracker.id, tier, Date.now()))} testId={`window-stop-${tier}`}>
                  STOP
                </AgentButton>
              ) : null}
            </div>
            {custom === tier ? <CustomPanel tracker={tracker} tier={tier} update={update} onDone={() => setCustom(null)} /> : null}
          </div>
        );
      })}
    </div>
  );
}
