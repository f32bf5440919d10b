// What the project limits editor draws as cards besides the global block and
// the projects: the global provider and model scopes the policy holds, the
// provider-model and project-model buckets of the shown unit and window, the
// starting values of a project's provider and model cards, and the element
// each scope's card carries so a review jump can scroll to it.
import {
  asObject,
  bucketObject,
  cloneJson,
  enumerateBuckets,
  isObject,
  nodeAt,
  type JsonObject,
  type LimitBucket,
  type LimitPolicy,
  type LimitUnit,
  type LimitWindow,
  type ScopePath,
} from "../policy/index";
import { readEditorBucket, writeBucket, type EditorState } from "../changes/index";
import { isFiniteNumber } from "../../../runtime/json";

export interface GlobalScopeCards {
  providers: string[];
  models: string[];
}

export function globalScopeCards(policy: unknown): GlobalScopeCards {
  const doc = asObject(policy);
  return { providers: Object.keys(asObject(doc.providers)), models: Object.keys(asObject(doc.models)) };
}

const isModelBucketPath = (path: ScopePath) => path.length === 4 && path[2] === "models" && (path[0] === "providers" || path[0] === "projects");

// The provider-model (["providers", p, "models", m]) and project-model
// (["projects", n, "models", m]) buckets of one unit and window.
export function modelBucketCards(policy: unknown, unit: LimitUnit, window: LimitWindow): LimitBucket[] {
  return enumerateBuckets(policy).filter((b) => isModelBucketPath(b.path) && b.unit === unit && b.window === window);
}

// States of those buckets by path, written straight into the policy.
export type BucketStates = Record<string, EditorState>;
export const bucketStateKey = (path: ScopePath) => JSON.stringify(path);

export function applyBucketStates(policy: LimitPolicy, states: BucketStates, unit: LimitUnit, window: string): LimitPolicy {
  const out: JsonObject = cloneJson(policy);
  for (const [key, state] of Object.entries(states)) {
    const path = JSON.parse(key) as ScopePath;
    let cursor = out;
    for (let i = 0; i < path.length - 1; i += 1) {
      if (!isObject(cursor[path[i]])) cursor[path[i]] = {};
      cursor = cursor[path[i]] as JsonObject;
    }
    const last = path[path.length - 1];
    cursor[last] = writeBucket(cursor[last], unit, window, { enabled: !state.unlimited, limit: state.limit, warning: state.warning });
  }
  return out;
}

const stateOf = (b: { enabled: boolean; limit: number; warning: number }): EditorState => ({ limit: b.limit, warning: b.warning, unlimited: !b.enabled });

const refFor = (path: ScopePath, unit: LimitUnit, window: string) => ({
  path,
  unit,
  window: (unit === "dollars" ? window : "minute") as LimitWindow,
});

// A project provider card starts from the policy's bucket, else the project's
// older provider entry, else 100 for monthly dollars (0 for other windows),
// 50000 TPM or 2000 RPM; it starts paused unless a stored bucket says otherwise.
export function projectProviderDefault(policy: unknown, project: string, legacyEntry: unknown, provider: string, unit: LimitUnit, window: string): EditorState {
  const path = ["projects", project, "providers", provider];
  const fallback = unit === "dollars" ? (window === "monthly" ? 100 : 0) : unit === "tpm" ? 50000 : 2000;
  if (bucketObject(policy, refFor(path, unit, window))) return stateOf(readEditorBucket(nodeAt(policy, path), unit, window, { limit: fallback }));
  return stateOf(readEditorBucket(legacyEntry, unit, window, { limit: fallback, warning: fallback * 0.8, enabled: false }));
}

// A model card starts from the model's bucket in the provider node, else 50
// (for RPM the provider's older per-model cap when it has one, and then
// enabled).
export function projectModelDefault(
  policy: unknown,
  project: string,
  legacyEntry: unknown,
  provider: string,
  model: string,
  unit: LimitUnit,
  window: string,
): EditorState {
  const path = ["projects", project, "providers", provider, "models", model];
  const cap = unit === "rpm" ? asObject(asObject(legacyEntry).modelCaps)[model] : undefined;
  const capped = isFiniteNumber(cap);
  const limit = capped ? (cap as number) : 50;
  if (bucketObject(policy, refFor(path, unit, window))) return stateOf(readEditorBucket(nodeAt(policy, path), unit, window, { limit }));
  const legacyModel = asObject(asObject(legacyEntry).limitModels)[model];
  if (bucketObject(legacyModel, refFor([], unit, window))) return stateOf(readEditorBucket(legacyModel, unit, window, { limit }));
  return { limit, warning: Math.floor(limit * 0.8 * 100 + 1e-9) / 100, unlimited: !capped };
}

// The element a scope's card carries in the editor.
export function editorElementId(path: ScopePath): string {
  return path.length === 1 && path[0] === "global" ? "plm-global-limit" : `plm-scope-${path.join("/")}`;
}

export const TIER_COLORS: Record<string, string> = {
  flagship: "#C084FC",
  pro: "#22D3EE",
  standard: "#818CF8",
  economy: "#10B981",
  legacy: "#ffffff60",
};
