// The open editor's draft: the edited states over a base policy, applied
// the way a save applies them, and the proposal kept when a close fails.
import type { LimitPolicy, LimitUnit } from "../policy/index";
import { applyEditorStates, type EditorState, type EditorStates } from "../changes/index";
import { applyBucketStates, type BucketStates } from "./editor-cards";

export const STASH_SCOPE = "project-limits";
export interface Stash {
  draft: LimitPolicy;
  baseline: LimitPolicy;
  revision: string | null;
  unit: LimitUnit;
  scale: string;
  global: EditorState | null;
  projects: EditorStates;
  providers: EditorStates;
  models: EditorStates;
  buckets: BucketStates;
}

export const cents = (v: number) => Math.floor(v * 100 + 1e-9) / 100;

export interface States {
  global: EditorState | null;
  projects: EditorStates;
  providers: EditorStates;
  models: EditorStates;
  buckets: BucketStates;
}
export const NO_STATES: States = { global: null, projects: {}, providers: {}, models: {}, buckets: {} };

export function applyAll(base: LimitPolicy, states: States, projects: Record<string, unknown>, unit: LimitUnit, scale: string) {
  const applied = applyEditorStates({
    limits: base,
    projects,
    globalState: states.global,
    projectStates: states.projects,
    providerStates: states.providers,
    modelStates: states.models,
    unit,
    scale,
    validate: false,
  });
  return { ...applied, limits: applyBucketStates(applied.limits, states.buckets, unit, unit === "dollars" ? scale : "minute") };
}

export const errorText = (error: unknown) => (error instanceof Error && error.message) || "Save issue";
