// One execution lane: its status pill (a click moves the lifecycle one
// step), its tags and collapsed rows, and the editor when open. The lane is
// the operator's note; nothing here is detected.
import { useEffect, useRef, useState } from "preact/hooks";
import {
  LANE_STATUS_META,
  advanceLaneStatus,
  canRestoreLane,
  guardedRemoveLane,
  guardedRestoreLane,
  guardedUpdateLane,
  updateLane,
  type ExecutionLane,
  type LaneStore,
  type LaneTextField as LaneTextKey,
} from "../../modules/agent-tracker-strip/index";
import { AgentButton, ChoiceField, LANE_LIFECYCLE_LABELS, LaneTextField, NoticeLine, laneLifecycleLabel } from "../agent-surface/index";
import { laneUpdatedText } from "./card-texts";
import {
  AGENT_CHOICES,
  EFFORT_CHOICES,
  MAX_CUSTOM_FIELDS,
  REFUSALS,
  followStored,
  formErrors,
  laneChanges,
  laneForm,
  removeRefusal,
  restoreRefusal,
  saveStatusWord,
  type FormTextKey,
  type LaneForm,
} from "./lane-form";

export type UpdateLanes = (change: (lanes: LaneStore) => LaneStore) => Promise<boolean | null>;

const STATE_CHOICES = Object.values(LANE_LIFECYCLE_LABELS);

function repoLine(lane: ExecutionLane): string | null {
  const repo =
    lane.repo ??
    (lane.worktree
      ? (lane.worktree
          .split("/")
          .filter((p) => p !== "")
          .pop() ?? null)
      : null);
  const parts = [repo, lane.branch ? `@ ${lane.branch}` : null].filter((x): x is string => x !== null).join(" ");
  const line = [parts, lane.checkpoint].filter((x) => x !== null && x !== "").join(" · ");
  return line === "" ? null : line;
}

function suggestionTitle(lane: ExecutionLane, field: "nextAction" | "blockedReason"): string | null {
  const s = lane.suggestedFields?.[field];
  if (!s) return null;
  return `Agent suggestion (self-report) from ${s.by ?? "an agent"}, applied from an Agent Debrief. Not telemetry. Editing this field makes it yours.`;
}

function CollapsedRows({ lane }: { lane: ExecutionLane }) {
  const model = [lane.model, lane.effort].filter((x) => x !== null).join(" · ");
  const rows: [string, string | null, string?][] = [
    ["THREAD", lane.threadName],
    ["GOAL", lane.goal],
    ["MODEL", model === "" ? null : model],
    ["REPO", repoLine(lane)],
    lane.actualOutcome === null && lane.intendedOutcome !== null ? ["INTENDED", lane.intendedOutcome] : ["OUTCOME", lane.actualOutcome],
    ["LAST", lane.lastAction],
    ["BLOCKED", lane.blockedReason, "blocked"],
    ["NEXT", lane.nextAction],
  ];
  const shown = rows.filter(([, v]) => v !== null && v !== "");
  if (shown.length === 0) return null;
  return (
    <dl>
      {shown.map(([label, value, cls]) => {
        const field = label === "NEXT" ? "nextAction" : label === "BLOCKED" ? "blockedReason" : null;
        const suggestion = field ? suggestionTitle(lane, field) : null;
        return [
          <dt key={`${label}-t`}>{label}</dt>,
          <dd key={`${label}-d`} class={cls}>
            {value}
            {label === "MODEL" ? <span class="ao-tag">MANUAL</span> : null}
            {suggestion ? (
              <span class="ao-tag" title={suggestion}>
                AGENT SUGGESTION
              </span>
            ) : null}
          </dd>,
        ];
      })}
    </dl>
  );
}

type Confirm = null | "remove";

function LaneEditor({ lane, update, onClose }: { lane: ExecutionLane; update: UpdateLanes; onClose: () => void }) {
  const [form, setForm] = useState<LaneForm>(() => laneForm(lane));
  const [seen, setSeen] = useState<ExecutionLane>(lane);
  const touched = useRef(new Set<string>());
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const [more, setMore] = useState(
    () => lane.notes !== null || lane.tokenNotes !== null || lane.cacheNotes !== null || lane.costNotes !== null || lane.customFields.length > 0,
  );

  // Fields the operator has not touched follow the stored lane; a change
  // to a touched field keeps the old view, so the save is refused.
  useEffect(() => {
    if (lane === seen || refusal !== null) return;
    const mine = laneForm(seen);
    const theirs = laneForm(lane);
    const conflict = [...touched.current].some((k) =>
      k === "customFields"
        ? JSON.stringify(mine.customFields) !== JSON.stringify(theirs.customFields)
        : mine.texts[k as FormTextKey] !== theirs.texts[k as FormTextKey],
    );
    setForm((f) => followStored(f, touched.current, lane));
    if (!conflict) setSeen(lane);
  }, [lane]);

  const set = (key: FormTextKey) => (value: string) => {
    touched.current.add(key);
    setForm((f) => ({ ...f, texts: { ...f.texts, [key]: value } }));
  };
  const setFields = (fields: LaneForm["customFields"]) => {
    touched.current.add("customFields");
    setForm((f) => ({ ...f, customFields: fields }));
  };

  const errors = formErrors(form);
  const changes = laneChanges(seen, form);
  const dirty = Object.keys(changes).length > 0;

  const reload = (next: ExecutionLane) => {
    touched.current = new Set();
    setSeen(next);
    setForm(laneForm(next));
  };

  const save = async () => {
    setSaving(true);
    const got: { outcome: string; lane: ExecutionLane | null } = { outcome: "", lane: null };
    const written = await update((store) => {
      const r = guardedUpdateLane(store, seen, changes, Date.now());
      got.outcome = r.outcome;
      got.lane = r.store.lanes.find((l) => l.id === seen.id) ?? null;
      return r.store;
    });
    setSaving(false);
    const outcome = got.outcome;
    // A change the storage refused is kept in this window only: the form
    // stays as typed, refused, until it is discarded.
    if (outcome === "saved" && got.lane && written !== false) reload(got.lane);
    else setRefusal(outcome === "saved" ? REFUSALS.unwritten : outcome === "missing" ? REFUSALS.missing : REFUSALS.changed);
  };

  const discard = () => {
    setRefusal(null);
    setNotice(null);
    reload(lane);
  };

  const restore = async () => {
    const got: { outcome: string; lane: ExecutionLane | null } = { outcome: "", lane: null };
    await update((store) => {
      const r = guardedRestoreLane(store, seen);
      got.outcome = r.outcome;
      got.lane = r.store.lanes.find((l) => l.id === seen.id) ?? null;
      return r.store;
    });
    const refused = restoreRefusal(got.outcome, seen.name);
    setNotice(refused);
    if (refused === null && got.lane) reload(got.lane);
  };

  const remove = async () => {
    setConfirm(null);
    const got = { outcome: "" };
    const written = await update((store) => {
      const r = guardedRemoveLane(store, seen);
      got.outcome = r.outcome;
      return r.store;
    });
    const refused = removeRefusal(got.outcome, written);
    if (refused === null) onClose();
    else setNotice(refused);
  };

  const text = (key: LaneTextKey | "name", label: string, multiline = false, error: string | null = null) => (
    <LaneTextField label={label} value={form.texts[key]} onInput={set(key)} multiline={multiline} error={error} testId={`lane-field-${key}`} />
  );

  return (
    <div class="ao-editor" data-testid="lane-editor">
      <fieldset>
        <legend>
          Lane<small>self-reported · nothing here is detected</small>
        </legend>
        {text("name", "Lane name", false, errors.name)}
        <ChoiceField label="Agent / harness" value={form.texts.agent} choices={AGENT_CHOICES} onChange={set("agent")} testId="lane-field-agent" />
        {text("threadName", "Thread / session")}
        <ChoiceField label="Execution state" value={form.texts.state} choices={STATE_CHOICES} onChange={set("state")} testId="lane-field-state" />
      </fieldset>
      <fieldset>
        <legend>Task</legend>
        {text("goal", "Goal / purpose", true)}
        {text("intendedOutcome", "Intended outcome", true)}
        {text("actualOutcome", "Actual outcome", true)}
        {text("lastAction", "Last meaningful action", true)}
        {text("blockedReason", "Blocked reason", true)}
        {text("nextAction", "Next step", true)}
      </fieldset>
      <fieldset>
        <legend>
          Model &amp; code<small>exact strings you typed</small>
        </legend>
        {text("model", "Model")}
        <ChoiceField label="Effort" value={form.texts.effort} choices={EFFORT_CHOICES} onChange={set("effort")} testId="lane-field-effort" />
        {text("repo", "Repository")}
        {text("worktree", "Worktree")}
        {text("branch", "Branch")}
        {text("checkpoint", "Commit / PR / checkpoint")}
        <label>
          <span class="ao-muted">LAST UPDATE</span>
          <input
            type="datetime-local"
            aria-label="Last update"
            value={form.texts.lastUpdate}
            onInput={(e) => set("lastUpdate")((e.currentTarget as HTMLInputElement).value)}
          />
        </label>
      </fieldset>
      <AgentButton onClick={() => setMore(!more)} testId="lane-more">
        {more ? "FEWER FIELDS" : "MORE FIELDS"}
      </AgentButton>
      {more ? (
        <>
          <fieldset>
            <legend>
              Usage notes<small>MANUAL notes only · never summed into metered telemetry or quota</small>
            </legend>
            {text("tokenNotes", "Token note")}
            {text("cacheNotes", "Cache note")}
            {text("costNotes", "Cost note")}
          </fieldset>
          {text("notes", "Notes", true)}
          <div>
            <span class="ao-muted">{`Custom fields · up to ${MAX_CUSTOM_FIELDS} key / value fields`}</span>
            {form.customFields.map((f, i) => (
              <div key={i} class="ao-kv">
                <LaneTextField value={f.key} placeholder="key" onInput={(v) => setFields(form.customFields.map((x, j) => (j === i ? { ...x, key: v } : x)))} />
                <LaneTextField
                  value={f.value}
                  placeholder="value"
                  onInput={(v) => setFields(form.customFields.map((x, j) => (j === i ? { ...x, value: v } : x)))}
                />
                <AgentButton onClick={() => setFields(form.customFields.filter((_, j) => j !== i))}>×</AgentButton>
              </div>
            ))}
            <AgentButton disabled={form.customFields.length >= MAX_CUSTOM_FIELDS} onClick={() => setFields([...form.customFields, { key: "", value: "" }])}>
              + FIELD
            </AgentButton>
          </div>
        </>
      ) : null}
      <div class="ao-actions">
        <AgentButton tone="solid" disabled={!dirty || errors.name !== null || saving || refusal !== null} onClick={() => void save()} testId="lane-save">
          SAVE
        </AgentButton>
        <AgentButton onClick={discard} testId="lane-discard">
          DISCARD
        </AgentButton>
        {canRestoreLane(seen) ? (
          <AgentButton onClick={() => void restore()} testId="lane-restore">
            RESTORE EXAMPLE
          </AgentButton>
        ) : null}
        <AgentButton tone="danger" onClick={() => setConfirm("remove")} testId="lane-remove">
          REMOVE LANE
        </AgentButton>
        <span class="ao-muted" data-testid="lane-save-status">
          {saveStatusWord({ refused: refusal !== null, saving, dirty })}
        </span>
      </div>
      {confirm === "remove" ? (
        <div class="ao-confirm">
          {`Remove “${seen.name}”? This cannot be undone.`}
          <AgentButton onClick={() => setConfirm(null)}>CANCEL</AgentButton>
          <AgentButton tone="danger" onClick={() => void remove()} testId="lane-remove-confirm">
            REMOVE
          </AgentButton>
        </div>
      ) : null}
      {refusal ? (
        <NoticeLine tone="error" testId="lane-refusal">
          {refusal}
        </NoticeLine>
      ) : null}
      {notice ? (
        <NoticeLine tone="warn" testId="lane-notice">
          {notice}
        </NoticeLine>
      ) : null}
    </div>
  );
}

export function LaneRow({
  lane,
  nowMs,
  editing,
  onEdit,
  update,
}: {
  lane: ExecutionLane;
  nowMs: number;
  editing: boolean;
  onEdit: (open: boolean) => void;
  update: UpdateLanes;
}) {
  const color = LANE_STATUS_META[lane.status].color;
  const advance = () => void update((s) => updateLane(s, lane.id, { status: advanceLaneStatus(lane.status) }, Date.now()));
  return (
    <div class="ao-lane" data-testid="lane-row" data-lane-id={lane.id}>
      <div class="ao-lane-head">
        <button
          type="button"
          class={`ao-pill${lane.status === "SENT_RUNNING" ? " running" : ""}`}
          style={{ color, borderColor: `${color}88` }}
          title="Advance lane lifecycle (manual mark). Use the form to pick any state."
          onClick={advance}
          data-testid="lane-pill"
        >
          <i />
          {laneLifecycleLabel(lane)}
        </button>
        <strong data-testid="lane-name">{lane.name}</strong>
        {lane.agent ? <span class="ao-muted">{lane.agent}</span> : null}
        <span class="ao-tag" title="Operator-entered. Not detected, not telemetry, never blended with usage or quota.">
          {(lane.sourceType || "Manual").toUpperCase()}
        </span>
        {lane.origin === "example" ? (
          <span class="ao-tag" title="Shipped example lane — remove it any time">
            EXAMPLE
          </span>
        ) : null}
        {lane.reportProvenance ? (
          <span
            class="ao-tag"
            title="Agent-reported (self-report): imported from the agent's own VEXA_AGENT_REPORT. Not connected telemetry, not metered, never counted in spend."
          >
            AGENT-REPORTED
          </span>
        ) : null}
        {lane.lastUpdateAt ? <small class="ao-muted">{`updated ${laneUpdatedText(lane.lastUpdateAt, nowMs)}`}</small> : null}
        <AgentButton onClick={() => onEdit(!editing)} testId="lane-edit">
          {editing ? "CLOSE" : "EDIT"}
        </AgentButton>
      </div>
      {editing ? <LaneEditor lane={lane} update={update} onClose={() => onEdit(false)} /> : <CollapsedRows lane={lane} />}
    </div>
  );
}
