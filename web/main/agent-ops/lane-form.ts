// The lane editor's form: the texts it shows for a stored lane, the fields
// that follow the stored lane until the operator touches them, and the
// change set a save applies (only what differs). Pure.
import { LANE_TEXT_FIELDS, type ExecutionLane, type LaneCustomField, type LanePatch, type LaneTextField } from "../../modules/agent-tracker-strip/index";
import { laneLifecycleLabel, laneStatusFromText } from "../agent-surface/index";
import { localMinuteText } from "./card-texts";

export const MAX_CUSTOM_FIELDS = 8;

export const AGENT_CHOICES = ["Claude Code", "Codex", "Antigravity", "Cursor", "Warp Oz", "Linear agent", "Hermes", "OpenClaw", "Grok Build"] as const;
export const EFFORT_CHOICES = ["low", "medium", "high", "xhigh", "max"] as const;

export type FormTextKey = "name" | "agent" | "state" | "lastUpdate" | LaneTextField;

export interface LaneForm {
  texts: Record<FormTextKey, string>;
  customFields: LaneCustomField[];
}

export function laneForm(lane: ExecutionLane): LaneForm {
  const texts = {} as Record<FormTextKey, string>;
  for (const f of LANE_TEXT_FIELDS) texts[f] = lane[f] ?? "";
  texts.name = lane.name;
  texts.agent = lane.agent ?? "";
  texts.state = laneLifecycleLabel(lane);
  texts.lastUpdate = lane.lastUpdateAt ? localMinuteText(lane.lastUpdateAt) : "";
  return { texts, customFields: lane.customFields.map((f) => ({ ...f })) };
}

// The form after the stored lane changed: fields the operator touched keep
// what they typed, the others take the stored values.
export function followStored(form: LaneForm, touched: ReadonlySet<string>, stored: ExecutionLane): LaneForm {
  const fresh = laneForm(stored);
  const texts = { ...fresh.texts };
  for (const key of Object.keys(texts) as FormTextKey[]) if (touched.has(key)) texts[key] = form.texts[key];
  return { texts, customFields: touched.has("customFields") ? form.customFields : fresh.customFields };
}

export function formErrors(form: LaneForm): { name: string | null } {
  return { name: form.texts.name.trim() === "" ? "Name is required" : null };
}

function sameFields(a: readonly LaneCustomField[], b: readonly LaneCustomField[]): boolean {
  return JSON.stringify(a.map((f) => [f.key.trim(), f.value.trim()])) === JSON.stringify(b.map((f) => [f.key.trim(), f.value.trim()]));
}

function lastUpdateMs(text: string): number | null {
  if (text.trim() === "") return null;
  const ms = new Date(text).getTime();
  return Number.isFinite(ms) ? ms : null;
}

// Every differing field; an empty object means nothing to save.
export function laneChanges(lane: ExecutionLane, form: LaneForm): LanePatch {
  const base = laneForm(lane);
  const patch: Record<string, unknown> = {};
  for (const f of LANE_TEXT_FIELDS) if (form.texts[f].trim() !== base.texts[f].trim()) patch[f] = form.texts[f];
  if (form.texts.name.trim() !== base.texts.name.trim()) patch.name = form.texts.name;
  if (form.texts.agent.trim() !== base.texts.agent.trim()) patch.agent = form.texts.agent;
  if (form.texts.state.trim() !== base.texts.state.trim()) {
    const mapped = laneStatusFromText(form.texts.state);
    if (mapped.status !== lane.status || (mapped.customState ?? null) !== (lane.customState ?? null)) {
      patch.status = mapped.status;
      patch.customState = mapped.customState;
    }
  }
  if (form.texts.lastUpdate !== base.texts.lastUpdate) patch.lastUpdateAt = lastUpdateMs(form.texts.lastUpdate);
  const fields = form.customFields.filter((f) => f.key.trim() !== "").slice(0, MAX_CUSTOM_FIELDS);
  if (!sameFields(fields, lane.customFields)) patch.customFields = fields;
  return patch as LanePatch;
}

export function saveStatusWord(state: { refused: boolean; saving: boolean; dirty: boolean }): string {
  if (state.refused) return "save refused";
  if (state.saving) return "saving…";
  return state.dirty ? "unsaved changes" : "saved";
}

export const REFUSALS = Object.freeze({
  missing: "This lane no longer exists. Nothing was saved; your draft is kept.",
  changed:
    "This lane changed in another window. Nothing was saved; your draft is kept. Copy any edits you need, then discard to load and review the saved lane before editing again.",
  unwritten: "This lane was not saved to storage. Your draft is kept; check the unsaved lane changes.",
});

export function restoreRefusal(outcome: string, name: string): string | null {
  if (outcome === "changed")
    return `“${name}” changed after you opened it (another Vexa window may have saved it). Nothing was restored — review the current lane, then restore again if you still want the example values.`;
  if (outcome === "missing") return `“${name}” no longer exists. Nothing was restored.`;
  return null;
}

export function removeRefusal(outcome: string, written: boolean | null): string | null {
  if (outcome === "removed" && written !== false) return null;
  if (outcome === "changed") return "This lane changed after confirmation opened. Nothing was removed. Review the current lane, then choose Remove Lane again.";
  if (outcome === "missing") return "This lane no longer exists. Nothing was removed.";
  return "Removal was not saved to storage. Keep this form open and check the unsaved lane changes.";
}
